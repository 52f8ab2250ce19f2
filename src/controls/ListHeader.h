#pragma once
#include <windows.h>

// A report list's column header drawn in the list's own colours when they are dark. The system
// draws the header in its light face whatever colours the list has, which in the dark theme
// leaves a bright bar over a dark list. A light list keeps the system's header.
HRESULT FollowListColours(HWND list);

// Draws the header of a dark list into the device context, as its paint would.
void PaintListHeader(HWND header, HDC dc);
