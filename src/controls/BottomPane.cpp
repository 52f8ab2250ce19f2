/*
 * A child window that draws a strip of tab captions along its top, above one report list-view per
 * tab. It shows only the active list and reports user actions to its parent through WM_NOTIFY.
 * AddTab creates a list and records it in m_tabs, AddRow and AppendLine fill the lists, and Layout
 * places every list below the grip and the captions, showing the active one and hiding the rest.
 * Paint draws the strip and records each caption's rectangle, which WM_LBUTTONDOWN later
 * hit-tests. Dragging the top kGrip pixels changes m_height and asks the parent to lay out again.
 * Create must come first, because the other methods do nothing or fail without the window.
 */
#include "BottomPane.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cwchar>

#include "HResult.h"
#include "ListHeader.h"

const wchar_t kBottomPaneClassName[] = L"BottomPaneCls";

namespace {

// The strip along the top edge that drags the pane's height.
const int kGrip = 5;

// paper backs the lists, strip fills the caption row, edge is the one-pixel line along the top,
// and activeCaption backs the front tab's caption.
struct PANE_COLOURS {
  COLORREF paper;
  COLORREF text;
  COLORREF strip;
  COLORREF activeCaption;
  COLORREF edge;
};

// In both themes activeCaption equals paper, so the front caption looks joined to its list.
PANE_COLOURS ColoursFor(bool dark) {
  if (dark) return {RGB(31, 31, 34), RGB(218, 218, 218), RGB(45, 45, 48), RGB(31, 31, 34), RGB(70, 70, 76)};
  return {RGB(255, 255, 255), RGB(24, 24, 24), RGB(236, 236, 236), RGB(255, 255, 255), RGB(200, 200, 200)};
}

}  // namespace

HRESULT CBottomPane::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, kBottomPaneClassName, CS_HREDRAW | CS_VREDRAW, nullptr, IDC_ARROW, nullptr,
                             nullptr);
}

HRESULT CBottomPane::Create(HWND parent, UINT id, bool dark) {
  // A second Create is refused rather than replacing the window.
  if (m_window) return E_UNEXPECTED;
  // Registers the list-view class before any AddTab creates a list.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  m_dark = dark;
  // A stock font, so the pane never deletes it.
  m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HRESULT hr = CBaseWindow::Create(0, WS_CHILD | WS_CLIPCHILDREN, kBottomPaneClassName, nullptr, 0, 0, 10, 10, parent,
                                   SW_HIDE);
  if (FAILED(hr)) return hr;
  // Sets the control ID that NotifyParent reads back through GetDlgCtrlID for idFrom.
  SetWindowLongPtrW(m_window, GWLP_ID, static_cast<LONG_PTR>(id));
  // Needs the window to exist, since CaptionHeight measures through its DC: a 13-pixel font gives
  // (13 + 8) × 7 = 147.
  m_height = CaptionHeight() * 7;
  return S_OK;
}

HRESULT CBottomPane::QueryOtherInterface(REFIID iid, void** object) { return QueryWindowInterface(iid, object); }

void CBottomPane::OnFinalDestroy(HWND) {
  // The lists are child windows destroyed with the pane; clearing their handles makes List return
  // null, so later calls fail with E_INVALIDARG or do nothing.
  for (int i = 0; i < m_count; ++i) m_tabs[i].list = nullptr;
}

int CBottomPane::CaptionHeight() const {
  HDC dc = GetDC(m_window);
  TEXTMETRICW metrics = {};
  HGDIOBJ old = SelectObject(dc, m_font);
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(m_window, dc);
  // Font height plus 8 pixels of padding; 14 stands in when the metrics come back empty.
  return (metrics.tmHeight > 0 ? metrics.tmHeight : 14) + 8;
}

HRESULT CBottomPane::AddTab(const wchar_t* title, const PANE_COLUMN* columns, int count, int* tab) {
  if (!m_window) return E_UNEXPECTED;
  if (!title || !columns || count <= 0 || !tab) return E_INVALIDARG;
  // At most kMaxTabs (12) tabs; once all are used, AddTab fails with E_OUTOFMEMORY.
  if (m_count == kMaxTabs) return E_OUTOFMEMORY;
  // Each list gets the control ID 100 plus its tab index.
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                              WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_NOSORTHEADER,
                              0, 0, 10, 10, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + m_count)),
                              m_instance, nullptr);
  if (!list) return HResultFromLastError();
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  // Without it the header keeps the system's light face: a look, not a reason to fail the tab.
  FollowListColours(list);
  TEXTMETRICW metrics = {};
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, m_font);
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  for (int i = 0; i < count; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(columns[i].title);
    // A width in average characters: 20 characters at a 7-pixel average give 140 pixels.
    column.cx = columns[i].characters * (metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 7);
    ListView_InsertColumn(list, i, &column);
  }
  ApplyColours(list);
  TAB& added = m_tabs[m_count];
  // At most 31 characters are copied, and m_tabs starts zeroed, so a long title is cut off but
  // keeps its terminator.
  wcsncpy(added.title, title, ARRAYSIZE(added.title) - 1);
  added.list = list;
  *tab = m_count++;
  // The first tab added becomes the front tab.
  if (m_active < 0) m_active = *tab;
  // Places the new list and hides it unless it is the front tab.
  Layout();
  return S_OK;
}

// An out-of-range tab gives null, which each caller turns into E_INVALIDARG, an empty result or no
// action.
HWND CBottomPane::List(int tab) const { return tab >= 0 && tab < m_count ? m_tabs[tab].list : nullptr; }

HRESULT CBottomPane::AddRow(int tab, const wchar_t* const* cells, int count, LPARAM data) {
  HWND list = List(tab);
  if (!list || !cells || count <= 0) return E_INVALIDARG;
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Inserting at the current item count appends the row.
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<wchar_t*>(cells[0]);
  item.lParam = data;
  int row = ListView_InsertItem(list, &item);
  if (row < 0) return E_OUTOFMEMORY;
  for (int i = 1; i < count; ++i) ListView_SetItemText(list, row, i, const_cast<wchar_t*>(cells[i]));
  // The captions show row counts, so they are repainted.
  InvalidateCaptions();
  return S_OK;
}

HRESULT CBottomPane::AppendLine(int tab, const wchar_t* text, int keep) {
  HWND list = List(tab);
  if (!list || !text || keep <= 0) return E_INVALIDARG;
  int count = ListView_GetItemCount(list);
  // The end counts as in view when the top row index plus the rows per page reaches the count: top
  // 90 with 10 per page and 100 rows is following.
  bool following = count == 0 || ListView_GetTopIndex(list) + ListView_GetCountPerPage(list) >= count;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Deletes from the front until keep - 1 rows remain, so the added row makes at most keep: with
  // keep 500 and 500 rows, one row goes.
  for (; count >= keep; --count) ListView_DeleteItem(list, 0);
  HRESULT hr = AddRow(tab, &text, 1, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // After the loop, count is the index the new row took.
  if (SUCCEEDED(hr) && following) ListView_EnsureVisible(list, count, FALSE);
  InvalidateRect(list, nullptr, FALSE);
  return hr;
}

void CBottomPane::ClearRows(int tab) {
  HWND list = List(tab);
  if (list) ListView_DeleteAllItems(list);
  InvalidateCaptions();
}

HRESULT CBottomPane::SetEditable(int tab) {
  HWND list = List(tab);
  if (!list) return E_INVALIDARG;
  // The style is added to the existing list, so a tab can become editable after it is created.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_EDITLABELS);
  return S_OK;
}

HRESULT CBottomPane::BeginEdit(int tab, int row) {
  HWND list = List(tab);
  if (!list || row < 0 || row >= ListView_GetItemCount(list)) return E_INVALIDARG;
  SetFocus(list);
  return ListView_EditLabel(list, row) ? S_OK : E_FAIL;
}

HRESULT CBottomPane::SelectRow(int tab, int row) {
  HWND list = List(tab);
  // A row of -1 passes this check on purpose; the next call, with index -1, clears the selection
  // from every row.
  if (!list || row >= ListView_GetItemCount(list)) return E_INVALIDARG;
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row < 0) return S_OK;
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, row, FALSE);
  return S_OK;
}

int CBottomPane::SelectedRow(int tab) const {
  HWND list = List(tab);
  return list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
}

int CBottomPane::RowCount(int tab) const {
  HWND list = List(tab);
  return list ? ListView_GetItemCount(list) : 0;
}

HRESULT CBottomPane::RowData(int tab, int row, LPARAM* data) const {
  HWND list = List(tab);
  if (!list || !data || row < 0 || row >= ListView_GetItemCount(list)) return E_INVALIDARG;
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!ListView_GetItem(list, &item)) return E_FAIL;
  *data = item.lParam;
  return S_OK;
}

// Rows are checked against the list, but the column is only checked for being negative.
HRESULT CBottomPane::CellText(int tab, int row, int column, wchar_t* buffer, int capacity) const {
  HWND list = List(tab);
  if (!list || !buffer || capacity <= 0 || row < 0 || row >= ListView_GetItemCount(list) || column < 0)
    return E_INVALIDARG;
  // The buffer holds an empty string if the list writes nothing into it.
  buffer[0] = 0;
  ListView_GetItemText(list, row, column, buffer, capacity);
  return S_OK;
}

HRESULT CBottomPane::SelectTab(int tab) {
  if (!List(tab)) return E_INVALIDARG;
  m_active = tab;
  Layout();
  // The whole pane is repainted because the captions change their colours.
  InvalidateRect(m_window, nullptr, TRUE);
  return S_OK;
}

HRESULT CBottomPane::ActivateNext(int tab) {
  HWND list = List(tab);
  if (!list) return E_INVALIDARG;
  int count = ListView_GetItemCount(list);
  if (!count) return S_FALSE;
  int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  // With no selection, selected is -1 and next is 0; after the last row, next wraps to 0.
  int next = selected + 1 < count ? selected + 1 : 0;
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, next, FALSE);
  LPARAM data = 0;
  // If the row's data cannot be read, the parent is sent 0.
  RowData(tab, next, &data);
  NotifyParent(PANE_NOTIFY_ACTIVATE, tab, next, data);
  return S_OK;
}

void CBottomPane::SetDark(bool dark) {
  m_dark = dark;
  // Only the lists are recoloured here; Paint picks the strip's colours from m_dark.
  for (int i = 0; i < m_count; ++i) ApplyColours(m_tabs[i].list);
  if (m_window) InvalidateRect(m_window, nullptr, TRUE);
}

void CBottomPane::ApplyColours(HWND list) {
  PANE_COLOURS colours = ColoursFor(m_dark);
  ListView_SetBkColor(list, colours.paper);
  ListView_SetTextBkColor(list, colours.paper);
  ListView_SetTextColor(list, colours.text);
  InvalidateRect(list, nullptr, TRUE);
  InvalidateRect(ListView_GetHeader(list), nullptr, TRUE);
}

void CBottomPane::Reveal(int tab) {
  if (!m_window) return;
  // An unknown tab leaves the current front tab in place.
  if (List(tab)) m_active = tab;
  bool wasShown = IsShown();
  Layout();
  ShowWindow(m_window, SW_SHOWNA);
  InvalidateRect(m_window, nullptr, TRUE);
  // The parent is asked to lay out only when the pane appears, since a pane already shown keeps
  // its space.
  if (!wasShown) NotifyParent(PANE_NOTIFY_LAYOUT, m_active, -1, 0);
}

void CBottomPane::Conceal() {
  if (!IsShown()) return;
  ShowWindow(m_window, SW_HIDE);
  NotifyParent(PANE_NOTIFY_LAYOUT, m_active, -1, 0);
}

void CBottomPane::Layout() {
  if (!m_window) return;
  RECT client;
  GetClientRect(m_window, &client);
  int top = kGrip + CaptionHeight();
  for (int i = 0; i < m_count; ++i)
    SetWindowPos(m_tabs[i].list, nullptr, 0, top, client.right, client.bottom - top > 0 ? client.bottom - top : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | (i == m_active ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CBottomPane::InvalidateCaptions() {
  if (!m_window) return;
  // 32767 covers any client width without asking for the client rectangle.
  RECT strip = {0, 0, 32767, kGrip + CaptionHeight()};
  InvalidateRect(m_window, &strip, FALSE);
}

void CBottomPane::Paint(HDC dc) {
  PANE_COLOURS colours = ColoursFor(m_dark);
  RECT client;
  GetClientRect(m_window, &client);
  RECT strip = {0, 0, client.right, kGrip + CaptionHeight()};
  SetBkColor(dc, colours.strip);
  // ETO_OPAQUE with no text fills the rectangle with the background colour.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &strip, nullptr, 0, nullptr);
  RECT edge = {0, 0, client.right, 1};
  SetBkColor(dc, colours.edge);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &edge, nullptr, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, m_font);
  SetTextColor(dc, colours.text);
  // The captions are measured as they are drawn, since each carries its row count; clicks are
  // matched against where they were drawn last.
  int x = 4;
  for (int i = 0; i < m_count; ++i) {
    TAB& tab = m_tabs[i];
    wchar_t caption[48];
    int rows = RowCount(i);
    // For example "Problems (3)"; the count is left out when the tab is empty.
    int length = rows ? swprintf(caption, 48, L"%ls (%d)", tab.title, rows) : swprintf(caption, 48, L"%ls", tab.title);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, caption, length, &extent);
    // 8 pixels of padding on each side of the text and a 2-pixel gap: text 60 pixels wide at x 4
    // gives a caption from 4 to 80, and the next starts at 82.
    tab.caption = {x, kGrip, x + extent.cx + 16, strip.bottom};
    x = tab.caption.right + 2;
    SetBkColor(dc, i == m_active ? colours.activeCaption : colours.strip);
    ExtTextOutW(dc, tab.caption.left + 8, tab.caption.top + 4, ETO_OPAQUE, &tab.caption, caption,
                static_cast<UINT>(length), nullptr);
  }
  SelectObject(dc, old);
}

void CBottomPane::NotifyParent(UINT code, int tab, int row, LPARAM data) {
  PANE_ACTIVATE_NOTIFY notify = {};
  notify.header.hwndFrom = m_window;
  notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
  notify.header.code = code;
  notify.tab = tab;
  notify.row = row;
  notify.data = data;
  // SendMessageW returns only after the parent has handled the notification, so the stack
  // structure stays valid for the whole call.
  SendMessageW(GetParent(m_window), WM_NOTIFY, notify.header.idFrom, reinterpret_cast<LPARAM>(&notify));
}

bool CBottomPane::OnListNotify(const NMHDR* header) {
  int tab = -1;
  for (int i = 0; i < m_count; ++i)
    if (m_tabs[i].list == header->hwndFrom) tab = i;
  // A notification from a window that is not one of the lists goes to the default handling.
  if (tab < 0) return false;
  switch (header->code) {
    case NM_DBLCLK:
    case NM_RETURN: {
      int row = ListView_GetNextItem(m_tabs[tab].list, -1, LVNI_SELECTED);
      LPARAM data = 0;
      // Activation needs a selected row whose data can be read.
      if (row >= 0 && SUCCEEDED(RowData(tab, row, &data))) NotifyParent(PANE_NOTIFY_ACTIVATE, tab, row, data);
      return true;
    }
    case LVN_KEYDOWN: {
      WORD key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
      int row = ListView_GetNextItem(m_tabs[tab].list, -1, LVNI_SELECTED);
      // Escape hides the whole pane; the listed keys go to the parent with the key in data.
      if (key == VK_ESCAPE)
        Conceal();
      else if (key == VK_RIGHT || key == VK_LEFT || key == VK_DELETE || key == VK_F2)
        NotifyParent(PANE_NOTIFY_KEY, tab, row, key);
      return true;
    }
    case LVN_ENDLABELEDITW: {
      const NMLVDISPINFOW* edited = reinterpret_cast<const NMLVDISPINFOW*>(header);
      // A cancelled edit has no text; the parent refills the row from what it keeps.
      if (edited->item.pszText) {
        PANE_EDIT_NOTIFY notify = {};
        notify.header.hwndFrom = m_window;
        notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
        notify.header.code = PANE_NOTIFY_EDITED;
        notify.tab = tab;
        notify.row = edited->item.iItem;
        notify.text = edited->item.pszText;
        SendMessageW(GetParent(m_window), WM_NOTIFY, notify.header.idFrom, reinterpret_cast<LPARAM>(&notify));
      }
      return true;
    }
    default:
      return false;
  }
}

BOOL CBottomPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return FALSE;
    case WM_ERASEBKGND:
      *result = 1;
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_window, &paint);
      if (dc) Paint(dc);
      EndPaint(m_window, &paint);
      return TRUE;
    }
    case WM_NOTIFY:
      return OnListNotify(reinterpret_cast<const NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_SETCURSOR: {
      POINT point;
      GetCursorPos(&point);
      ScreenToClient(m_window, &point);
      // Only the grip rows get the up-down cursor; elsewhere the default cursor handling runs.
      if (point.y >= kGrip) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
      *result = TRUE;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      int x = GET_X_LPARAM(lParam);
      int y = GET_Y_LPARAM(lParam);
      if (y < kGrip) {
        POINT screen = {x, y};
        ClientToScreen(m_window, &screen);
        m_dragging = true;
        // Screen coordinates are kept because the pane's top moves while the parent lays it out
        // during the drag.
        m_dragStartY = screen.y;
        m_dragStartHeight = m_height;
        SetCapture(m_window);
        // Capturing the mouse keeps the moves and the release arriving after the pointer leaves
        // the pane.
        return TRUE;
      }
      for (int i = 0; i < m_count; ++i) {
        POINT point = {x, y};
        if (PtInRect(&m_tabs[i].caption, point)) {
          SelectTab(i);
          SetFocus(m_tabs[i].list);
        }
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (m_dragging && (wParam & MK_LBUTTON)) {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_window, &screen);
        // Moving up makes the pane taller: a start at 500 and a pointer at 450 add 50 pixels.
        int height = m_dragStartHeight + (m_dragStartY - screen.y);
        // The smallest height is the grip plus two caption heights: 5 + 2 × 21 = 47.
        int least = kGrip + CaptionHeight() * 2;
        m_height = height < least ? least : height;
        NotifyParent(PANE_NOTIFY_LAYOUT, m_active, -1, 0);
      }
      return TRUE;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // WM_CAPTURECHANGED means the capture is already gone, so it only ends the drag; a button
      // release frees the capture itself.
      if (m_dragging && GetCapture() == m_window && message == WM_LBUTTONUP) ReleaseCapture();
      m_dragging = false;
      return TRUE;
    default:
      return FALSE;
  }
}
