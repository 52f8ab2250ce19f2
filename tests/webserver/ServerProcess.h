#pragma once
// The real VantraWeb.exe, started by a test on a folder and port 0: waits for its ready line and
// keeps every line it prints, so a test can check the access log and script errors.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CServerProcess {
 public:
  CServerProcess() = default;
  ~CServerProcess();
  CServerProcess(const CServerProcess&) = delete;
  CServerProcess& operator=(const CServerProcess&) = delete;

  // Starts the server on the folder; false when its ready line did not come within 20 s.
  bool Start(const std::wstring& root, const std::wstring& extraArguments = L"");
  // Ctrl+Break to the server's process group; the exit code, or -1 when it did not end in time
  // (it is then killed).
  int Stop(DWORD milliseconds = 15000);

  unsigned short Port() const { return port_; }
  // Waits until a printed line contains the text; false on timeout.
  bool WaitForLine(const std::string& text, DWORD milliseconds);
  std::vector<std::string> Lines();

 private:
  void ReadOutput();

  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HANDLE output_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  unsigned short port_ = 0;
};

// The folder the test program runs from (VantraWeb.exe lies beside it).
std::wstring ProgramFolder();
