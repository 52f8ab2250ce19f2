/*
 * Helpers that start the engine programs found beside the test executable and collect what they
 * write. RunProcess connects three anonymous pipes to the child's standard streams and feeds it
 * the input. It then drains standard output and standard error on two threads, waits, and reads
 * the exit code. StartProcess only launches a program and hands back its process handle.
 * MakeProgram copies a template executable and writes byte code and arguments into it as
 * resources. BinFolder gives the folder that every one of these paths starts from.
 */
#include "EngineProcess.h"

#include <thread>

std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  // The trailing separator is kept so callers can append a file name directly: for
  // C:\t\bin\test.exe this gives C:\t\bin\.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::string Utf8(const std::wstring& text) {
  // The first call only measures the result; the second converts into a string of that size, and
  // is skipped for empty text, where n is 0.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  if (n) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

static void Drain(HANDLE pipe, std::string* out) {
  char buf[4096];
  DWORD got;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got) out->append(buf, got);
}

TProcessResult RunProcess(const std::wstring& program, const std::wstring& args, const std::string& input) {
  TProcessResult r;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite, inRead, inWrite;
  CreatePipe(&outRead, &outWrite, &sa, 0);
  CreatePipe(&errRead, &errWrite, &sa, 0);
  CreatePipe(&inRead, &inWrite, &sa, 0);
  // The parent's ends must not be inherited, or the child would hold a write end of its own output
  // pipes and Drain would never see them close.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  si.hStdInput = inRead;
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + program + L"\" " + args;
  r.started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi);
  // Closing the parent's copies of the child's ends leaves the child as the only writer, so the
  // reads end when it exits.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(inRead);
  if (!r.started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(inWrite);
    return r;
  }
  DWORD written;
  if (!input.empty()) WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
  // Closing the write end after the input gives the child end of file once it has read everything.
  CloseHandle(inWrite);
  // Standard error is drained on its own thread while this thread drains standard output, so a
  // child that fills one pipe is not blocked while the other goes unread.
  std::thread errReader(Drain, errRead, &r.err);
  Drain(outRead, &r.out);
  // A child still running after 60 seconds is killed, and its exit code then reads 999.
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 999);
  errReader.join();
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return r;
}

HANDLE StartProcess(const std::wstring& program, const std::wstring& args) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + program + L"\" " + args;
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

bool MakeProgram(const std::wstring& templateName, const std::wstring& path,
                 const std::vector<uint8_t>& byteCode, const wchar_t* args) {
  if (!CopyFileW((BinFolder() + templateName).c_str(), path.c_str(), FALSE)) return false;
  HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
  if (!update) return false;
  // Empty byte code writes no VXB resource at all, which lets a test build a program that lacks
  // one.
  bool ok = byteCode.empty() ||
            UpdateResourceW(update, L"VXB", MAKEINTRESOURCEW(101), 0, const_cast<uint8_t*>(byteCode.data()),
                            DWORD(byteCode.size()));
  if (ok && args)
    ok = UpdateResourceW(update, L"ARGS", MAKEINTRESOURCEW(102), 0, const_cast<wchar_t*>(args),
                         DWORD(wcslen(args) * sizeof(wchar_t)));
  // When any update failed, EndUpdateResourceW is told to discard the changes and the function
  // returns false.
  return EndUpdateResourceW(update, !ok) && ok;
}
