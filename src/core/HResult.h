#pragma once
#include <windows.h>

// The last Windows error as an HRESULT; 0x8007054F when the last error is 0, so that a failed
// system call never reads as success.
HRESULT HResultFromLastError();
