#pragma once
#include <windows.h>

// An icon of size × size pixels from an image stored as PNG. Needs GDI+ started (the frame does
// that for the program).
HRESULT CreateIconFromPng(const BYTE* png, UINT32 bytes, int size, HICON* icon);
