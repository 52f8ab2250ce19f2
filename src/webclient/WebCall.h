#pragma once
#include <windows.h>
#include "AsyncWinHttpInterfaces.h"
#include "BaseUnknown.h"
#include "KorrelCore.h"
#include "MemoryStream.h"
#include "WebRequestText.h"
#include "WinHttpApi.h"

// The private message that reports the end of the current call to the dialog.
constexpr UINT WM_WEBCALL_COMPLETE = WM_USER + 1;

// One request of the Run Web Service dialog: its body, what came back, and the client that
// carries it. The callback operations run on WinHTTP's worker threads and touch only this
// object; the dialog reads the results once WM_WEBCALL_COMPLETE has arrived.
class CWebCall : public CBaseUnknown, public IAsyncWinHttpCallback {
 public:
  static constexpr DWORD kReceiveChunk = 0x10000;
  // Enough for the longest shown part and the bytes that tell where a character ends.
  static constexpr UINT32 kKeptResponseBytes = kShownTextBytes + 4;

  CWebCall(const WinHttpApi* api, HWND notifyWindow);

  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;

  // Creates the client and sends. On failure the client is gone again and the call can be
  // released at once.
  HRESULT Start(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName, BOOL secure,
                DWORD securityFlags, const wchar_t* headers, DWORD headersLength, RStr userName, RStr password);
  // The client while the call has not completed, with a reference for the caller; S_FALSE and
  // null once the completion has been reported.
  HRESULT GetClient(IAsyncWinHttp** client);
  bool Started() const { return m_started; }

  CMemoryStream& RequestBody() { return m_requestBody; }
  // Read only after WM_WEBCALL_COMPLETE.
  const CMemoryStream& Response() const { return m_response; }
  // Bytes received after Response() that were counted, not kept.
  UINT64 NotKept() const { return m_notKept; }
  const wchar_t* RawHeaders() const { return m_rawHeaders; }
  HRESULT FinalResult() const { return m_finalResult; }
  DWORD StatusCode() const { return m_statusCode; }

  STDMETHODIMP_(void) Attach(IAsyncWinHttp* client) override;
  STDMETHODIMP_(void) Detach(IAsyncWinHttp* client) override;
  STDMETHODIMP_(void) OnRequestError(const WINHTTP_ASYNC_RESULT* result) override;
  STDMETHODIMP_(DWORD) GetRequestLength() override;
  STDMETHODIMP ReadRequestBody(BYTE* buffer, DWORD capacity, DWORD* bytesRead) override;
  STDMETHODIMP GetReceiveBuffer(BYTE** buffer, DWORD* size) override;
  STDMETHODIMP OnDataReceived(DWORD bytesRead, DWORD bytesUnfilled) override;
  STDMETHODIMP AllocateHeaders(DWORD characters, wchar_t** buffer) override;
  STDMETHODIMP_(void) OnComplete(HRESULT result, DWORD statusCode) override;

 private:
  ~CWebCall() override;

  const WinHttpApi* m_api;
  // Guards the client pointer, which the completion takes out on a worker thread while the
  // dialog may be asking for it to abort.
  CRITICAL_SECTION m_lock;
  IAsyncWinHttp* m_client = nullptr;
  CMemoryStream m_requestBody;
  // Only what the dialog can show is kept, so that a download of any size fits in memory; the
  // rest is read into m_discard and counted.
  CMemoryStream m_response;
  UINT64 m_notKept = 0;
  bool m_discarding = false;
  BYTE m_discard[kReceiveChunk];
  HWND m_notifyWindow;
  wchar_t* m_rawHeaders = nullptr;
  HRESULT m_finalResult = E_PENDING;
  DWORD m_statusCode = 0;
  bool m_started = false;
};
