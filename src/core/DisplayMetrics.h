#pragma once
#include <windows.h>

// The screen's DPI and DPI / 96, read once at start-up before any window exists. Pixel sizes
// derived from the scales are float products truncated to integers.
extern int g_dpiX;
extern int g_dpiY;
extern float g_scaleX;
extern float g_scaleY;

// Reads the metrics from the desktop window's device context; FALSE when there is none.
BOOL InitDpiScale();
