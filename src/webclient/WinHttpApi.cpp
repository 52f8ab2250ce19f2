#include "WinHttpApi.h"
#include "HResult.h"

namespace {

// Resolved in this order; the first name that does not resolve ends the load.
const char* const kEntryNames[] = {
    "WinHttpOpen",         "WinHttpCloseHandle",        "WinHttpConnect",
    "WinHttpOpenRequest",  "WinHttpAddRequestHeaders",  "WinHttpSendRequest",
    "WinHttpReceiveResponse", "WinHttpQueryDataAvailable", "WinHttpQueryHeaders",
    "WinHttpReadData",     "WinHttpWriteData",          "WinHttpSetStatusCallback",
    "WinHttpSetOption",    "WinHttpQueryOption",        "WinHttpCrackUrl",
    "WinHttpGetIEProxyConfigForCurrentUser",
};
constexpr int kEntryCount = sizeof(kEntryNames) / sizeof(kEntryNames[0]);

template <class T>
void Assign(T* field, FARPROC proc) {
  *field = reinterpret_cast<T>(reinterpret_cast<void*>(proc));
}

}  // namespace

HRESULT WinHttpApi::Load() {
  static const wchar_t* const kNames[] = {L"WINHTTP.DLL", L"WINHTTP5.DLL", nullptr};
  return LoadFrom(kNames);
}

HRESULT WinHttpApi::LoadFrom(const wchar_t* const* names) {
  if (module) return S_FALSE;
  if (!names) return E_INVALIDARG;
  HMODULE loaded = nullptr;
  for (int i = 0; names[i] && !loaded; ++i) loaded = LoadLibraryW(names[i]);
  if (!loaded) return HResultFromLastError();
  FARPROC procs[kEntryCount];
  for (int i = 0; i < kEntryCount; ++i) {
    procs[i] = GetProcAddress(loaded, kEntryNames[i]);
    if (!procs[i]) {
      HRESULT hr = HResultFromLastError();
      FreeLibrary(loaded);
      return hr;
    }
  }
  Assign(&WinHttpOpen, procs[0]);
  Assign(&WinHttpCloseHandle, procs[1]);
  Assign(&WinHttpConnect, procs[2]);
  Assign(&WinHttpOpenRequest, procs[3]);
  Assign(&WinHttpAddRequestHeaders, procs[4]);
  Assign(&WinHttpSendRequest, procs[5]);
  Assign(&WinHttpReceiveResponse, procs[6]);
  Assign(&WinHttpQueryDataAvailable, procs[7]);
  Assign(&WinHttpQueryHeaders, procs[8]);
  Assign(&WinHttpReadData, procs[9]);
  Assign(&WinHttpWriteData, procs[10]);
  Assign(&WinHttpSetStatusCallback, procs[11]);
  Assign(&WinHttpSetOption, procs[12]);
  Assign(&WinHttpQueryOption, procs[13]);
  Assign(&WinHttpCrackUrl, procs[14]);
  Assign(&WinHttpGetIEProxyConfigForCurrentUser, procs[15]);
  // WinHTTP's worker threads run inside the library after the last completion is reported
  // (the event is set before the callback returns into it, and a handle's closing can still be
  // delivered): unloading it under them would crash. Pinned, it stays until the process ends;
  // Free only gives back this load's reference.
  HMODULE pinned = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<const wchar_t*>(procs[0]), &pinned)) {
    HRESULT hr = HResultFromLastError();
    FreeLibrary(loaded);
    return hr;
  }
  module = loaded;
  return S_OK;
}

void WinHttpApi::Free() {
  HMODULE loaded = module;
  *this = WinHttpApi();
  if (loaded) FreeLibrary(loaded);
}
