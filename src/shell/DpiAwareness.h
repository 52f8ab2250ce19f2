#pragma once
#include <windows.h>

// Makes the process system-DPI aware: through SHCore.DLL where it exists, else USER32's older
// call; a system with neither leaves the process unaware and succeeds. SHCore.DLL without its
// "SetProcessDpiAwareness" entry ends start-up with the look-up's error.
HRESULT InitDpiAwareness();

// How InitDpiAwareness reaches the two libraries: LoadLibraryW, GetProcAddress and FreeLibrary
// unless a test puts its own in, to play a system where a library or an entry is missing.
struct DpiLibraryLoader {
  HMODULE(WINAPI* load)(LPCWSTR name);
  FARPROC(WINAPI* find)(HMODULE module, LPCSTR name);
  BOOL(WINAPI* free)(HMODULE module);
};
// Null puts the system's functions back. Returns the loader used until now.
const DpiLibraryLoader* SetDpiLibraryLoader(const DpiLibraryLoader* loader);
