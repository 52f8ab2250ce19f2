// "Edit Run Parameters...": the dialog that fits the project's target, then the project file.
#include "EngineLookup.h"
#include "TextHelpers.h"
#include "RunParamsDlg.h"
#include "ScopedRStr.h"
#include "VantraProject.h"

HRESULT CVantraProject::EditRunParameters() {
  if (!m_window) return E_INVALIDARG;
  CDialogHost host(m_instance);
  if (IsWebProject()) {
    CScopedRStr engine;
    if (FAILED(FindWebEngine(&engine))) RStrCreate(13, L"NOT INSTALLED", &engine);
    CWebParamsDlg dialog(m_document, engine.Get(), m_projectFolder);
    HRESULT hr = host.DoModal(m_window, &dialog);
    if (FAILED(hr)) return hr;
    // The run relies on this E_ABORT to stop without a word when the user cancels.
    if (host.Result() == IDCANCEL) return E_ABORT;
    return host.Result() == IDOK ? SaveRunSettings() : S_OK;
  }
  CScopedRStr engine;
  FindInstalledEngine(&engine);  // a missing engine leaves the field empty; editing goes on
  CRunParamsDlg dialog(m_document, engine.Get(), m_projectFolder);
  HRESULT hr = host.DoModal(m_window, &dialog);
  if (FAILED(hr)) return hr;
  return host.Result() == IDOK ? SaveRunSettings() : S_OK;
}

HRESULT CVantraProject::SaveRunSettings() {
  HRESULT hr = SaveProject();
  // The settings now live only in this window: without a word the user would find them gone on
  // the next open.
  if (FAILED(hr)) {
    wchar_t message[200];
    if (SUCCEEDED(FormatToBuffer(message, 200, 0,
                                 L"Failed to save the run parameters to the project file!  Error=0x%X", hr)))
      MessageBoxW(m_window, message, L"File Error", MB_OK | MB_ICONERROR);
  }
  return hr;
}
