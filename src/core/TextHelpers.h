#pragma once
#include <windows.h>

// Formats into a fixed buffer of `capacity` characters (terminator included) through the core
// library; text that does not fit fails with 0x8007007A rather than being cut. `reserved` is 0.
HRESULT FormatToBuffer(wchar_t* buffer, size_t capacity, int reserved, const wchar_t* format, ...);

// Writes `value` in decimal into a buffer of 16 characters.
HRESULT FormatDecimal(unsigned int value, wchar_t* buffer);

// Compares after mapping ASCII a-z to A-Z only (no other folding); returns -1, 0 or 1.
int CompareTextNoCase(const wchar_t* a, const wchar_t* b);
