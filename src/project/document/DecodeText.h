#pragma once
#include <windows.h>

// Turns file contents into NUL-terminated UTF-16 text by their byte-order mark: UTF-16 LE or BE,
// UTF-8, else the ANSI code page. Without a mark, text that is well-formed UTF-8 is read as UTF-8
// (pure ASCII reads the same either way); everything else as ANSI. The mark is never part of the
// text. *text comes from malloc.
HRESULT DecodeText(const BYTE* bytes, UINT32 count, wchar_t** text, UINT32* length);

// The largest file read whole: the decoders take a signed 32-bit byte count.
constexpr DWORD kMaxWholeFileBytes = 0x7FFFFFFF;

// Reads the file at `path` whole and decodes it. A file too large to hold fails with
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) instead of being read in part.
HRESULT ReadTextFile(const wchar_t* path, wchar_t** text, UINT32* length);
