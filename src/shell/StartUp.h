#pragma once
#include <windows.h>
#include "VantraStudio.h"

// The frame window's first size in pixels: 600 x 460 at 96 DPI, both scaled by the horizontal
// factor, as the window always has been.
SIZE InitialFrameSize();

// Start-up up to a created main frame. On failure *frame may still hold the frame object, which
// the caller releases; ShutDown runs in every case.
HRESULT StartUp(HINSTANCE instance, const wchar_t* commandLine, int showCommand, CVantraStudio** frame);

// The message loop with the frame's accelerators, until WM_QUIT.
void RunMessageLoop(CVantraStudio* frame);

// Unregisters the window classes (those never registered are skipped silently) and ends OLE.
void ShutDown(HINSTANCE instance);
