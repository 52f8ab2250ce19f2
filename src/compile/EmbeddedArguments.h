#pragma once
#include <windows.h>
#include "MemoryStream.h"

// Appends the text a compiled program receives as its arguments, UTF-16LE without terminator:
// the source path in double quotes, then each argument that CommandLineToArgvW finds in
// `arguments` (null or empty for none) after one space, in double quotes when it holds a space
// or a tab. Nothing else is escaped: the engine splits the text back the same way.
HRESULT BuildEmbeddedArguments(const wchar_t* sourcePath, const wchar_t* arguments, CMemoryStream* text);
