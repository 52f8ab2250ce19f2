/*
 * Runs one HTTP request through WinHTTP's asynchronous mode and reports it to an
 * IAsyncWinHttpCallback. SendRequest opens and sends the request with the object as its context.
 * Dispatch then writes the body in chunks the callback supplies, stores the status code and raw
 * headers, and reads into buffers the callback lends until a read returns zero bytes.
 * BeginOperation and EndOperation count running handlers, so the handle closes only when none
 * runs, and HANDLE_CLOSING then delivers OnComplete, sets the event and drops the self-reference.
 */
#include "AsyncWinHttp.h"
#include <cstdlib>
#include "HResult.h"

namespace {

// Count of objects constructed but not yet destroyed. It is changed only with interlocked calls,
// since the last Release may run on a WinHTTP worker thread.
volatile LONG g_liveClients = 0;

// Every completion plus HANDLE_CLOSING.
constexpr DWORD kNotificationMask = 0x007E0800;

// A WinHTTP error number is positive as an HRESULT and gets wrapped, so 12002 becomes
// HRESULT_FROM_WIN32(12002); a value that already has the high bit set passes through unchanged.
HRESULT HResultFromAsyncError(DWORD error) {
  return static_cast<HRESULT>(error) > 0 ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(error);
}

// Holds a critical section for one scope. The thread that holds it may enter it again, which lets
// a notification delivered on the sending thread proceed.
class CLockScope {
 public:
  explicit CLockScope(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
  ~CLockScope() { LeaveCriticalSection(m_lock); }
  CLockScope(const CLockScope&) = delete;
  CLockScope& operator=(const CLockScope&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

}  // namespace

CAsyncWinHttp::CAsyncWinHttp(const WinHttpApi* api, IAsyncWinHttpCallback* callback)
    : m_api(api), m_callback(callback) {
  InitializeCriticalSection(&m_lock);
  InterlockedIncrement(&g_liveClients);
  if (m_callback) m_callback->Attach(this);
}

CAsyncWinHttp::~CAsyncWinHttp() {
  // A completed request has detached already (its owner may be gone by the time the last
  // reference drops on a worker thread).
  if (m_callback) m_callback->Detach(this);
  if ((m_flags & OwnsEvent) && m_event) CloseHandle(m_event);
  free(m_body);
  DeleteCriticalSection(&m_lock);
  InterlockedDecrement(&g_liveClients);
}

LONG CAsyncWinHttp::LiveCount() { return InterlockedCompareExchange(&g_liveClients, 0, 0); }

HRESULT CAsyncWinHttp::QueryOtherInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IAsyncWinHttp)) {
    *object = static_cast<IAsyncWinHttp*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(HANDLE) CAsyncWinHttp::GetCompletionEvent() { return m_event; }

HINTERNET CAsyncWinHttp::TakeRequest() {
  HINTERNET request = m_request;
  m_request = nullptr;
  return request;
}

STDMETHODIMP CAsyncWinHttp::SendRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName,
                                        const wchar_t* referrer, const wchar_t** acceptTypes, DWORD openFlags,
                                        DWORD securityFlags, const wchar_t* headers, DWORD headersLength,
                                        const wchar_t* userName, int userNameLength, const wchar_t* password,
                                        int passwordLength) {
  // The body's length is asked for before the lock is taken; a zero length means no body is
  // written.
  if (!m_api || !m_api->module || !m_callback) return E_UNEXPECTED;
  DWORD total = m_callback->GetRequestLength();
  // Held across every WinHTTP call below: notifications on other threads wait until the send
  // has settled, while notifications on this thread re-enter.
  CLockScope scope(&m_lock);
  // One client carries one request.
  if (m_request || m_sent) return E_UNEXPECTED;
  if (m_event) {
    ResetEvent(m_event);
  } else {
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_event) return HResultFromLastError();
    m_flags |= OwnsEvent;
  }
  // The chunk buffer survives a refused send for the next attempt; HasBody decides whether a
  // completed send writes or starts receiving.
  if (total) {
    if (!m_body) {
      m_body = static_cast<BYTE*>(malloc(kBodyChunk));
      if (!m_body) return E_OUTOFMEMORY;
    }
    m_flags |= HasBody;
  } else {
    m_flags &= ~static_cast<DWORD>(HasBody);
  }
  static const wchar_t* kAnyType[] = {L"*/*", nullptr};
  HINTERNET request = m_api->WinHttpOpenRequest(connection, verb, objectName, nullptr, referrer,
                                                acceptTypes ? acceptTypes : kAnyType, openFlags);
  if (!request) return HResultFromLastError();
  m_request = request;
  AddRef();  // given back at HANDLE_CLOSING
  // StatusCallback ignores notifications whose context is zero; the context becomes this object
  // only through WinHttpSendRequest below.
  if (m_api->WinHttpSetStatusCallback(request, &CAsyncWinHttp::StatusCallback, kNotificationMask, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    return FailSend(HResultFromLastError());
  }
  // State from an earlier refused attempt is cleared only now. kNoResult stays the final result
  // until a handler or Abort sets one.
  m_flags &= ~static_cast<DWORD>(Aborted | Finished);
  m_statusCode = 0;
  m_finalResult = kNoResult;
  if (userNameLength > 0 &&
      !m_api->WinHttpSetOption(request, WINHTTP_OPTION_USERNAME, const_cast<wchar_t*>(userName), userNameLength)) {
    return FailSend(HResultFromLastError());
  }
  if (passwordLength > 0 &&
      !m_api->WinHttpSetOption(request, WINHTTP_OPTION_PASSWORD, const_cast<wchar_t*>(password), passwordLength)) {
    return FailSend(HResultFromLastError());
  }
  if (securityFlags &&
      !m_api->WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &securityFlags, sizeof(securityFlags))) {
    return FailSend(HResultFromLastError());
  }
  // Set before the send, so a second SendRequest is refused even when this one fails.
  m_sent = true;
  // Only the total length goes with the send; the body itself follows in WriteNextChunk as each
  // write completes.
  if (!m_api->WinHttpSendRequest(request, headersLength ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                                 headersLength ? headersLength : 0, WINHTTP_NO_REQUEST_DATA, 0, total,
                                 reinterpret_cast<DWORD_PTR>(this))) {
    return FailSend(HResultFromLastError());
  }
  return S_OK;
}

HRESULT CAsyncWinHttp::FailSend(HRESULT result) {
  // The caller lets go of the callback as soon as this returns, while a handle's closing may
  // still be delivered (a notification on this thread may have taken the handle already): the
  // request is over for its owner, so nothing reaches the callback any more.
  IAsyncWinHttpCallback* callback;
  {
    CLockScope scope(&m_lock);
    callback = m_callback;
    m_callback = nullptr;
    m_flags |= Aborted;
  }
  if (callback) callback->Detach(this);
  HINTERNET request = TakeRequest();
  // A notification on this thread may already have taken the handle; then its closing gives
  // the reference back.
  if (!request) return result;
  m_api->WinHttpSetStatusCallback(request, nullptr, 0, 0);
  m_api->WinHttpCloseHandle(request);
  // Gives back the reference SendRequest took, since no HANDLE_CLOSING will reach the removed
  // status callback.
  Release();
  return result;
}

// The extra reference keeps the object alive through Dispatch even when the handle's closing
// inside it releases the self-reference.
void CALLBACK CAsyncWinHttp::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                            DWORD infoLength) {
  if (!context) return;
  CAsyncWinHttp* self = reinterpret_cast<CAsyncWinHttp*>(context);
  self->AddRef();
  self->Dispatch(status, info, infoLength);
  self->Release();
}

void CAsyncWinHttp::Dispatch(DWORD status, LPVOID info, DWORD infoLength) {
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE: {
      HINTERNET request = BeginOperation();
      if (!request) return;
      HRESULT hr;
      // A finished write, or a finished send with a body, writes the next chunk; a send without a
      // body starts receiving at once.
      if (status == WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE || (m_flags & HasBody)) {
        hr = WriteNextChunk(request);
      } else {
        hr = m_api->WinHttpReceiveResponse(request, nullptr) ? S_OK : HResultFromLastError();
      }
      EndOperation(hr);
      return;
    }
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: {
      HINTERNET request = BeginOperation();
      if (!request) return;
      EndOperation(OnHeadersAvailable(request));
      return;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
      HINTERNET request = BeginOperation();
      if (!request) return;
      EndOperation(OnReadComplete(request, infoLength));
      return;
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const WINHTTP_ASYNC_RESULT* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      DWORD error = result ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
      IAsyncWinHttpCallback* callback;
      {
        CLockScope scope(&m_lock);
        callback = m_callback;
      }
      // The callback sees the raw asynchronous result before Abort is asked to end the request
      // with the converted error; a missing info block counts as an internal error.
      if (callback && result) callback->OnRequestError(result);
      Abort(HResultFromAsyncError(error));
      return;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      OnHandleClosing();
      return;
    default:
      return;
  }
}

// Refuses once the request is finished or aborted. Otherwise it counts one more running handler,
// which holds off the handle's closing.
HINTERNET CAsyncWinHttp::BeginOperation() {
  CLockScope scope(&m_lock);
  if (m_flags & (Finished | Aborted)) return nullptr;
  if (!m_request) return nullptr;
  ++m_pending;
  return m_request;
}

// The first failure marks the request aborted and keeps its result. When the last handler leaves,
// an aborted request becomes finished, and a finished one has its handle taken and closed outside
// the lock. A zero-byte read, for example, sets Finished inside its handler, and this close then
// brings HANDLE_CLOSING and OnComplete.
void CAsyncWinHttp::EndOperation(HRESULT result) {
  HINTERNET toClose = nullptr;
  {
    CLockScope scope(&m_lock);
    if (FAILED(result) && !(m_flags & Aborted)) {
      m_flags |= Aborted;
      m_finalResult = result;
    }
    if (--m_pending == 0) {
      if (m_flags & Aborted) m_flags |= Finished;
      if (m_flags & Finished) toClose = TakeRequest();
    }
  }
  if (toClose) m_api->WinHttpCloseHandle(toClose);
}

// The callback fills at most kBodyChunk bytes into m_body, and more is rejected. Zero bytes ends
// the body and starts receiving the response.
HRESULT CAsyncWinHttp::WriteNextChunk(HINTERNET request) {
  DWORD bytes = 0;
  HRESULT hr = m_callback->ReadRequestBody(m_body, kBodyChunk, &bytes);
  if (FAILED(hr)) return hr;
  if (bytes > kBodyChunk) return E_UNEXPECTED;
  if (bytes) return m_api->WinHttpWriteData(request, m_body, bytes, nullptr) ? S_OK : HResultFromLastError();
  return m_api->WinHttpReceiveResponse(request, nullptr) ? S_OK : HResultFromLastError();
}

HRESULT CAsyncWinHttp::OnHeadersAvailable(HINTERNET request) {
  DWORD statusCode = 0;
  DWORD size = sizeof(statusCode);
  if (!m_api->WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &statusCode, &size, WINHTTP_NO_HEADER_INDEX)) {
    return HResultFromLastError();
  }
  {
    CLockScope scope(&m_lock);
    m_statusCode = statusCode;
  }
  DWORD bytes = 0;
  // Asked with no buffer only to learn the headers' size in bytes. That call's failure is not
  // checked, and a zero size skips the headers.
  m_api->WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                             WINHTTP_NO_HEADER_INDEX);
  if (bytes) {
    wchar_t* buffer = nullptr;
    DWORD characters = bytes / sizeof(wchar_t);
    HRESULT hr = m_callback->AllocateHeaders(characters, &buffer);
    if (FAILED(hr)) return hr;
    // A callback that answers no buffer skips the headers. One that answers a buffer must hold
    // characters plus one, the room given to the second query.
    if (buffer) {
      DWORD room = (characters + 1) * sizeof(wchar_t);
      if (!m_api->WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, buffer,
                                      &room, WINHTTP_NO_HEADER_INDEX)) {
        return HResultFromLastError();
      }
    }
  }
  return ReadNext(request);
}

HRESULT CAsyncWinHttp::ReadNext(HINTERNET request) {
  BYTE* buffer = nullptr;
  DWORD size = 0;
  HRESULT hr = m_callback->GetReceiveBuffer(&buffer, &size);
  if (FAILED(hr)) return hr;
  if (!buffer || !size) return E_UNEXPECTED;
  m_receiveBuffer = buffer;
  m_receiveSize = size;
  return m_api->WinHttpReadData(request, buffer, size, nullptr) ? S_OK : HResultFromLastError();
}

HRESULT CAsyncWinHttp::OnReadComplete(HINTERNET request, DWORD bytesRead) {
  // With a 4096-byte buffer and 1000 bytes read, 3096 go unfilled; a count above the buffer's size
  // reports none unfilled.
  DWORD unfilled = bytesRead <= m_receiveSize ? m_receiveSize - bytesRead : 0;
  m_callback->OnDataReceived(bytesRead, unfilled);
  // Any data means another read. Zero bytes is the end of the response, recorded as success unless
  // the request is already finished.
  if (bytesRead) return ReadNext(request);
  CLockScope scope(&m_lock);
  if (!(m_flags & Finished)) {
    m_finalResult = S_OK;
    m_flags |= Finished;
  }
  return S_OK;
}

// Answers E_FAIL once finished and E_PENDING when already aborted. With handlers running it only
// marks the request aborted and answers E_PENDING, leaving the last handler's EndOperation to
// close the handle.
STDMETHODIMP CAsyncWinHttp::Abort(HRESULT reason) {
  HINTERNET toClose = nullptr;
  HRESULT hr;
  {
    CLockScope scope(&m_lock);
    if (m_flags & Finished) return E_FAIL;
    if (m_flags & Aborted) return E_PENDING;
    m_flags |= Aborted;
    if (m_pending == 0) {
      m_finalResult = reason;
      toClose = TakeRequest();
      hr = S_OK;
    } else {
      hr = E_PENDING;
    }
  }
  // Nothing of the object is touched after this: the closing may complete, and the last
  // reference go, before the call returns.
  if (toClose) m_api->WinHttpCloseHandle(toClose);
  return hr;
}

// The callback is taken out under the lock, so nothing reaches it after OnComplete. The event is
// set only after OnComplete returns, so a waiter sees the callback's results.
void CAsyncWinHttp::OnHandleClosing() {
  IAsyncWinHttpCallback* callback;
  HRESULT result;
  DWORD statusCode;
  {
    CLockScope scope(&m_lock);
    callback = m_callback;
    m_callback = nullptr;
    result = m_finalResult;
    statusCode = m_statusCode;
  }
  if (callback) {
    // The owner may let go of its callback as soon as it learns of the completion; this
    // reference keeps it alive until the client is done with it.
    callback->AddRef();
    callback->OnComplete(result, statusCode);
    callback->Detach(this);
    callback->Release();
  }
  SetEvent(m_event);
  Release();  // the reference taken by SendRequest
}
