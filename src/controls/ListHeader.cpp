/*
 * Subclasses a report list's header so that, whenever the list's background is dark, the header
 * paints itself in colours mixed from the list's background and text. The darkness test runs on
 * every paint, so switching the list's colours takes effect without subclassing again. While the
 * list is light, every message goes to the default procedure. PaintListHeader does the drawing for
 * both WM_PAINT and WM_PRINTCLIENT.
 */
#include "ListHeader.h"

#include <commctrl.h>

namespace {

const UINT_PTR kSubclassId = 0x4C48;

// The channel sum is compared with 384: RGB(40, 40, 40) sums to 120 and is dark, while RGB(128,
// 128, 128) sums to exactly 384 and is not.
bool IsDark(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 3 * 128; }

// `a` with eighths of `b` mixed in.
COLORREF Mix(COLORREF a, COLORREF b, int eighths) {
  // With black and white, one eighth gives 255 * 1 / 8 = 31 per channel and three eighths give 95.
  auto channel = [&](BYTE x, BYTE y) { return static_cast<BYTE>((x * (8 - eighths) + y * eighths) / 8); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

bool ListIsDark(HWND header) { return IsDark(ListView_GetBkColor(GetParent(header))); }

LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_PAINT:
      if (!ListIsDark(header)) break;
      {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(header, &paint);
        if (dc) PaintListHeader(header, dc);
        EndPaint(header, &paint);
      }
      return 0;
    case WM_PRINTCLIENT:
      if (!ListIsDark(header)) break;
      PaintListHeader(header, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      // The paint covers the whole header; erasing first in the light face would flash.
      if (ListIsDark(header)) return 1;
      break;
    case WM_NCDESTROY:
      // The subclass is removed as the header goes away, so it never outlives its window.
      RemoveWindowSubclass(header, HeaderProc, kSubclassId);
      break;
  }
  return DefSubclassProc(header, message, wParam, lParam);
}

}  // namespace

HRESULT FollowListColours(HWND list) {
  HWND header = ListView_GetHeader(list);
  if (!header) return E_INVALIDARG;
  return SetWindowSubclass(header, HeaderProc, kSubclassId, 0) ? S_OK : E_FAIL;
}

void PaintListHeader(HWND header, HDC dc) {
  HWND list = GetParent(header);
  const COLORREF paper = ListView_GetBkColor(list);
  const COLORREF text = ListView_GetTextColor(list);
  // The header sits a shade off the rows so that it reads as a header, with a line under it.
  RECT all;
  GetClientRect(header, &all);
  HBRUSH background = CreateSolidBrush(Mix(paper, text, 1));
  FillRect(dc, &all, background);
  DeleteObject(background);
  HPEN pen = CreatePen(PS_SOLID, 1, Mix(paper, text, 3));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const int count = Header_GetItemCount(header);
  for (int i = 0; i < count; ++i) {
    RECT item;
    if (!Header_GetItemRect(header, i, &item)) continue;
    // Titles are cut at 127 characters. A failed read leaves the zeroed, empty title.
    wchar_t title[128] = {};
    HDITEMW info = {};
    info.mask = HDI_TEXT;
    info.pszText = title;
    info.cchTextMax = ARRAYSIZE(title);
    Header_GetItem(header, i, &info);
    RECT label = item;
    // Keeps 6 pixels of padding on each side of the title. The divider is then drawn in the item's
    // last column, 2 pixels short of the top and bottom.
    InflateRect(&label, -6, 0);
    DrawTextW(dc, title, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    MoveToEx(dc, item.right - 1, item.top + 2, nullptr);
    LineTo(dc, item.right - 1, item.bottom - 2);
  }
  MoveToEx(dc, all.left, all.bottom - 1, nullptr);
  LineTo(dc, all.right, all.bottom - 1);
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
