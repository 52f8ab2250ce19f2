// "&Compile...": the compile dialog for the project's default file, made from the template beside
// the installed engine.
#include "ProjectCompilerDlg.h"
#include "VantraProject.h"
#include "ProjectKeys.h"
#include "ScopedRStr.h"

HRESULT CVantraProject::CompileToExecutable() {
  CProjectFile* source = FindDefaultFile();
  if (!source) return E_UNEXPECTED;
  CScopedRStr target;
  HRESULT hr = GetProjectValue(m_document, ProjectKey::kTarget, &target);
  if (FAILED(hr)) return hr;
  CScopedRStr engine;
  hr = FindInstalledEngine(&engine);
  if (FAILED(hr)) return hr;
  hr = SaveModifiedFiles();
  if (SUCCEEDED(hr) && !m_window) hr = E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    CProjectCompilerDlg dialog(m_document, engine.Get(), m_projectFolder, source->fullPath, m_compile);
    CDialogHost host(m_instance);
    hr = host.DoModal(m_window, &dialog);
    // The dialog changed "argsEmbedded" and "icon" only when it compiled.
    if (SUCCEEDED(hr) && host.Result() == IDOK) hr = SaveProject();
  }
  return hr;
}
