#include "DpiAwareness.h"
#include "HResult.h"

namespace {
typedef HRESULT(WINAPI* SetProcessDpiAwarenessFunction)(int);
typedef BOOL(WINAPI* SetProcessDPIAwareFunction)();
constexpr int kSystemDpiAware = 1;
}  // namespace

HRESULT InitDpiAwareness() {
  HMODULE shcore = LoadLibraryW(L"SHCore.DLL");
  if (shcore) {
    auto setAwareness = reinterpret_cast<SetProcessDpiAwarenessFunction>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (!setAwareness) {
      HRESULT hr = HResultFromLastError();
      FreeLibrary(shcore);
      return hr;
    }
    HRESULT hr = setAwareness(kSystemDpiAware);
    FreeLibrary(shcore);
    if (hr == S_OK) return S_OK;
  }
  HMODULE user32 = LoadLibraryW(L"USER32.DLL");
  if (!user32) return HResultFromLastError();
  HRESULT hr = S_OK;
  auto setAware = reinterpret_cast<SetProcessDPIAwareFunction>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware && !setAware()) hr = HResultFromLastError();
  FreeLibrary(user32);
  return hr;
}
