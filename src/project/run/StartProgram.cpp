/*
 * Starts a program directly through CreateProcessW, building the command line from the quoted
 * program path and the parameters, and returns without waiting for it.
 */
#include "StartProgram.h"
#include <cwchar>
#include <cstdlib>
#include "HResult.h"
#include "ScopedRStr.h"

HRESULT StartProgram(const wchar_t* program, const wchar_t* parameters, const wchar_t* directory) {
  CScopedRStr commandLine;
  // With null parameters the line ends in a space after the quoted path.
  HRESULT hr = RStrFormat(&commandLine, L"\"%ls\" %ls", program, parameters ? parameters : L"");
  if (FAILED(hr)) return hr;
  // CreateProcessW may write into the command line it is given.
  wchar_t* line = static_cast<wchar_t*>(malloc((commandLine.Length() + 1) * sizeof(wchar_t)));
  if (!line) return E_OUTOFMEMORY;
  wmemcpy(line, commandLine.Chars(), commandLine.Length() + 1);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  SetLastError(0);
  // A null environment hands on this process's environment, variables set just before included; no
  // handles are inherited.
  if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, directory, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    hr = HResultFromLastError();
  }
  free(line);
  return hr;
}
