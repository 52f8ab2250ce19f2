#pragma once
#include <windows.h>
#include "AsyncWinHttpInterfaces.h"
#include "BaseUnknown.h"
#include "WinHttpApi.h"

// Drives one request through WinHTTP in asynchronous mode. Notifications arrive on WinHTTP's
// worker threads; one recursive lock guards the flags, the count of running notification
// handlers, the request handle and the final result, and the request handle is closed only by
// whoever takes it out of the object under that lock, so exactly once. The object holds a
// reference to itself from a successful send until WinHTTP reports the handle closing.
class CAsyncWinHttp : public CBaseUnknown, public IAsyncWinHttp {
 public:
  enum Flag : DWORD { OwnsEvent = 1, Aborted = 2, Finished = 4, HasBody = 8 };
  static constexpr DWORD kBodyChunk = 8192;
  static constexpr HRESULT kNoResult = static_cast<HRESULT>(0x8007001F);

  // The callback is not counted: its owner keeps it alive until OnComplete has been called or
  // SendRequest has failed.
  CAsyncWinHttp(const WinHttpApi* api, IAsyncWinHttpCallback* callback);

  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;

  STDMETHODIMP SendRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName,
                           const wchar_t* referrer, const wchar_t** acceptTypes, DWORD openFlags,
                           DWORD securityFlags, const wchar_t* headers, DWORD headersLength,
                           const wchar_t* userName, int userNameLength, const wchar_t* password,
                           int passwordLength) override;
  STDMETHODIMP_(HANDLE) GetCompletionEvent() override;
  STDMETHODIMP Abort(HRESULT reason) override;

  // Objects alive in the process, so that tests see every self-reference given back.
  static LONG LiveCount();

 private:
  ~CAsyncWinHttp() override;

  static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                      DWORD infoLength);
  void Dispatch(DWORD status, LPVOID info, DWORD infoLength);
  // The bracket around every handler that works on the request: Begin answers the handle to use,
  // or null when the request is finished or aborted and the handler must do nothing.
  HINTERNET BeginOperation();
  void EndOperation(HRESULT result);
  HRESULT WriteNextChunk(HINTERNET request);
  HRESULT OnHeadersAvailable(HINTERNET request);
  HRESULT OnReadComplete(HINTERNET request, DWORD bytesRead);
  HRESULT ReadNext(HINTERNET request);
  void OnHandleClosing();
  // Under the lock: the request handle, now the caller's to close.
  HINTERNET TakeRequest();
  // Closes a send that WinHTTP never accepted: no notification follows, so the reference taken
  // for the notifications is given back here.
  HRESULT FailSend(HRESULT result);

  const WinHttpApi* m_api;
  CRITICAL_SECTION m_lock;
  IAsyncWinHttpCallback* m_callback;
  HANDLE m_event = nullptr;
  HINTERNET m_request = nullptr;
  LONG m_pending = 0;
  BYTE* m_body = nullptr;
  BYTE* m_receiveBuffer = nullptr;
  DWORD m_receiveSize = 0;
  DWORD m_flags = 0;
  DWORD m_statusCode = 0;
  HRESULT m_finalResult = 0;
  bool m_sent = false;
};
