// Starting the debugging engine, connecting to its pipe and reading its messages on a worker thread.
#include "DapClient.h"
#include <cstdlib>
#include <cwchar>
#include "DapFraming.h"
#include "HResult.h"

namespace {

// How often the worker looks for the engine's pipe while the engine starts.
constexpr DWORD kConnectPoll = 25;

// Raised atomically for each Start, so two sessions in one process get different pipe names.
LONG g_sessionCounter = 0;

// Returns null when allocation fails; Post and the window then see no reason.
std::string* Reason(const char* text) { return new (std::nothrow) std::string(text); }

}  // namespace

HRESULT CDapClient::Start(HWND owner, UINT message, const wchar_t* commandLine, const wchar_t* folder,
                          DWORD connectTimeout) {
  // A client starts once; m_thread stays set until Stop clears it.
  if (m_thread || !owner || !commandLine) return E_UNEXPECTED;
  m_owner = owner;
  m_message = message;
  m_connectTimeout = connectTimeout;
  // The process id and a counter keep two sessions, in this program or another, apart.
  wchar_t name[64];
  // The tick count is added to the process id and the counter in the pipe name.
  swprintf(name, 64, L"vantrastudio-debug-%lu-%ld-%lu", GetCurrentProcessId(), InterlockedIncrement(&g_sessionCounter),
           GetTickCount());
  swprintf(m_pipePath, ARRAYSIZE(m_pipePath), L"\\\\.\\pipe\\%ls", name);
  // The 16 extra characters cover the " --dap-pipe " switch, which is 12 characters, and the
  // terminator.
  size_t length = wcslen(commandLine) + wcslen(name) + 16;
  wchar_t* line = static_cast<wchar_t*>(malloc(length * sizeof(wchar_t)));
  if (!line) return E_OUTOFMEMORY;
  swprintf(line, length, L"%ls --dap-pipe %ls", commandLine, name);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // A console of its own: the program under the debugger reads its input there.
  BOOL started = CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, folder, &startup,
                                &process);
  HRESULT hr = started ? S_OK : HResultFromLastError();
  free(line);
  if (FAILED(hr)) return hr;
  // Only the process handle is needed, to wait on it and end it.
  CloseHandle(process.hThread);
  m_process = process.hProcess;
  m_processId = process.dwProcessId;
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_stop) m_thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  // Without a worker nobody would connect or read, so the engine that was just started is ended
  // and its handles are closed.
  if (!m_thread) {
    hr = HResultFromLastError();
    TerminateProcess(m_process, 1);
    CloseHandle(m_process);
    m_process = nullptr;
    if (m_stop) CloseHandle(m_stop);
    m_stop = nullptr;
  }
  return hr;
}

DWORD WINAPI CDapClient::ThreadMain(void* self) {
  static_cast<CDapClient*>(self)->Run();
  return 0;
}

// On success the window owns text; when Stop has already run or posting fails, it is deleted here
// so it is never lost.
void CDapClient::Post(WPARAM kind, std::string* text) {
  if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0 || !PostMessageW(m_owner, m_message, kind, reinterpret_cast<LPARAM>(text)))
    delete text;
}

bool CDapClient::Connect() {
  const DWORD start = GetTickCount();
  // The unsigned subtraction still measures the time correctly when the tick count wraps around.
  while (GetTickCount() - start < m_connectTimeout) {
    // The pipe is opened overlapped and without sharing; until the engine creates it, the open
    // fails and the loop tries again.
    HANDLE pipe = CreateFileW(m_pipePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                              nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      // Stop reads m_channel under the same lock, so it either sees the channel whole or sees
      // none.
      std::lock_guard<std::mutex> hold(m_lock);
      m_channel = new (std::nothrow) vantra::CDapPipeChannel(pipe);
      if (!m_channel) CloseHandle(pipe);
      return m_channel != nullptr;
    }
    HANDLE waits[] = {m_stop, m_process};
    // Each try waits 25 ms, and wakes at once if Stop is signalled or the engine process ends.
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kConnectPoll);
    // Stop itself asked for the end, so nothing is posted.
    if (woke == WAIT_OBJECT_0) return false;
    if (woke == WAIT_OBJECT_0 + 1) {
      Post(DAP_POST_ENDED, Reason("The debugging engine ended before it took the connection."));
      return false;
    }
  }
  Post(DAP_POST_ENDED, Reason("The debugging engine did not take the connection in time."));
  return false;
}

void CDapClient::Run() {
  if (!Connect()) return;
  Post(DAP_POST_CONNECTED, nullptr);
  vantra::CDapFramer framer(m_channel);
  for (;;) {
    std::string* body = new (std::nothrow) std::string;
    std::string why;
    // A failed allocation is treated like a broken message and ends the session.
    vantra::FrameResult got = body ? framer.Next(body, &why) : vantra::FR_BAD;
    if (got == vantra::FR_MESSAGE) {
      Post(DAP_POST_MESSAGE, body);
      continue;
    }
    delete body;
    // An empty reason means the engine closed the stream; any other text explains what went wrong.
    Post(DAP_POST_ENDED, got == vantra::FR_END ? new (std::nothrow) std::string
                                               : new (std::nothrow) std::string("The debugging engine sent a broken message: " + why + "."));
    return;
  }
}

bool CDapClient::Send(const std::string& body) {
  // Only the window's thread writes, and the channel lives until Stop, which that thread calls.
  vantra::CDapPipeChannel* channel;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The pointer is copied under the lock, and the write happens outside it so a slow write does
    // not hold the lock.
    channel = m_channel;
  }
  if (!channel) return false;
  std::string frame = vantra::FrameMessage(body);
  return channel->Write(frame.data(), frame.size());
}

void CDapClient::Kill() {
  if (m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 1);
}

DWORD CDapClient::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (m_process) GetExitCodeProcess(m_process, &code);
  return code;
}

void CDapClient::Stop() {
  // Order matters: the event makes Connect give up and makes Post drop its text, Abandon unblocks
  // the worker's read, and Kill ends the engine, so the wait for the thread can return.
  if (m_stop) SetEvent(m_stop);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_channel) m_channel->Abandon();
  }
  Kill();
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  // The channel is deleted only after the worker has finished, so the framer never reads through a
  // deleted channel.
  delete m_channel;
  m_channel = nullptr;
  if (m_process) CloseHandle(m_process);
  m_process = nullptr;
  if (m_stop) CloseHandle(m_stop);
  m_stop = nullptr;
}
