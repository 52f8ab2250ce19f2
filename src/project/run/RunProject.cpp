// Ctrl+F5: saving what is modified and starting the default file with the installed engine.
#include <windows.h>
#include <shellapi.h>
#include <cstdlib>
#include "BatchFile.h"
#include "EngineLookup.h"
#include "HResult.h"
#include "ResolvePath.h"
#include "TextFile.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "ProjectKeys.h"

HRESULT CVantraProject::StartWithoutDebugging() {
  CProjectFile* file = FindDefaultFile();
  HRESULT hr = SaveModifiedFiles();
  if (SUCCEEDED(hr)) hr = file ? RunDefaultFile(file) : kNotFound;
  if (FAILED(hr) && hr != E_ABORT) {
    wchar_t message[MAX_PATH];
    if (SUCCEEDED(FormatToBuffer(message, MAX_PATH, 0, L"Failed to run your project due to error %.8X!", hr)))
      MessageBoxW(m_window, message, L"Run Error", MB_OK | MB_ICONERROR);
  }
  return hr;
}

HRESULT CVantraProject::SaveModifiedFiles() {
  if (!m_tabStrip || m_tabStrip->Count() == 0) return S_FALSE;
  HRESULT result = S_FALSE;
  // Each tab is asked about, and saves, its own document.
  for (int64_t i = 0; i < m_tabStrip->Count(); ++i) {
    if (!IsTabModified(i)) continue;
    result = SaveTab(i);
    if (FAILED(result)) return result;
  }
  return result;
}

HRESULT CVantraProject::RunDefaultFile(CProjectFile* file) {
  if (IsWebProject()) return RunWebService(file);
  RStr enginePath = 0, target = 0, args = 0, startDir = 0, scriptParameters = 0;
  HRESULT hr = FindInstalledEngine(&enginePath);
  if (SUCCEEDED(hr)) hr = GetProjectValue(m_document, ProjectKey::kTarget, &target);
  if (SUCCEEDED(hr)) hr = GetProjectValue(m_document, ProjectKey::kArgs, &args);
  if (SUCCEEDED(hr)) hr = GetProjectValue(m_document, ProjectKey::kStartDir, &startDir);
  if (SUCCEEDED(hr))
    hr = RStrLength(args) == 0 ? RStrFormat(&scriptParameters, L"\"%ls\"", file->fullPath)
                               : RStrFormat(&scriptParameters, L"\"%ls\" %r", file->fullPath, args);
  wchar_t* startDirectory = nullptr;
  int startLength = 0;
  if (SUCCEEDED(hr))
    hr = ResolvePath(RStrChars(m_projectFolder), static_cast<int>(RStrLength(m_projectFolder)), RStrChars(startDir),
                     static_cast<int>(RStrLength(startDir)), &startDirectory, &startLength);
  // Checked here: the interpreter or ShellExecuteW would start anyway and report success while
  // the user sees a console flash by, or nothing at all.
  if (SUCCEEDED(hr)) hr = CheckEngineFile(enginePath);
  if (SUCCEEDED(hr)) hr = CheckStartFolder(startDirectory);
  if (SUCCEEDED(hr)) {
    int console = 1;
    hr = RStrCompareLiteral(target, L"vrx", &console);
    if (SUCCEEDED(hr) && console == 0) {
      hr = StartConsoleEngine(file, enginePath, scriptParameters, startDirectory);
    } else if (SUCCEEDED(hr)) {
      INT_PTR started = reinterpret_cast<INT_PTR>(ShellExecuteW(m_window, L"open", RStrChars(enginePath),
                                                                RStrChars(scriptParameters), startDirectory, SW_SHOW));
      hr = HResultFromShellExecute(started);
    }
  }
  free(startDirectory);
  RStrRelease(enginePath);
  RStrRelease(target);
  RStrRelease(args);
  RStrRelease(startDir);
  RStrRelease(scriptParameters);
  return hr;
}

HRESULT CVantraProject::StartConsoleEngine(CProjectFile* file, RStr enginePath, RStr scriptParameters,
                                           const wchar_t* startDirectory) {
  CRunEnvironment environment;
  RStr text = 0;
  HRESULT hr = MakeBatchText(file->path, enginePath, scriptParameters, &environment, &text);
  wchar_t batchPath[MAX_PATH] = {};
  if (SUCCEEDED(hr)) hr = WriteOwnBatchFile(RStrChars(m_projectFolder), text, batchPath);
  RStrRelease(text);
  RStr parameters = 0;
  if (SUCCEEDED(hr)) hr = MakeInterpreterParameters(batchPath, &parameters);
  wchar_t interpreter[MAX_PATH];
  if (SUCCEEDED(hr)) {
    DWORD length = GetEnvironmentVariableW(L"ComSpec", interpreter, MAX_PATH);
    // A value that does not fit leaves the buffer unfilled: nothing may be started from it.
    if (length == 0)
      hr = HResultFromLastError();
    else if (length >= MAX_PATH)
      hr = kBufferTooSmall;
  }
  if (SUCCEEDED(hr)) hr = environment.Apply();
  if (SUCCEEDED(hr)) {
    INT_PTR started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(m_window, L"open", interpreter, RStrChars(parameters), startDirectory, SW_SHOW));
    environment.Clear();
    hr = HResultFromShellExecute(started);
  }
  // Nothing started reads the file, so nothing else would delete it.
  if (FAILED(hr) && batchPath[0]) DeleteFileW(batchPath);
  RStrRelease(parameters);
  return hr;
}
