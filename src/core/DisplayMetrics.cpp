#include "DisplayMetrics.h"

// 96 DPI until start-up has read the screen, so that nothing divides by zero before then.
int g_dpiX = 96;
int g_dpiY = 96;
float g_scaleX = 1.0f;
float g_scaleY = 1.0f;

BOOL InitDpiScale() {
  HDC dc = GetDC(GetDesktopWindow());
  if (!dc) return FALSE;
  g_dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  g_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  g_scaleX = static_cast<float>(g_dpiX) / 96.0f;
  g_scaleY = static_cast<float>(g_dpiY) / 96.0f;
  ReleaseDC(GetDesktopWindow(), dc);
  return TRUE;
}
