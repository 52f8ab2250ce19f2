#pragma once
#include <windows.h>

// The local development server (VantraWeb.exe beside this program) that a web project whose
// host is this machine runs against. One per project window: started by the first run when
// nothing answers at the host's port, reused by later runs, ended with the project.
class CLocalWebServer {
 public:
  CLocalWebServer() = default;
  CLocalWebServer(const CLocalWebServer&) = delete;
  CLocalWebServer& operator=(const CLocalWebServer&) = delete;
  ~CLocalWebServer() { Stop(); }

  // Starts the server on `root` at `port` unless something (ours or another) already answers
  // there, and waits for its ready line. Its output goes to `logPath`, which is replaced.
  HRESULT EnsureRunning(const wchar_t* program, const wchar_t* root, unsigned port, const wchar_t* logPath);
  // Where each line the server prints goes besides the log: posted to `window` as `message` with
  // the line as a new wide string in LPARAM, which the window frees with free(). Set before a
  // start; lines of a server already running keep their old destination.
  void SetLineSink(HWND window, UINT message) {
    m_sinkWindow = window;
    m_sinkMessage = message;
  }
  // Ends the server this object started, if any, and waits until it and its output are gone.
  void Stop();
  // The process id of the server this object started and that still runs; 0 otherwise.
  DWORD ProcessId() const;

 private:
  static DWORD WINAPI CopyOutput(void* self);
  void TakeLine(const char* line, size_t length);
  HRESULT Launch(const wchar_t* program, const wchar_t* root, unsigned port, const wchar_t* logPath);

  HANDLE m_job = nullptr;
  HANDLE m_process = nullptr;
  HANDLE m_output = nullptr;  // our end of the pipe the server writes its output into
  HANDLE m_log = nullptr;
  HANDLE m_reader = nullptr;  // copies the output to the log and spots the ready line
  HANDLE m_ready = nullptr;
  DWORD m_processId = 0;
  HWND m_sinkWindow = nullptr;
  UINT m_sinkMessage = 0;
};

// The server's answer when it ended before it was ready (its port taken, its folder missing).
constexpr HRESULT kWebServerEnded = static_cast<HRESULT>(0x80070426);  // ERROR_SERVICE_NOT_ACTIVE

// True when `url` is an http:// address of this machine ("localhost" or "127.0.0.1", any letter
// case), with its port (80 unless given) in `port`. An https:// address is not: the local server
// speaks plain HTTP only.
bool ParseLocalWebHost(const wchar_t* url, unsigned* port);
// True when a TCP connection to 127.0.0.1:`port` is accepted.
bool IsLocalPortAnswering(unsigned port);
// The full path of VantraWeb.exe in this program's own folder, as a new string for free().
HRESULT FindLocalWebServerProgram(wchar_t** path);
