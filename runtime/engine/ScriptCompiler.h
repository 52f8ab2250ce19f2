#pragma once
// Compiles a script through VantraParser.dll (ordinal 1), loaded from the engine's own folder.
#include <windows.h>

#include <string>
#include <vector>

namespace vantra {

// On failure *errors holds one "file(line): message" line per error (or why the compiler
// could not be used) and the result is the failure. debugNames adds the names of locals.
HRESULT CompileScript(const std::wstring& path, std::vector<uint8_t>* bytes, std::wstring* errors,
                      bool debugNames = false);

}  // namespace vantra
