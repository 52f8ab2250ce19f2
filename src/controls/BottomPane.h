#pragma once
#include <windows.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"

extern const wchar_t kBottomPaneClassName[];  // "BottomPaneCls"

// WM_NOTIFY codes the pane sends its parent; idFrom is the pane's control ID.
// A row was double-clicked or Return was pressed on it.
constexpr UINT PANE_NOTIFY_ACTIVATE = 650;
// The user dragged the pane's top edge or closed the pane: the parent lays itself out again.
constexpr UINT PANE_NOTIFY_LAYOUT = 651;

// A key pressed on a row of a list: data holds the virtual key (Right, Left, Delete, F2).
constexpr UINT PANE_NOTIFY_KEY = 652;
// The user finished typing a row's first cell in an editable tab: PANE_EDIT_NOTIFY.
constexpr UINT PANE_NOTIFY_EDITED = 653;

struct PANE_ACTIVATE_NOTIFY {
  NMHDR header;
  int tab;
  int row;
  LPARAM data;  // what AddRow was given for the row
};

struct PANE_EDIT_NOTIFY {
  NMHDR header;
  int tab;
  int row;
  const wchar_t* text;  // valid during the notification
};

// One column of a tab's list: its title and its width in average characters.
struct PANE_COLUMN {
  const wchar_t* title;
  int characters;
};

// The pane under the editor: a row of tab captions over one report list per tab ("Problems",
// "Find Results", and whatever a later feature adds with one AddTab call). The top edge drags to
// resize; Escape in a list hides the pane. Themed light or dark; the lists take the focus.
class CBottomPane : public CBaseUnknown, public CBaseWindow {
 public:
  explicit CBottomPane(HINSTANCE instance) : m_instance(instance) {}
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  // Created hidden; the parent places it with Move and shows it with Reveal.
  HRESULT Create(HWND parent, UINT id, bool dark);

  HRESULT AddTab(const wchar_t* title, const PANE_COLUMN* columns, int count, int* tab);
  HRESULT AddRow(int tab, const wchar_t* const* cells, int count, LPARAM data);
  void ClearRows(int tab);
  // Adds a one-cell row at the end of a log-like tab, dropping the oldest rows beyond `keep`, and
  // keeps the end in view when it was in view before (a reader scrolled up stays where they are).
  HRESULT AppendLine(int tab, const wchar_t* text, int keep);
  // The rows' first cells can be typed into (F2, or BeginEdit); PANE_NOTIFY_EDITED tells the end.
  HRESULT SetEditable(int tab);
  HRESULT BeginEdit(int tab, int row);
  // Selects a row without activating it; -1 selects none.
  HRESULT SelectRow(int tab, int row);
  int SelectedRow(int tab) const;
  int RowCount(int tab) const;
  HRESULT RowData(int tab, int row, LPARAM* data) const;
  // The text of one cell, for tests and for copying; E_INVALIDARG outside the list.
  HRESULT CellText(int tab, int row, int column, wchar_t* buffer, int capacity) const;
  HRESULT SelectTab(int tab);
  int ActiveTab() const { return m_active; }
  // Selects the row after the selected one (the first after the last) and activates it;
  // S_FALSE when the tab has no rows.
  HRESULT ActivateNext(int tab);
  void SetDark(bool dark);
  // Shows the pane with the tab in front, or hides it; the parent is asked to lay out.
  void Reveal(int tab);
  void Conceal();
  // The pane's own visibility, whether or not its parent shows.
  bool IsShown() const { return m_window && (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_VISIBLE); }
  // The height the pane asks for: its default, or what the user dragged it to.
  int Height() const { return m_height; }
  HWND List(int tab) const;

  HRESULT QueryOtherInterface(REFIID iid, void** object) override;
  HINSTANCE GetInstance() override { return m_instance; }
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static const int kMaxTabs = 12;
  struct TAB {
    wchar_t title[32];
    HWND list;
    RECT caption;
  };

  void Layout();
  void InvalidateCaptions();
  void Paint(HDC dc);
  void NotifyParent(UINT code, int tab, int row, LPARAM data);
  void ApplyColours(HWND list);
  bool OnListNotify(const NMHDR* header);
  int CaptionHeight() const;

  HINSTANCE m_instance;
  TAB m_tabs[kMaxTabs] = {};
  int m_count = 0;
  int m_active = -1;
  bool m_dark = false;
  int m_height = 0;
  bool m_dragging = false;
  int m_dragStartY = 0;
  int m_dragStartHeight = 0;
  HFONT m_font = nullptr;
};
