#pragma once
#include <windows.h>

// The code page of a Content-Type's "charset" parameter (name and value in any case, the value
// quoted or not): 1200 and 1201 stand for UTF-16 little- and big-endian. A type without the
// parameter, or with one this table does not know, is read as UTF-8, which most services send.
UINT CharsetCodePage(const wchar_t* mediaType);

constexpr UINT kCodePageUtf16Le = 1200;
constexpr UINT kCodePageUtf16Be = 1201;
