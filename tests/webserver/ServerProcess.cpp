/*
 * Runs the server as a child process and gathers its console output. Start creates a pipe for
 * stdout and stderr, launches the executable with --port 0 and starts reader_. reader_ splits the
 * output into lines_ under mutex_ and signals changed_, while Start waits for the ready line and
 * takes port_ from it. WaitForLine and Lines read the same lines_ from test threads. Stop sends
 * Ctrl+C through the child's console, kills the child if it does not exit in time, then joins
 * reader_.
 */
#include "ServerProcess.h"

#include <chrono>

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\'));
}

CServerProcess::~CServerProcess() { Stop(); }

bool CServerProcess::Start(const std::wstring& root, const std::wstring& extraArguments) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&output_, &writeEnd, &inherit, 0)) return false;
  // Only the write end may pass to the child; closing our copy after CreateProcessW leaves the
  // child as the sole writer, so ReadFile fails once the server exits and reader_ ends.
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + ProgramFolder() + L"\\VantraWeb.exe\" --root \"" + root + L"\" --port 0 " + extraArguments;
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                                &startup, &info);
  CloseHandle(writeEnd);
  if (!started) return false;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
  reader_ = std::thread([this] { ReadOutput(); });
  if (!WaitForLine("listening on http://", 20000)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& line : lines_) {
    size_t at = line.find("listening on http://127.0.0.1:");
    if (at != std::string::npos) port_ = static_cast<unsigned short>(atoi(line.c_str() + at + 30));
  }
  return port_ != 0;
}

void CServerProcess::ReadOutput() {
  std::string pending;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(output_, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    pending.append(buffer, read);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      // Only complete lines are stored, each without a trailing '\r'; text after the last newline
      // waits in pending.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
      changed_.notify_all();
    }
  }
}

bool CServerProcess::WaitForLine(const std::string& text, DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate scans all lines so far, so a line printed before the call satisfies it at once.
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
    for (const std::string& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  });
}

std::vector<std::string> CServerProcess::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

int CServerProcess::Stop(DWORD milliseconds) {
  // Returns -1 when the server was never started or is already stopped, so the destructor's call
  // after an explicit Stop does nothing.
  if (!process_) return -1;
  int code = -1;
  // Ctrl+C reaches a process through its console: join the server's for the moment of sending,
  // ignoring the event ourselves.
  FreeConsole();
  if (AttachConsole(processId_)) {
    // The null handler makes this process ignore Ctrl+C, and group 0 sends the event to every
    // process on the attached console.
    SetConsoleCtrlHandler(nullptr, TRUE);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
  }
  if (WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process_, &exitCode);
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
  process_ = nullptr;
  // Joined after the process is gone, when the pipe has no writer left, and before output_ is
  // closed under the reading thread.
  if (reader_.joinable()) reader_.join();
  CloseHandle(output_);
  output_ = nullptr;
  return code;
}
