#pragma once
#include <windows.h>
#include "MemoryStream.h"

// Appends the text a compiled program receives as its arguments, UTF-16LE without terminator:
// the source path in double quotes, then each argument that the ordinary command-line rules find
// in `arguments` (null or empty for none) after one space, written so that the same rules split
// the text back into exactly those arguments (empty ones included).
HRESULT BuildEmbeddedArguments(const wchar_t* sourcePath, const wchar_t* arguments, CMemoryStream* text);
