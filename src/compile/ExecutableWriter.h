#pragma once
#include <windows.h>
#include "MemoryStream.h"

// What a compiled program is made of. The streams' bytes from their read positions to their ends
// are written; an empty icon stream means the program has no icon of its own.
struct EXECUTABLE_CONTENTS {
  const wchar_t* templatePath;
  const wchar_t* outputPath;  // a full path
  CMemoryStream* byteCode;    // resource "VXB" 101
  CMemoryStream* arguments;   // resource "ARGS" 102, UTF-16LE
  CMemoryStream* icon;        // a .ico file: RT_ICON images and RT_GROUP_ICON 103
};

constexpr WORD kByteCodeResource = 101;
constexpr WORD kArgumentsResource = 102;
constexpr WORD kIconGroupResource = 103;

// Makes the program: copies the template to a temporary file beside the output, writes the
// resources into the copy (keeping the template's own) and only when every step succeeded moves
// it over the output path. On failure the temporary file is deleted and a file that was already
// at the output path stays as it was. Empty byte code or argument text: E_UNEXPECTED.
HRESULT WriteExecutable(const EXECUTABLE_CONTENTS& contents);

// The number of RT_ICON resources in the executable (0 when it has none).
HRESULT CountIconResources(const wchar_t* path, unsigned int* count);
