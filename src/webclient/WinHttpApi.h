#pragma once
#include <windows.h>
#include <winhttp.h>

// WinHTTP's entry points, resolved by name at run time so that the program starts (and the
// dialog can say so) on a system without the library. Owned by its user, which calls Free.
struct WinHttpApi {
  HMODULE module = nullptr;
  decltype(&::WinHttpOpen) WinHttpOpen = nullptr;
  decltype(&::WinHttpConnect) WinHttpConnect = nullptr;
  decltype(&::WinHttpOpenRequest) WinHttpOpenRequest = nullptr;
  decltype(&::WinHttpAddRequestHeaders) WinHttpAddRequestHeaders = nullptr;
  decltype(&::WinHttpSendRequest) WinHttpSendRequest = nullptr;
  decltype(&::WinHttpReceiveResponse) WinHttpReceiveResponse = nullptr;
  decltype(&::WinHttpReadData) WinHttpReadData = nullptr;
  decltype(&::WinHttpWriteData) WinHttpWriteData = nullptr;
  decltype(&::WinHttpQueryHeaders) WinHttpQueryHeaders = nullptr;
  decltype(&::WinHttpQueryDataAvailable) WinHttpQueryDataAvailable = nullptr;
  decltype(&::WinHttpCloseHandle) WinHttpCloseHandle = nullptr;
  decltype(&::WinHttpSetStatusCallback) WinHttpSetStatusCallback = nullptr;
  decltype(&::WinHttpSetOption) WinHttpSetOption = nullptr;
  decltype(&::WinHttpQueryOption) WinHttpQueryOption = nullptr;
  decltype(&::WinHttpCrackUrl) WinHttpCrackUrl = nullptr;
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) WinHttpGetIEProxyConfigForCurrentUser = nullptr;

  // S_FALSE when already loaded, S_OK after loading "WINHTTP.DLL" (or "WINHTTP5.DLL") and
  // resolving every entry point; otherwise the failure, with nothing left loaded.
  HRESULT Load();
  // Same, from the first of `names` (a list ending in null) that loads; for tests of the
  // fallback and of a library without the entry points.
  HRESULT LoadFrom(const wchar_t* const* names);
  // Frees the module and forgets every entry point.
  void Free();
};
