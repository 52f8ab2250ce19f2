/*
 * Turns a menu and all its submenus into owner-drawn items painted from a dark palette while it is
 * attached to a window. SetDarkColors fills the palette and brush, and LoadItems records the texts
 * of popup items by command ID. OnAttach then sets the background brush and the owner-draw type on
 * every item, and OnDetach undoes both. In between, the subclassed window's WM_MEASUREITEM and
 * WM_DRAWITEM go through MeasureItem and DrawItem. Items found in the loaded texts get a
 * check-mark column and left-aligned text; all others are centred.
 */
#include "CustomMenu.h"
#include <cwchar>
#include "ScopedRStr.h"

namespace {

constexpr int kTextCapacity = 256;
constexpr wchar_t kWingdingsCheck = 0xFC;

void SetBackgroundOfAll(HMENU menu, HBRUSH brush) {
  MENUINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
  info.hbrBack = brush;
  SetMenuInfo(menu, &info);
}

// Recurses into submenus so that owner-draw is added or removed at every depth; the submenu handle
// is read before the mask is narrowed to MIIM_FTYPE for the write.
void ChangeItemTypes(HMENU menu, UINT add, UINT remove) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) continue;
    HMENU submenu = info.hSubMenu;
    info.fMask = MIIM_FTYPE;
    info.fType = (info.fType | add) & ~remove;
    SetMenuItemInfoW(menu, position, TRUE, &info);
    if (submenu) ChangeItemTypes(submenu, add, remove);
  }
}

// Texts longer than 255 characters are cut off. A separator or a failed read gives 0 and an empty
// string, which callers take to mean a separator.
int ReadItemText(HMENU menu, UINT id, wchar_t (&text)[kTextCapacity]) {
  text[0] = L'\0';
  return GetMenuStringW(menu, id, text, kTextCapacity, MF_BYCOMMAND);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawCheckMark(HDC dc, const RECT& square) {
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  // The check glyph uses the Wingdings font at the height of the DC's current font, so it scales
  // with the menu text.
  HFONT font = CreateFontW(metrics.tmHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, L"Wingdings");
  if (!font) return;
  HGDIOBJ previous = SelectObject(dc, font);
  RECT box = square;
  wchar_t check = kWingdingsCheck;
  DrawTextW(dc, &check, 1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SelectObject(dc, previous);
  DeleteObject(font);
}

}  // namespace

CCustomMenu::CCustomMenu(HMENU menu) : m_menu(menu) {}

// Each stored string is released before the map is emptied, because the map holds the only
// reference after LoadItemsOf detaches it.
CCustomMenu::~CCustomMenu() {
  ClearItemTexts();
  if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
}

HRESULT CCustomMenu::SetDarkColors() {
  m_background = RGB(40, 40, 40);
  m_separator = RGB(120, 120, 120);
  m_text = RGB(255, 255, 255);
  m_selectedText = RGB(255, 255, 240);
  m_disabledText = RGB(128, 128, 128);
  m_selectedBackground = RGB(80, 80, 80);
  // The new brush is made before the old one is deleted, so a failure keeps the old brush, though
  // the colours have already changed.
  HBRUSH brush = CreateSolidBrush(m_background);
  if (!brush) return E_FAIL;
  if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
  m_backgroundBrush = brush;
  return S_OK;
}

void CCustomMenu::ClearItemTexts() {
  for (int64_t i = 0; i < m_itemTexts.entries.count; ++i) RStrRelease(m_itemTexts.entries.data[i].value);
  while (m_itemTexts.entries.count) m_itemTexts.entries.RemoveAt(m_itemTexts.entries.count - 1);
}

HRESULT CCustomMenu::LoadItems(HMENU menu) {
  ClearItemTexts();
  return LoadItemsOf(menu);
}

HRESULT CCustomMenu::LoadItemsOf(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_SUBMENU;
    // The first call, without a buffer, only reports the text length in cch. Items with no text,
    // such as separators, are skipped.
    if (!GetMenuItemInfoW(menu, position, TRUE, &info) || info.cch == 0) continue;
    HMENU submenu = info.hSubMenu;
    CScopedRStr text;
    wchar_t* chars = nullptr;
    HRESULT hr = RStrNewBuffer(info.cch, &text, &chars);
    if (FAILED(hr)) return hr;
    info.fMask = MIIM_STRING | MIIM_ID;
    info.dwTypeData = chars;
    // The second call counts the terminator in the buffer size, while the first reported the
    // length without it.
    info.cch += 1;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) continue;
    hr = m_itemTexts.Add(info.wID, text.Get());
    if (FAILED(hr)) return hr;
    // Without the detach, the scoped string would release the text the map now refers to.
    text.Detach();  // the map holds it now
    if (submenu) {
      hr = LoadItemsOf(submenu);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

void CCustomMenu::OnAttach(IBaseWindow* window) {
  SetBackgroundOfAll(m_menu, m_backgroundBrush);
  m_window = window;
  ChangeItemTypes(m_menu, MFT_OWNERDRAW, 0);
}

void CCustomMenu::OnDetach(IBaseWindow*) {
  ChangeItemTypes(m_menu, 0, MFT_OWNERDRAW);
  SetBackgroundOfAll(m_menu, GetSysColorBrush(COLOR_MENU));
  m_window = nullptr;
}

BOOL CCustomMenu::OnSubclassMessage(IBaseWindow*, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == WM_MEASUREITEM) {
    // Messages for other owner-drawn controls return FALSE, so the window's own handling still
    // gets them.
    MEASUREITEMSTRUCT* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!measure || measure->CtlType != ODT_MENU) return FALSE;
    MeasureItem(measure);
  } else if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw || draw->CtlType != ODT_MENU) return FALSE;
    DrawItem(draw);
  } else {
    return FALSE;
  }
  *result = 1;
  return TRUE;
}

void CCustomMenu::MeasureItem(MEASUREITEMSTRUCT* measure) {
  HWND window = nullptr;
  if (m_window) m_window->GetWindow(&window);
  // With no attached window this is GetDC(nullptr), the screen's DC.
  HDC dc = GetDC(window);
  if (!dc) return;
  RStr listed = 0;
  SIZE size = {};
  if (SUCCEEDED(m_itemTexts.Find(measure->itemID, &listed))) {
    GetTextExtentPoint32W(dc, RStrChars(listed), static_cast<int>(RStrLength(listed)), &size);
    // A listed item 60 wide and 16 high measures 80 by 18. The extra cy + 4 makes room for the
    // check column and the insets DrawItem takes off.
    measure->itemWidth = static_cast<UINT>(size.cx + size.cy + 4);
    measure->itemHeight = static_cast<UINT>(size.cy + 2);
  } else {
    wchar_t text[kTextCapacity];
    int length = ReadItemText(m_menu, measure->itemID, text);
    if (length) {
      GetTextExtentPoint32W(dc, text, length, &size);
      measure->itemWidth = static_cast<UINT>(size.cx + 2);
      measure->itemHeight = static_cast<UINT>(size.cy + 2);
    } else {
      // A separator keeps the system's width plus 2 and is 6 pixels high.
      measure->itemWidth += 2;
      measure->itemHeight = 6;
    }
  }
  ReleaseDC(window, dc);
}

void CCustomMenu::DrawItem(const DRAWITEMSTRUCT* draw) {
  HDC dc = draw->hDC;
  RECT rect = draw->rcItem;
  FillSolid(dc, rect, (draw->itemState & ODS_SELECTED) ? m_selectedBackground : m_background);

  wchar_t text[kTextCapacity];
  // For menus, hwndItem carries the menu handle, which can be a submenu rather than m_menu.
  int length = ReadItemText(reinterpret_cast<HMENU>(draw->hwndItem), draw->itemID, text);
  if (!length) {
    rect.left += 10;
    rect.right -= 10;
    // Shrinks the separator from both sides until it is at most 3 high: a 6-pixel item leaves a
    // 2-pixel line in its middle, and a 7-pixel item leaves 3.
    while (rect.bottom - rect.top > 3) {
      --rect.bottom;
      ++rect.top;
    }
    FillSolid(dc, rect, m_separator);
    return;
  }

  COLORREF color = m_text;
  if (draw->itemState & ODS_DISABLED) color = m_disabledText;
  else if (draw->itemState & ODS_SELECTED) color = m_selectedText;
  COLORREF previousColor = SetTextColor(dc, color);
  int previousMode = SetBkMode(dc, TRANSPARENT);

  UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  RStr listed = 0;
  if (SUCCEEDED(m_itemTexts.Find(draw->itemID, &listed))) {
    ++rect.left;
    --rect.right;
    int height = rect.bottom - rect.top;
    if (draw->itemState & ODS_CHECKED) DrawCheckMark(dc, RECT{rect.left, rect.top, rect.left + height, rect.bottom});
    rect.left += height + 2;
    format = DT_SINGLELINE | DT_VCENTER;
  }

  // The text after the last tab is the accelerator. It is drawn right-aligned 10 pixels in, and
  // the label is cut at the tab.
  const wchar_t* tab = wcsrchr(text, L'\t');
  if (tab) {
    RECT accelerator = rect;
    accelerator.right -= 10;
    DrawTextW(dc, tab + 1, -1, &accelerator, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    length = static_cast<int>(tab - text);
  }
  DrawTextW(dc, text, length, &rect, format);

  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);
}
