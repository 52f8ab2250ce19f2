// Starting a script with the console or windowed engine and the project's run settings.
#include "ScriptRun.h"
#include <shellapi.h>
#include <cstdlib>
#include "BatchFile.h"
#include "EngineLookup.h"
#include "HResult.h"
#include "ProjectKeys.h"
#include "ResolvePath.h"
#include "ScopedRStr.h"
#include "StartProgram.h"

HRESULT CScriptRun::Start(CProjectFile* file, RStr enginePath) {
  CScopedRStr target, args, startDir, scriptParameters;
  HRESULT hr = GetProjectValue(m_document, ProjectKey::kTarget, &target);
  if (SUCCEEDED(hr)) hr = GetProjectValue(m_document, ProjectKey::kArgs, &args);
  if (SUCCEEDED(hr)) hr = GetProjectValue(m_document, ProjectKey::kStartDir, &startDir);
  if (SUCCEEDED(hr))
    hr = args.Length() == 0 ? RStrFormat(&scriptParameters, L"\"%ls\"", file->fullPath)
                            : RStrFormat(&scriptParameters, L"\"%ls\" %r", file->fullPath, args.Get());
  wchar_t* startDirectory = nullptr;
  int startLength = 0;
  if (SUCCEEDED(hr))
    hr = ResolvePath(RStrChars(m_projectFolder), static_cast<int>(RStrLength(m_projectFolder)), startDir.Chars(),
                     static_cast<int>(startDir.Length()), &startDirectory, &startLength);
  // Checked here: the interpreter or the engine would start anyway and report success while
  // the user sees a console flash by, or nothing at all.
  if (SUCCEEDED(hr)) hr = CheckEngineFile(enginePath);
  if (SUCCEEDED(hr)) hr = CheckStartFolder(startDirectory);
  if (SUCCEEDED(hr)) {
    int console = 1;
    hr = RStrCompareLiteral(target.Get(), L"vrx", &console);
    if (SUCCEEDED(hr) && console == 0) {
      hr = StartConsoleEngine(file, enginePath, scriptParameters.Get(), startDirectory);
    } else if (SUCCEEDED(hr)) {
      // The shell finds an engine registered by its bare name as the user's own programs are found.
      INT_PTR started = reinterpret_cast<INT_PTR>(ShellExecuteW(m_owner, L"open", RStrChars(enginePath),
                                                                scriptParameters.Chars(), startDirectory, SW_SHOW));
      hr = HResultFromShellExecute(started);
    }
  }
  free(startDirectory);
  return hr;
}

HRESULT CScriptRun::StartConsoleEngine(CProjectFile* file, RStr enginePath, RStr scriptParameters,
                                       const wchar_t* startDirectory) {
  CRunEnvironment environment;
  CScopedRStr text;
  HRESULT hr = MakeBatchText(file->path, enginePath, scriptParameters, &environment, &text);
  wchar_t batchFolder[MAX_PATH] = {}, batchPath[MAX_PATH] = {};
  if (SUCCEEDED(hr)) hr = ChooseBatchFolder(RStrChars(m_projectFolder), batchFolder);
  if (SUCCEEDED(hr)) hr = WriteOwnBatchFile(batchFolder, text.Get(), batchPath);
  CScopedRStr parameters;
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
    hr = StartProgram(interpreter, parameters.Chars(), startDirectory);
    environment.Clear();
  }
  // Nothing started reads the file, so nothing else would delete it.
  if (FAILED(hr) && batchPath[0]) DeleteFileW(batchPath);
  return hr;
}
