#pragma once
#include <windows.h>

// The per-user choice to accept servers whose certificate comes from an unknown certificate
// authority (a test server with a self-made certificate): REG_DWORD "AllowUnknownCA" under
// "Software\Korrel\VantraStudio", 1 for on. Anything else, or no value, is off.
extern const wchar_t kAllowUnknownCaValue[];

// Off (FALSE) when the value is missing or unreadable; the result is S_OK either way unless
// the argument is null.
HRESULT LoadAllowUnknownCa(BOOL* allow);
HRESULT SaveAllowUnknownCa(BOOL allow);

// The WinHTTP security flags that the setting asks for: 0 (full certificate checks) or
// SECURITY_FLAG_IGNORE_UNKNOWN_CA.
DWORD SecurityFlagsFor(BOOL allowUnknownCa);
