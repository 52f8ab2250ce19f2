#pragma once
// KorrelCore.dll: immutable reference-counted wide strings (RStr), formatting, comparison and
// conversions. The program binds every operation by ordinal (see KorrelCore.def).
#include <windows.h>
#include <objidl.h>
#include <cstdarg>
#include <cstdint>

#ifdef KORRELCORE_BUILD
#define KCAPI extern "C"  // exported by ordinal through KorrelCore.def only
#else
#define KCAPI extern "C" __declspec(dllimport)
#endif

// A handle to an immutable, NUL-terminated UTF-16 string; (handle & ~3) points at the characters.
// Bit 0 set: the string is counted, its 32-bit reference count lying 8 bytes before the
// characters and its length in characters 4 bytes before them. A handle with bit 0 clear (a
// literal the caller owns) is copied as is. A null handle means no string.
typedef uintptr_t RStr;

inline const wchar_t* RStrChars(RStr s) { return reinterpret_cast<const wchar_t*>(s & ~static_cast<uintptr_t>(3)); }

// Takes another reference inline; every reference is given back with RStrRelease.
inline void RStrAddRef(RStr s) {
  if (s & 1) InterlockedIncrement(reinterpret_cast<volatile LONG*>((s & ~static_cast<uintptr_t>(3)) - 8));
}

// Ordinal 5: number of characters (0 for a null handle).
KCAPI unsigned int RStrLength(RStr s);
// Ordinal 6: gives back one reference; null allowed.
KCAPI void RStrRelease(RStr s);
// Ordinal 8: a counted string of `length` characters whose buffer (length + 1 characters) the
// caller fills; the terminator is already in place at `length`.
KCAPI HRESULT RStrNewBuffer(unsigned int length, RStr* out, wchar_t** chars);
// Ordinal 10: copies `length` characters (the source need not end there).
KCAPI HRESULT RStrCreate(unsigned int length, const wchar_t* chars, RStr* out);
// Ordinal 16: formats into a new string. Directives: %ls and %s (wide string), %r (RStr),
// %c, %d, %i, %u, %x, %X with flags '-' and '0', a width and a precision (%.8X), the size
// prefixes l, ll, I64 and z, and %%.
KCAPI HRESULT RStrFormat(RStr* out, const wchar_t* format, ...);
// Ordinal 51: formats into a fixed buffer of `capacity` characters, the terminator included.
// Never writes past the capacity: text that does not fit fails with 0x8007007A
// (STRSAFE_E_INSUFFICIENT_BUFFER) and leaves an empty string. `reserved` must be 0.
KCAPI HRESULT KcFormatToBufferV(wchar_t* buffer, size_t capacity, int reserved, const wchar_t* format, va_list args);
// Ordinals 24 and 25: three-way comparisons, written through `order` (negative, 0, positive).
// The case rule is the one Windows applies to file names: an ordinal comparison after mapping
// both strings to upper case with the system's case table (CompareStringOrdinal with
// ignore-case), so "Main.vantra" and "MAIN.VANTRA" are the same file and the project's file
// table and tab list order names the way the file system tells them apart. A null handle or
// literal sorts before every string.
KCAPI HRESULT RStrCompareLiteral(RStr s, const wchar_t* literal, int* order);
KCAPI HRESULT RStrCompare(RStr a, RStr b, int* order);
// Ordinal 29: copies the string and its terminator into `buffer`; 0x8007007A when it does not fit.
KCAPI HRESULT RStrCopyOut(RStr s, unsigned int capacity, wchar_t* buffer, unsigned int* length);
// Ordinal 36: decodes `count` bytes of code page 0 (ANSI) or 65001 (UTF-8) into a new string.
KCAPI HRESULT RStrFromCodePage(unsigned int codePage, unsigned int count, const char* bytes, RStr* out);
// Ordinal 35: encodes wide text into an 8-bit handle in the ANSI code page. The handle has the
// RStr layout with 8-bit characters: RStrLength gives its length in bytes, RStrRelease frees it.
KCAPI HRESULT RStrToAnsi(unsigned int length, const wchar_t* chars, RStr* out);
inline const char* RStrAnsiChars(RStr s) { return reinterpret_cast<const char*>(s & ~static_cast<uintptr_t>(3)); }
// Ordinal 61: writes `count` bytes as 8-bit text (standard Base64, characters A-Z a-z 0-9 + / =,
// which every ANSI code page maps to the same wide characters and back) to `stream`;
// `written` receives the number of characters written.
KCAPI HRESULT KcEncodeBytes(const void* bytes, unsigned int count, ISequentialStream* stream, unsigned int* written);
// Ordinal 66: reads back exactly what ordinal 61 wrote and appends the bytes to `stream`;
// `decoded` receives the number of bytes. Text that is not such an encoding fails with
// E_INVALIDARG (0x80070057) and writes nothing.
KCAPI HRESULT KcDecodeBytes(const char* text, unsigned int length, ISequentialStream* stream, unsigned int* decoded);
// Ordinal 62: renders arbitrary bytes as readable UTF-8 text, 16 bytes a line:
// offset, hexadecimal bytes and the printable ASCII characters ('.' for the others), lines
// ending in CR LF; `length` receives the number of bytes of text written.
KCAPI HRESULT KcRenderBody(const void* bytes, unsigned int count, ISequentialStream* stream, unsigned int* length);
