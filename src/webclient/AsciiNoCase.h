#pragma once
#include <windows.h>

// Header names, schemes and media types are ASCII and compared without case; a locale's case
// rules (the dotless i) must not decide what a server's header means.
inline wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// True when `text` starts with `prefix`.
inline bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (LowerAscii(*text) != LowerAscii(*prefix)) return false;
  }
  return true;
}
