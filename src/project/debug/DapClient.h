#pragma once
#include <windows.h>
#include <mutex>
#include <string>
#include "DapPipeChannel.h"

// What the client posts to its owner window with its message: wParam says which, lParam is a
// heap std::string the window takes over and deletes (a message's JSON body, or why the session
// ended, in UTF-8).
enum DapClientPost : WPARAM {
  DAP_POST_CONNECTED = 1,  // lParam 0: requests may be sent now
  DAP_POST_MESSAGE = 2,    // one message from the engine
  DAP_POST_ENDED = 3,      // the stream ended: lParam says why, empty when the engine closed it
};

// The engine of one debug session, started with --dap-pipe in a console of its own, and the
// pipe to it. A worker thread connects and reads; the window's thread writes. Nothing here waits
// on the engine on the window's thread: a connection that does not come within the time limit,
// or an engine that ends first, is posted as DAP_POST_ENDED with the reason.
class CDapClient {
 public:
  CDapClient() = default;
  ~CDapClient() { Stop(); }
  CDapClient(const CDapClient&) = delete;
  CDapClient& operator=(const CDapClient&) = delete;

  // `commandLine` starts the engine without its pipe switch, which is added here with a name no
  // other session uses. `folder` is the engine's start folder.
  HRESULT Start(HWND owner, UINT message, const wchar_t* commandLine, const wchar_t* folder, DWORD connectTimeout);
  // One message body, framed. False when there is no connection or the write failed.
  bool Send(const std::string& body);
  // Ends the engine if it still runs and waits for the worker. Posts nothing afterwards.
  void Stop();
  // Ends the engine without waiting (the engine did not end when asked to).
  void Kill();
  bool IsStarted() const { return m_thread != nullptr; }
  DWORD ProcessId() const { return m_processId; }
  // The engine's exit code once it has ended; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  bool Connect();
  void Post(WPARAM kind, std::string* text);

  HWND m_owner = nullptr;
  UINT m_message = 0;
  DWORD m_connectTimeout = 0;
  wchar_t m_pipePath[80] = {};
  HANDLE m_process = nullptr;
  DWORD m_processId = 0;
  HANDLE m_thread = nullptr;
  HANDLE m_stop = nullptr;  // set by Stop, so the connect loop gives up at once
  std::mutex m_lock;        // guards m_channel between the worker and Stop
  vantra::CDapPipeChannel* m_channel = nullptr;
};
