#pragma once
#include <windows.h>
#include "VantraStudio.h"

// The frame window's first place when no stored placement applies: two thirds of the work
// area's width and height, centred in it, but never smaller than 600 x 460 at 96 DPI (both
// scaled by the horizontal factor) unless the work area itself is smaller.
RECT InitialFrameRect(const RECT& workArea);

// Start-up up to a created main frame. On failure *frame may still hold the frame object, which
// the caller releases; ShutDown runs in every case.
HRESULT StartUp(HINSTANCE instance, const wchar_t* commandLine, int showCommand, CVantraStudio** frame);

// The message loop with the frame's accelerators, until WM_QUIT.
void RunMessageLoop(CVantraStudio* frame);

// Unregisters the window classes (those never registered are skipped silently) and ends OLE.
void ShutDown(HINSTANCE instance);
