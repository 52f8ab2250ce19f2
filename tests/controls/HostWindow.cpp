/*
 * A top-level window for the controls tests that records up to 16 WM_NOTIFY codes from its
 * children and, on WM_SIZE, moves the splitter to the pane's right edge once both handles are set.
 * Make registers the window class once and creates a hidden overlapped window with the requested
 * client size.
 */
#include "HostWindow.h"
#include "BottomPane.h"

namespace {
const wchar_t kHostClass[] = L"ControlsTestHostCls";
}

BOOL CHostWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
  // Notifications past the sixteenth are dropped so the fixed array never overflows. Each entry
  // starts with tab and row at -1 and data at 0.
  if (message == WM_NOTIFY && notifiedCount < 16) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    NOTIFIED& entry = notified[notifiedCount++];
    entry = {header->code, -1, -1, 0};
    // Only these two codes carry tab, row and data, so only they are read as the larger struct.
    if (header->code == PANE_NOTIFY_ACTIVATE || header->code == PANE_NOTIFY_LAYOUT) {
      const PANE_ACTIVATE_NOTIFY* pane = reinterpret_cast<const PANE_ACTIVATE_NOTIFY*>(header);
      entry = {header->code, pane->tab, pane->row, pane->data};
    }
  }
  if (message == WM_SIZE && pane && splitter) {
    ++layouts;
    lastSizeType = wParam;
    lastSizeParam = lParam;
    RECT rect;
    GetWindowRect(pane, &rect);
    // GetWindowRect gives screen coordinates. Mapping both corners into the host's client area
    // makes rect.right the pane's right edge inside the host.
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
    // The bar spans the full client height, which is the high word of the WM_SIZE parameter.
    MoveWindow(splitter, rect.right, 0, splitterWidth, HIWORD(lParam), TRUE);
  }
  return FALSE;
}

HRESULT CHostWindow::Make(int clientWidth, int clientHeight, CHostWindow** host) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CBaseWindow::StartWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kHostClass;
    // If registration fails, the flag stays false and the next Make tries again.
    registered = RegisterClassExW(&wc) != 0;
  }
  RECT rect = {0, 0, clientWidth, clientHeight};
  // Grows the client rectangle to the outer size the overlapped style needs, so the client area
  // comes out at clientWidth by clientHeight.
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  CHostWindow* window = new CHostWindow();
  HRESULT hr = window->Create(0, WS_OVERLAPPEDWINDOW, kHostClass, L"Controls test", 40, 40, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, SW_HIDE);
  // On failure the object is released and *host is left untouched.
  if (FAILED(hr)) {
    window->Release();
    return hr;
  }
  *host = window;
  return S_OK;
}
