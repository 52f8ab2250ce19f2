// Ctrl+F5: saving what is modified and starting the default file with the installed engine.
#include <windows.h>
#include "HResult.h"
#include "TextHelpers.h"
#include "ScopedRStr.h"
#include "ScriptRun.h"
#include "VantraProject.h"

HRESULT CVantraProject::StartWithoutDebugging() {
  CProjectFile* file = FindDefaultFile();
  // Modified files are saved before anything else; a failed save stops the run.
  HRESULT hr = SaveModifiedFiles();
  if (SUCCEEDED(hr)) hr = file ? RunDefaultFile(file) : kNotFound;
  // E_ABORT ends the run without a message; any other failure shows its code as eight hex digits,
  // such as 80070002.
  if (FAILED(hr) && hr != E_ABORT) {
    wchar_t message[MAX_PATH];
    if (SUCCEEDED(FormatToBuffer(message, MAX_PATH, 0, L"Failed to run your project due to error %.8X!", hr)))
      MessageBoxW(m_window, message, L"Run Error", MB_OK | MB_ICONERROR);
  }
  return hr;
}

HRESULT CVantraProject::RunDefaultFile(CProjectFile* file) {
  // Web projects take their own path; the script engine is looked up only for the others.
  if (IsWebProject()) return RunWebService(file);
  CScopedRStr enginePath;
  HRESULT hr = FindInstalledEngine(&enginePath);
  if (FAILED(hr)) return hr;
  CScriptRun run(m_window, m_document, m_projectFolder);
  return run.Start(file, enginePath.Get());
}
