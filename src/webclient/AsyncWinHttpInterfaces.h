#pragma once
#include <windows.h>
#include <winhttp.h>
#include <unknwn.h>

// {CF21BB11-040B-49EB-AD75-C3335E37CD1A}
inline constexpr IID IID_IAsyncWinHttp = {0xcf21bb11, 0x040b, 0x49eb, {0xad, 0x75, 0xc3, 0x33, 0x5e, 0x37, 0xcd, 0x1a}};
// {0DE69E10-13A9-4A58-8181-3BE35CA81285}
inline constexpr IID IID_IAttachable = {0x0de69e10, 0x13a9, 0x4a58, {0x81, 0x81, 0x3b, 0xe3, 0x5c, 0xa8, 0x12, 0x85}};
// {A4F14C27-0EF6-44EE-91EF-FDCF9472113E}
inline constexpr IID IID_IAsyncWinHttpCallback = {0xa4f14c27, 0x0ef6, 0x44ee, {0x91, 0xef, 0xfd, 0xcf, 0x94, 0x72, 0x11, 0x3e}};

// One HTTP request driven through WinHTTP's status notifications.
struct IAsyncWinHttp : public IUnknown {
  // 3: opens and sends the request on `connection`; the outcome arrives at the callback's
  // OnComplete. acceptTypes null means "*/*" only. A name or password length that is not
  // positive leaves that option unset.
  STDMETHOD(SendRequest)(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName,
                         const wchar_t* referrer, const wchar_t** acceptTypes, DWORD openFlags,
                         DWORD securityFlags, const wchar_t* headers, DWORD headersLength,
                         const wchar_t* userName, int userNameLength, const wchar_t* password,
                         int passwordLength) PURE;
  // 4: manual-reset event, set once OnComplete has returned.
  STDMETHOD_(HANDLE, GetCompletionEvent)() PURE;
  // 5: S_OK when the request is closed now (with `reason` as its result), E_PENDING when it
  // closes as soon as the running notification ends (or an abort is already under way), E_FAIL
  // when it had already finished.
  STDMETHOD(Abort)(HRESULT reason) PURE;
};

// An object that a client attaches itself to for its lifetime.
struct IAttachable : public IUnknown {
  STDMETHOD_(void, Attach)(IAsyncWinHttp* client) PURE;  // 3
  STDMETHOD_(void, Detach)(IAsyncWinHttp* client) PURE;  // 4
};

// What the client asks of its owner. Everything but the attach pair is called on WinHTTP's
// worker threads (or on the sending thread inside a WinHTTP call).
struct IAsyncWinHttpCallback : public IAttachable {
  STDMETHOD_(void, OnRequestError)(const WINHTTP_ASYNC_RESULT* result) PURE;                  // 5
  STDMETHOD_(DWORD, GetRequestLength)() PURE;                                                  // 6
  // 7: 0 bytes put in means the body is complete.
  STDMETHOD(ReadRequestBody)(BYTE* buffer, DWORD capacity, DWORD* bytesRead) PURE;
  STDMETHOD(GetReceiveBuffer)(BYTE** buffer, DWORD* size) PURE;                                // 8
  STDMETHOD(OnDataReceived)(DWORD bytesRead, DWORD bytesUnfilled) PURE;                        // 9
  // 10: a buffer with room for `characters` wide characters of raw headers and a terminating
  // NUL; null (with S_OK) when the headers are not wanted.
  STDMETHOD(AllocateHeaders)(DWORD characters, wchar_t** buffer) PURE;
  STDMETHOD_(void, OnComplete)(HRESULT result, DWORD statusCode) PURE;                         // 11
};
