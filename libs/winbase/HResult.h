#pragma once
#include <windows.h>

// A fixed buffer too small for a value, which fails rather than being cut
// (HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)).
constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0x8007007A);

// A looked-up name, key or item that does not exist (HRESULT_FROM_WIN32(ERROR_NOT_FOUND)).
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);

// The last Windows error as an HRESULT; 0x8007054F when the last error is 0, so that a failed
// system call never reads as success.
HRESULT HResultFromLastError();
