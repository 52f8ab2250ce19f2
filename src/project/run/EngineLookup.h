#pragma once
#include <windows.h>
#include "KorrelCore.h"

// The engines' registration under HKEY_CLASSES_ROOT, which their installer writes.
extern const wchar_t kEngineCommandKey[];  // "VantraScript\shell\open\command"
extern const wchar_t kWebEngineClassKey[];  // "VantraScript\CLSID"

// The path of the console engine (or, `windowed`, of WVRX.exe beside it) from the registered
// command line: the quoted first part, or the text before the first space.
HRESULT FindEngineForTarget(bool windowed, RStr* enginePath);
// The path of the registered in-process engine DLL of the web server.
HRESULT FindWebEngine(RStr* dllPath);
