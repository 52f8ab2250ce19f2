// Starting, reusing and ending the local development server of a web project.
#include "LocalWebServer.h"
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include "HResult.h"

namespace {
// The server binds and prints its ready line within a second or two; a slow first start under a
// loaded machine gets this long before the run gives up.
constexpr DWORD kReadyTimeoutMs = 30000;
constexpr DWORD kStopTimeoutMs = 10000;
const char kReadyLine[] = "listening on ";
// Lines of the server's output are cut here on their way to the window (the log keeps them whole).
constexpr size_t kLongestLine = 2048;

void CloseAndClear(HANDLE* handle) {
  if (*handle) CloseHandle(*handle);
  *handle = nullptr;
}

// A job that ends the server with its last handle, so that not even a crash of this program
// leaves it running on the user's port.
HRESULT MakeKillOnCloseJob(HANDLE* job) {
  *job = CreateJobObjectW(nullptr, nullptr);
  if (!*job) return HResultFromLastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(*job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    HRESULT hr = HResultFromLastError();
    CloseAndClear(job);
    return hr;
  }
  return S_OK;
}
}  // namespace

HRESULT CLocalWebServer::EnsureRunning(const wchar_t* program, const wchar_t* root, unsigned port, const wchar_t* logPath) {
  if (m_process && WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT) Stop();  // ended on its own
  if (IsLocalPortAnswering(port)) return S_OK;
  Stop();  // ours, yet no longer answering: start afresh
  HRESULT hr = Launch(program, root, port, logPath);
  if (FAILED(hr)) {
    Stop();
    return hr;
  }
  HANDLE waits[] = {m_ready, m_process};
  DWORD which = WaitForMultipleObjects(2, waits, FALSE, kReadyTimeoutMs);
  if (which == WAIT_OBJECT_0) return S_OK;
  Stop();
  return which == WAIT_OBJECT_0 + 1 ? kWebServerEnded : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

HRESULT CLocalWebServer::Launch(const wchar_t* program, const wchar_t* root, unsigned port, const wchar_t* logPath) {
  m_log = CreateFileW(logPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_log == INVALID_HANDLE_VALUE) {
    m_log = nullptr;
    return HResultFromLastError();
  }
  m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_ready) return HResultFromLastError();
  HRESULT hr = MakeKillOnCloseJob(&m_job);
  if (FAILED(hr)) return hr;

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE childOutput = nullptr;
  if (!CreatePipe(&m_output, &childOutput, &inherit, 0)) return HResultFromLastError();
  SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);

  // A trailing backslash would escape the closing quote of the folder argument.
  size_t rootLength = wcslen(root);
  while (rootLength > 3 && root[rootLength - 1] == L'\\') --rootLength;
  size_t size = wcslen(program) + rootLength + 64;
  wchar_t* commandLine = static_cast<wchar_t*>(malloc(size * sizeof(wchar_t)));
  if (!commandLine) {
    CloseHandle(childOutput);
    return E_OUTOFMEMORY;
  }
  swprintf(commandLine, size, L"\"%ls\" --root \"%.*ls\" --port %u", program, static_cast<int>(rootLength), root, port);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = childOutput;
  startup.hStdError = childOutput;
  PROCESS_INFORMATION info = {};
  // No console window: what the server prints goes to the log file through the pipe.
  BOOL created = CreateProcessW(program, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                nullptr, &startup, &info);
  hr = created ? S_OK : HResultFromLastError();
  free(commandLine);
  CloseHandle(childOutput);  // the server's copy is its own now; ours would keep the pipe open
  if (FAILED(hr)) return hr;
  m_process = info.hProcess;
  m_processId = info.dwProcessId;
  if (!AssignProcessToJobObject(m_job, m_process)) hr = HResultFromLastError();
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  if (FAILED(hr)) return hr;
  m_reader = CreateThread(nullptr, 0, CopyOutput, this, 0, nullptr);
  return m_reader ? S_OK : HResultFromLastError();
}

DWORD WINAPI CLocalWebServer::CopyOutput(void* self) {
  auto* server = static_cast<CLocalWebServer*>(self);
  char buffer[4096];
  // The current line; a longer one is cut there and its rest dropped.
  char line[kLongestLine];
  size_t lineLength = 0;
  DWORD read = 0;
  while (ReadFile(server->m_output, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    DWORD written = 0;
    WriteFile(server->m_log, buffer, read, &written, nullptr);
    for (DWORD i = 0; i < read; ++i) {
      if (buffer[i] == '\n') {
        server->TakeLine(line, lineLength);
        lineLength = 0;
      } else if (lineLength < sizeof line) {
        line[lineLength++] = buffer[i];
      }
    }
  }
  if (lineLength > 0) server->TakeLine(line, lineLength);
  return 0;
}

void CLocalWebServer::TakeLine(const char* line, size_t length) {
  if (length > 0 && line[length - 1] == '\r') --length;
  if (length >= sizeof kReadyLine - 1 && memcmp(line, kReadyLine, sizeof kReadyLine - 1) == 0) SetEvent(m_ready);
  if (!m_sinkWindow) return;
  int units = MultiByteToWideChar(CP_UTF8, 0, line, static_cast<int>(length), nullptr, 0);
  wchar_t* text = static_cast<wchar_t*>(malloc((units + 1) * sizeof(wchar_t)));
  if (!text) return;
  MultiByteToWideChar(CP_UTF8, 0, line, static_cast<int>(length), text, units);
  text[units] = L'\0';
  // A window that is gone takes nothing; the line is ours to free then.
  if (!PostMessageW(m_sinkWindow, m_sinkMessage, 0, reinterpret_cast<LPARAM>(text))) free(text);
}

void CLocalWebServer::Stop() {
  if (m_process) {
    if (m_job) TerminateJobObject(m_job, 0);
    TerminateProcess(m_process, 0);
    WaitForSingleObject(m_process, kStopTimeoutMs);
  }
  if (m_reader) {
    // The pipe breaks when the server is gone, which ends the copy.
    if (WaitForSingleObject(m_reader, kStopTimeoutMs) != WAIT_OBJECT_0) CancelSynchronousIo(m_reader);
    WaitForSingleObject(m_reader, kStopTimeoutMs);
  }
  CloseAndClear(&m_reader);
  CloseAndClear(&m_process);
  CloseAndClear(&m_job);
  CloseAndClear(&m_output);
  CloseAndClear(&m_log);
  CloseAndClear(&m_ready);
  m_processId = 0;
}

DWORD CLocalWebServer::ProcessId() const {
  return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT ? m_processId : 0;
}
