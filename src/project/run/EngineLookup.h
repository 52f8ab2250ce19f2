#pragma once
#include <windows.h>
#include "KorrelCore.h"

// The engines' registration under HKEY_CLASSES_ROOT, which their installer writes.
extern const wchar_t kEngineCommandKey[];  // "VantraScript\shell\open\command"
extern const wchar_t kWebEngineClassKey[];  // "VantraScript\CLSID"

// The path of the console engine (or, `windowed`, of WVRX.exe beside it) from the registered
// command line: the quoted first part, or the text before the first space.
HRESULT FindEngineForTarget(bool windowed, RStr* enginePath);
// S_OK when `enginePath` names a program that can be started: an existing file at a path with a
// folder, or a bare name found where a program is searched for. 0x80070002 otherwise (an empty
// path included), since starting it would show nothing to the user.
HRESULT CheckEngineFile(RStr enginePath);
// S_OK when `folder` is an existing folder; 0x80070003 when it is missing or is a file.
HRESULT CheckStartFolder(const wchar_t* folder);
// The path of the registered in-process engine DLL of the web server.
HRESULT FindWebEngine(RStr* dllPath);
