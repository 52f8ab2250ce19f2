/*
 * Carries one request for the dialog. Start creates the asynchronous client with this object as
 * its callback and sends the request. The client then pulls the body through GetRequestLength and
 * ReadRequestBody, fills chunks that GetReceiveBuffer hands out and OnDataReceived trims, and
 * stores the raw headers through AllocateHeaders. OnComplete records the result and the status,
 * takes the client out under the lock and posts WM_WEBCALL_COMPLETE. The lock guards only
 * m_client; the dialog reads the response fields after the message.
 */
#include "WebCall.h"
#include <cstdlib>
#include <new>
#include "AsyncWinHttp.h"

CWebCall::CWebCall(const WinHttpApi* api, HWND notifyWindow) : m_api(api), m_notifyWindow(notifyWindow) {
  InitializeCriticalSection(&m_lock);
}

CWebCall::~CWebCall() {
  if (m_client) m_client->Release();
  free(m_rawHeaders);
  DeleteCriticalSection(&m_lock);
}

HRESULT CWebCall::QueryOtherInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IAsyncWinHttpCallback) || IsEqualIID(iid, IID_IAttachable)) {
    *object = static_cast<IAsyncWinHttpCallback*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CWebCall::Start(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName, BOOL secure,
                        DWORD securityFlags, const wchar_t* headers, DWORD headersLength, RStr userName,
                        RStr password) {
  // A call sends at most once. m_started stays set even after OnComplete has cleared m_client.
  if (m_client || m_started) return E_UNEXPECTED;
  CAsyncWinHttp* client = new (std::nothrow) CAsyncWinHttp(m_api, this);
  if (!client) return E_OUTOFMEMORY;
  EnterCriticalSection(&m_lock);
  // Published before sending, so a completion reported from inside SendRequest finds the client to
  // release.
  m_client = client;
  LeaveCriticalSection(&m_lock);
  // Null-terminated, as WinHTTP's list of accept types must be.
  static const wchar_t* kAnyType[] = {L"*/*", nullptr};
  HRESULT hr = client->SendRequest(connection, verb, objectName, nullptr, kAnyType, secure ? WINHTTP_FLAG_SECURE : 0,
                                   securityFlags, headers, headersLength, RStrChars(userName),
                                   static_cast<int>(RStrLength(userName)), RStrChars(password),
                                   static_cast<int>(RStrLength(password)));
  if (FAILED(hr)) {
    EnterCriticalSection(&m_lock);
    m_client = nullptr;
    LeaveCriticalSection(&m_lock);
    client->Release();
    return hr;
  }
  m_started = true;
  return S_OK;
}

HRESULT CWebCall::GetClient(IAsyncWinHttp** client) {
  if (!client) return E_INVALIDARG;
  EnterCriticalSection(&m_lock);
  *client = m_client;
  if (m_client) m_client->AddRef();
  LeaveCriticalSection(&m_lock);
  // S_FALSE tells ShowResult and EndCall that the completion has already been reported.
  return *client ? S_OK : S_FALSE;
}

STDMETHODIMP_(void) CWebCall::Attach(IAsyncWinHttp*) {}
STDMETHODIMP_(void) CWebCall::Detach(IAsyncWinHttp*) {}
STDMETHODIMP_(void) CWebCall::OnRequestError(const WINHTTP_ASYNC_RESULT*) {}

STDMETHODIMP_(DWORD) CWebCall::GetRequestLength() { return m_requestBody.ContentLength(); }

STDMETHODIMP CWebCall::ReadRequestBody(BYTE* buffer, DWORD capacity, DWORD* bytesRead) {
  if (!bytesRead) return E_INVALIDARG;
  *bytesRead = 0;
  // 0 bytes read tells the client that the body is complete, so an empty body ends at once.
  if (m_requestBody.ContentLength() == 0) return S_OK;
  HRESULT hr = m_requestBody.Read(buffer, capacity, reinterpret_cast<ULONG*>(bytesRead));
  return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CWebCall::GetReceiveBuffer(BYTE** buffer, DWORD* size) {
  if (!buffer || !size) return E_INVALIDARG;
  // The choice is made per chunk. While the kept length is below kKeptResponseBytes, a whole new
  // 64 KiB chunk is appended, so the stream can pass the limit by less than one chunk. Every later
  // chunk goes to m_discard and is only counted.
  m_discarding = m_response.length >= kKeptResponseBytes;
  if (m_discarding) {
    *buffer = m_discard;
    *size = kReceiveChunk;
    return S_OK;
  }
  HRESULT hr = m_response.AppendSpace(kReceiveChunk, buffer);
  *size = SUCCEEDED(hr) ? kReceiveChunk : 0;
  return hr;
}

STDMETHODIMP CWebCall::OnDataReceived(DWORD bytesRead, DWORD bytesUnfilled) {
  // m_discard is reused for every chunk, so only the byte count survives.
  if (m_discarding) {
    m_notKept += bytesRead;
    return S_OK;
  }
  // AppendSpace grew the stream by a whole chunk, so the part left unfilled is taken off again.
  // For example, 1,000 bytes read into a 65,536-byte chunk leaves 64,536 to subtract.
  if (m_response.length >= bytesUnfilled) m_response.length -= bytesUnfilled;
  return S_OK;
}

STDMETHODIMP CWebCall::AllocateHeaders(DWORD characters, wchar_t** buffer) {
  if (!buffer) return E_INVALIDARG;
  *buffer = nullptr;
  // Keeps (characters + 1) * 2 below 0x7FFFFFFF, so the size computed for malloc cannot overflow.
  if (characters >= 0x7FFFFFFF / sizeof(wchar_t)) return E_OUTOFMEMORY;
  wchar_t* headers = static_cast<wchar_t*>(malloc((characters + 1) * sizeof(wchar_t)));
  if (!headers) return E_OUTOFMEMORY;
  // The NUL is written here, so the buffer is terminated whatever the client puts before it.
  headers[characters] = L'\0';
  // A later header block replaces the earlier one; only the last one is kept for RawHeaders.
  free(m_rawHeaders);
  m_rawHeaders = headers;
  *buffer = headers;
  return S_OK;
}

STDMETHODIMP_(void) CWebCall::OnComplete(HRESULT result, DWORD statusCode) {
  EnterCriticalSection(&m_lock);
  IAsyncWinHttp* client = m_client;
  m_client = nullptr;
  m_finalResult = result;
  m_statusCode = statusCode;
  LeaveCriticalSection(&m_lock);
  // Released outside the lock. From here on GetClient reports S_FALSE and the results are final.
  if (client) client->Release();
  if (m_notifyWindow) PostMessageW(m_notifyWindow, WM_WEBCALL_COMPLETE, 0, 0);
}
