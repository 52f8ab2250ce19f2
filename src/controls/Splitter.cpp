#include "Splitter.h"
#include "DisplayMetrics.h"
#include "HResult.h"

const wchar_t kSplitterClassName[] = L"SplitterCls";

namespace {

int SignedX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }

}  // namespace

HRESULT CSplitter::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, kSplitterClassName, CS_HREDRAW | CS_VREDRAW, nullptr, IDC_SIZEWE, nullptr, nullptr);
}

CSplitter::~CSplitter() {
  if (m_patternBrush) DeleteObject(m_patternBrush);
}

HRESULT CSplitter::Create(HWND parent, HWND pane) {
  // Checked before anything is made, so that a second call leaks no brush.
  if (m_window) return E_UNEXPECTED;
  HBITMAP bitmap = LoadBitmapW(m_instance, MAKEINTRESOURCEW(kSplitterBitmapId));
  if (!bitmap) return HResultFromLastError();
  BITMAP description = {};
  if (!GetObjectW(bitmap, sizeof(description), &description)) {
    HRESULT hr = HResultFromLastError();
    DeleteObject(bitmap);
    return hr;
  }
  m_width = static_cast<int>(static_cast<float>(description.bmWidth) * g_scaleX);
  HBRUSH brush = CreatePatternBrush(bitmap);
  if (!brush) {
    HRESULT hr = HResultFromLastError();
    DeleteObject(bitmap);
    return hr;
  }
  if (m_patternBrush) DeleteObject(m_patternBrush);
  m_patternBrush = brush;
  m_pane = pane;
  HRESULT hr = CBaseWindow::Create(0, WS_CHILD | WS_VISIBLE, kSplitterClassName, nullptr, 0, 0, m_width, 10, parent,
                                   SW_SHOW);
  DeleteObject(bitmap);
  return hr;
}

HRESULT CSplitter::QueryOtherInterface(REFIID iid, void** object) { return QueryWindowInterface(iid, object); }

HINSTANCE CSplitter::GetInstance() { return m_instance; }

void CSplitter::OnFinalDestroy(HWND) {
  if (m_patternBrush) DeleteObject(m_patternBrush);
  m_patternBrush = nullptr;
}

BOOL CSplitter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(m_window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, m_patternBrush);
      break;
    }
    case WM_LBUTTONDOWN:
      m_dragStart = SignedX(lParam);
      SetCapture(m_window);
      m_dragging = TRUE;
      break;
    case WM_MOUSEMOVE:
      if (!m_dragging) break;
      // A release that never reached the bar (the capture went elsewhere and came back, or the
      // button came up outside any window of ours) ends the drag instead of moving the pane.
      if (!(wParam & MK_LBUTTON)) {
        EndDrag();
        break;
      }
      DragTo(SignedX(lParam));
      break;
    case WM_LBUTTONUP:
      if (m_dragging) EndDrag();
      break;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a message box, Alt+Tab, a menu): the drag is over.
      if (reinterpret_cast<HWND>(lParam) != m_window) m_dragging = FALSE;
      break;
  }
  // Default processing follows every message.
  return FALSE;
}

void CSplitter::EndDrag() {
  m_dragging = FALSE;
  if (GetCapture() == m_window) ReleaseCapture();
}

void CSplitter::DragTo(int x) {
  // The drag start stays put: the bar moves with the pane's edge, so the next cursor position is
  // measured against the bar's new place.
  int delta = x - m_dragStart;
  HWND parent = GetParent(m_window);
  RECT pane;
  if (!GetWindowRect(m_pane, &pane)) return;
  pane.right += delta;
  POINT corners[2] = {{pane.left, pane.top}, {pane.right, pane.bottom}};
  ScreenToClient(parent, &corners[0]);
  ScreenToClient(parent, &corners[1]);
  MoveWindow(m_pane, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
  RECT client;
  GetClientRect(parent, &client);
  SendMessageW(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}
