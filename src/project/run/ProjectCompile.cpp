// "&Compile...": the compile dialog for the project's default file, made from the template beside
// the installed engine.
#include "ProjectCompilerDlg.h"
#include "VantraProject.h"
#include "ProjectKeys.h"

HRESULT CVantraProject::CompileToExecutable() {
  CProjectFile* source = FindDefaultFile();
  if (!source) return E_UNEXPECTED;
  RStr target = 0;
  HRESULT hr = GetProjectValue(m_document, ProjectKey::kTarget, &target);
  RStrRelease(target);
  if (FAILED(hr)) return hr;
  RStr engine = 0;
  hr = FindInstalledEngine(&engine);
  if (FAILED(hr)) return hr;
  hr = SaveModifiedFiles();
  if (SUCCEEDED(hr) && !m_window) hr = E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    CProjectCompilerDlg dialog(m_document, engine, m_projectFolder, source->fullPath, m_compile);
    CDialogHost host(m_instance);
    hr = host.DoModal(m_window, &dialog);
    // The dialog changed "argsEmbedded" and "icon" only when it compiled.
    if (SUCCEEDED(hr) && host.Result() == IDOK) hr = SaveProject();
  }
  RStrRelease(engine);
  return hr;
}
