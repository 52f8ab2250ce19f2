#pragma once
#include <windows.h>

// The root key named by "HKEY_LOCAL_MACHINE"/"HKLM", "HKEY_CURRENT_USER"/"HKCU",
// "HKEY_CLASSES_ROOT"/"HKCR" or "HKEY_USERS" (ASCII letters in any case); 0x80070490 otherwise.
HRESULT GetRootKey(const wchar_t* name, HKEY* root);

// TRUE when the path starts with a root name: *subKey then points just after the root name and
// its backslash (or at the terminator) and *root holds the root key. On FALSE both outputs keep
// what the caller preset.
BOOL ParseKeyPath(const wchar_t* path, const wchar_t** subKey, HKEY* root);

// Opens the key (a path under HKEY_CURRENT_USER unless it names a root), creating it when it
// cannot be opened for any reason other than access denied. A bare root name gives the root key.
HRESULT OpenOrCreateKey(const wchar_t* path, REGSAM access, HKEY* key);
