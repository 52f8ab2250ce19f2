/*
 * Draws a filter's rows in a pop-up that never takes the focus. ShowAt sizes the list, places it
 * at the caret and shows it. Refresh resets the scroll bar and repaints after the rows or the
 * selection change. Both first scroll just far enough to show the selected row. Mouse clicks
 * change the selection, and the wheel and scroll bar change only the top row. A double click hands
 * the choice to the owner. The filter is read on every paint, so it must outlive the window.
 */
#include "CompletionList.h"
#include <windowsx.h>
#include "CompletionColours.h"
#include "DisplayMetrics.h"

const wchar_t kCompletionListClassName[] = L"VantraCompletionListCls";

namespace {
constexpr int kWidth = 300;    // at 96 DPI
constexpr int kPadding = 4;    // left of the name and right of the kind, at 96 DPI
}  // namespace

CCompletionList::~CCompletionList() {
  if (m_font) DeleteObject(m_font);
}

HRESULT CCompletionList::Register(HINSTANCE instance) {
  HRESULT hr = RegisterWindowClass(instance, kCompletionListClassName, CS_DBLCLKS | CS_SAVEBITS, nullptr, IDC_ARROW,
                                   nullptr, nullptr);
  // A class that is already registered counts as success, so Register can run more than once.
  return hr == HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS) ? S_OK : hr;
}

HRESULT CCompletionList::Create(HWND owner) {
  if (m_window) return E_UNEXPECTED;
  m_font = CreateCompletionFont(false);
  // The row height comes from the font, measured on a screen DC before the window exists. A
  // 16-pixel font at a scale of 1.0 gives 20-pixel rows.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  m_rowHeight = metrics.tmHeight + static_cast<int>(4 * g_scaleY);
  // The window is created tiny and hidden under the editor's top-level window; ShowAt gives it its
  // real size and position.
  return CBaseWindow::Create(CompletionPopupExStyle(), WS_POPUP | WS_BORDER | WS_VSCROLL, kCompletionListClassName,
                             nullptr, 0, 0, 10, 10, GetAncestor(owner, GA_ROOT), SW_HIDE);
}

void CCompletionList::ShowAt(POINT screen, int lineTop, bool dark) {
  m_dark = dark;
  // Each showing starts scrolled to the top, then moves only as far as the selection needs.
  m_top = 0;
  KeepSelectionInView();
  // The height fits at most kVisibleRows rows. With 3 matches and 20-pixel rows, the client area
  // is 60 pixels high, plus the border and scroll bar frame.
  const int rows = m_filter->Count() < kVisibleRows ? m_filter->Count() : kVisibleRows;
  RECT frame = {0, 0, static_cast<int>(kWidth * g_scaleX), rows * m_rowHeight};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER | WS_VSCROLL, FALSE, CompletionPopupExStyle());
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST), &monitor);
  // The list flips above the caret's line only when it would cross the work area's bottom and
  // there is room above. Otherwise it stays below the caret.
  if (screen.y + height > monitor.rcWork.bottom && lineTop - height >= monitor.rcWork.top) screen.y = lineTop - height;
  if (screen.x + width > monitor.rcWork.right) screen.x = monitor.rcWork.right - width;
  SetWindowPos(m_window, HWND_TOPMOST, screen.x, screen.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Refresh();
}

void CCompletionList::Refresh() {
  KeepSelectionInView();
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof(scroll);
  scroll.fMask = SIF_ALL;  // a list that fits shows no bar
  // nMin stays 0, so the range covers rows 0 to Count-1 with one page of kVisibleRows.
  scroll.nMax = m_filter->Count() - 1;
  scroll.nPage = kVisibleRows;
  scroll.nPos = m_top;
  SetScrollInfo(m_window, SB_VERT, &scroll, TRUE);
  InvalidateRect(m_window, nullptr, FALSE);
}

// Scrolls by the least amount needed. With 25 rows, top 0 and row 14 selected, m_top becomes
// 14-10+1 = 5. It is then clamped to last = 15, and to 0 when all rows fit.
void CCompletionList::KeepSelectionInView() {
  const int selected = m_filter->Selected();
  if (selected < m_top) m_top = selected;
  if (selected >= m_top + kVisibleRows) m_top = selected - kVisibleRows + 1;
  const int last = m_filter->Count() - kVisibleRows;
  if (m_top > last) m_top = last;
  if (m_top < 0) m_top = 0;
}

int CCompletionList::RowAt(LPARAM lParam) const {
  // The divisor is guarded against a zero row height. A point below the last row gives -1.
  const int row = m_top + GET_Y_LPARAM(lParam) / (m_rowHeight > 0 ? m_rowHeight : 1);
  return row < m_filter->Count() ? row : -1;
}

void CCompletionList::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_window, &paint);
  RECT client;
  GetClientRect(m_window, &client);
  // Drawn off screen first: the list repaints on every key typed.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HGDIOBJ oldFont = SelectObject(memory, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  const CompletionColours colours = CompletionColoursFor(m_dark);
  SetBkMode(memory, TRANSPARENT);
  const int padding = static_cast<int>(kPadding * g_scaleX);
  // The whole client area is painted in row strips, with rows past the last one filled with
  // background only, which is why WM_ERASEBKGND can skip erasing.
  for (int y = 0, row = m_top; y < client.bottom; y += m_rowHeight, ++row) {
    RECT line = {0, y, client.right, y + m_rowHeight};
    const bool selected = row == m_filter->Selected() && row < m_filter->Count();
    SetBkColor(memory, selected ? colours.selectedBackground : colours.background);
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
    if (row >= m_filter->Count()) continue;
    RECT text = {padding, y, client.right - padding, y + m_rowHeight};
    SetTextColor(memory, selected ? colours.selectedText : colours.dimText);
    // The kind is drawn right-aligned first. The name is then drawn left-aligned in the same
    // rectangle and cut with an ellipsis.
    DrawTextW(memory, m_filter->Kind(row), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(memory, selected ? colours.selectedText : colours.text);
    DrawTextW(memory, m_filter->Name(row), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // The finished rows are copied to the screen in one step.
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(m_window, &paint);
}

BOOL CCompletionList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      // A click must leave the focus, and so every key typed next, with the editor.
      *result = MA_NOACTIVATE;
      return TRUE;
    case WM_ERASEBKGND:
      *result = 1;
      return TRUE;
    case WM_PAINT:
      Paint();
      *result = 0;
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int row = RowAt(lParam);
      // A click below the rows is left to the default handling.
      if (row < 0) break;
      m_filter->Select(row);
      Refresh();
      if (message == WM_LBUTTONDBLCLK && m_owner) m_owner->OnListRowChosen();
      *result = 0;
      return TRUE;
    }
    case WM_MOUSEWHEEL:
    case WM_VSCROLL: {
      int top = m_top;
      // One wheel notch (120) scrolls three rows. The selection does not move, so the next Refresh
      // brings it back into view.
      if (message == WM_MOUSEWHEEL) top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      else if (LOWORD(wParam) == SB_LINEUP) --top;
      else if (LOWORD(wParam) == SB_LINEDOWN) ++top;
      else if (LOWORD(wParam) == SB_PAGEUP) top -= kVisibleRows;
      else if (LOWORD(wParam) == SB_PAGEDOWN) top += kVisibleRows;
      else if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION) top = HIWORD(wParam);
      const int last = m_filter->Count() - kVisibleRows;
      // The top row is clamped to 0 through Count-kVisibleRows, or to 0 when every row fits.
      m_top = top > last ? (last > 0 ? last : 0) : (top < 0 ? 0 : top);
      SCROLLINFO scroll{};
      scroll.cbSize = sizeof(scroll);
      scroll.fMask = SIF_POS;
      scroll.nPos = m_top;
      SetScrollInfo(m_window, SB_VERT, &scroll, TRUE);
      InvalidateRect(m_window, nullptr, FALSE);
      *result = 0;
      return TRUE;
    }
  }
  return FALSE;
}
