/*
 * Registers the test window class, with CBaseWindow::StartWindowProc as its window procedure, the
 * first time the registration succeeds.
 */
#include "TestWindow.h"

const wchar_t kTestWindowClass[] = L"FrameworkTestCls";

void EnsureTestWindowClass() {
  // The flag is set only when the registration succeeds, so a failed attempt is tried again on the
  // next call.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &CBaseWindow::StartWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kTestWindowClass;
  registered = RegisterClassExW(&wc) != 0;
}
