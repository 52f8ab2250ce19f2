/*
 * Sets the process's DPI awareness at start-up, trying SHCore.DLL's SetProcessDpiAwareness first
 * and USER32's SetProcessDPIAware second. Every load, look-up and free goes through a replaceable
 * loader table.
 */
#include "DpiAwareness.h"
#include "HResult.h"

namespace {
typedef HRESULT(WINAPI* SetProcessDpiAwarenessFunction)(int);
typedef BOOL(WINAPI* SetProcessDPIAwareFunction)();
constexpr int kSystemDpiAware = 1;

const DpiLibraryLoader kSystemLoader = {LoadLibraryW, GetProcAddress, FreeLibrary};
const DpiLibraryLoader* g_loader = &kSystemLoader;

template <class F>
F Find(HMODULE module, const char* name) {
  // Casting through void* turns the FARPROC into the typed function pointer.
  return reinterpret_cast<F>(reinterpret_cast<void*>(g_loader->find(module, name)));
}
}  // namespace

const DpiLibraryLoader* SetDpiLibraryLoader(const DpiLibraryLoader* loader) {
  const DpiLibraryLoader* previous = g_loader;
  g_loader = loader ? loader : &kSystemLoader;
  return previous;
}

HRESULT InitDpiAwareness() {
  HMODULE shcore = g_loader->load(L"SHCore.DLL");
  if (shcore) {
    auto setAwareness = Find<SetProcessDpiAwarenessFunction>(shcore, "SetProcessDpiAwareness");
    if (!setAwareness) {
      HRESULT hr = HResultFromLastError();
      g_loader->free(shcore);
      return hr;
    }
    HRESULT hr = setAwareness(kSystemDpiAware);
    g_loader->free(shcore);
    // Any answer other than S_OK, even another success code, falls through to USER32, where a
    // missing entry is not an error.
    if (hr == S_OK) return S_OK;
  }
  HMODULE user32 = g_loader->load(L"USER32.DLL");
  if (!user32) return HResultFromLastError();
  HRESULT hr = S_OK;
  auto setAware = Find<SetProcessDPIAwareFunction>(user32, "SetProcessDPIAware");
  if (setAware && !setAware()) hr = HResultFromLastError();
  g_loader->free(user32);
  return hr;
}
