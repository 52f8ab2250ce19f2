#pragma once
#include <windows.h>
#include <winhttp.h>
#include <string>
#include <vector>
#include "AsyncWinHttp.h"
#include "BaseUnknown.h"
#include "TestWebServer.h"
#include "WinHttpApi.h"

// A callback that sends a given body and keeps everything the client tells it.
class CRecordingCallback : public CBaseUnknown, public IAsyncWinHttpCallback {
 public:
  explicit CRecordingCallback(std::string body = std::string()) : m_body(std::move(body)) {}
  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }

  STDMETHODIMP_(void) Attach(IAsyncWinHttp*) override { InterlockedIncrement(&attached); }
  STDMETHODIMP_(void) Detach(IAsyncWinHttp*) override { InterlockedIncrement(&detached); }
  STDMETHODIMP_(void) OnRequestError(const WINHTTP_ASYNC_RESULT* result) override {
    requestErrors.push_back(result->dwError);
  }
  STDMETHODIMP_(DWORD) GetRequestLength() override { return static_cast<DWORD>(m_body.size()); }
  STDMETHODIMP ReadRequestBody(BYTE* buffer, DWORD capacity, DWORD* bytesRead) override {
    capacities.push_back(capacity);
    size_t n = m_body.size() - m_sent < capacity ? m_body.size() - m_sent : capacity;
    memcpy(buffer, m_body.data() + m_sent, n);
    m_sent += n;
    *bytesRead = static_cast<DWORD>(n);
    chunks.push_back(*bytesRead);
    return S_OK;
  }
  STDMETHODIMP GetReceiveBuffer(BYTE** buffer, DWORD* size) override {
    m_buffer.resize(0x10000);
    *buffer = m_buffer.data();
    *size = static_cast<DWORD>(m_buffer.size());
    return S_OK;
  }
  STDMETHODIMP OnDataReceived(DWORD bytesRead, DWORD bytesUnfilled) override {
    received.append(reinterpret_cast<const char*>(m_buffer.data()), bytesRead);
    reads.push_back(bytesRead);
    unfilled.push_back(bytesUnfilled);
    return S_OK;
  }
  STDMETHODIMP AllocateHeaders(DWORD characters, wchar_t** buffer) override {
    headers.assign(characters + 1, L'\0');
    *buffer = &headers[0];
    ++headerAllocations;
    return S_OK;
  }
  STDMETHODIMP_(void) OnComplete(HRESULT result, DWORD statusCode) override {
    finalResult = result;
    status = statusCode;
    InterlockedIncrement(&completions);
  }

  std::string received;
  std::wstring headers;
  std::vector<DWORD> capacities, chunks, reads, unfilled, requestErrors;
  HRESULT finalResult = E_PENDING;
  DWORD status = 0;
  int headerAllocations = 0;
  volatile LONG attached = 0, detached = 0, completions = 0;

 private:
  std::string m_body;
  size_t m_sent = 0;
  std::vector<BYTE> m_buffer;
};

// An asynchronous session and a connection to one local server.
class ClientConnection {
 public:
  ~ClientConnection() { Close(); }
  bool Open(WinHttpApi* api, const wchar_t* host, unsigned short port);
  void Close();
  HINTERNET Connection() const { return m_connection; }

 private:
  WinHttpApi* m_api = nullptr;
  HINTERNET m_session = nullptr;
  HINTERNET m_connection = nullptr;
};

// Handles this process holds, counted in the system's handle table (GetProcessHandleCount
// answers 0 under Wine); 0 when the table cannot be read.
unsigned long CountProcessHandles();

// The bytes /bytes?n=N sends.
std::string PatternBytes(size_t count);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& data);

// Runs one request to completion: the callback's record holds the outcome. Returns the
// SendRequest result.
HRESULT RunRequest(WinHttpApi* api, HINTERNET connection, const wchar_t* verb, const wchar_t* path,
                   CRecordingCallback* callback, DWORD openFlags = 0, DWORD securityFlags = 0);
