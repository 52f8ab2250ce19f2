// The tab strip: layout, hit tests, hover state, the list menu and GDI+ drawing.
#include "TabStrip.h"
#include <new>
#include "DisplayMetrics.h"
#include "GdiPlusHeaders.h"
#include "SortElements.h"

namespace {
// Colour tables in GDI+'s ARGB form, one entry per slot of kColourCount; SetColours copies one of
// them into m_colours.
const UINT32 kLightColours[CTabStrip::kColourCount] = {
    0xFFECEFFA, 0xFFECF5FC, 0xFF98B4D2, 0xFFF7FCFE, 0xFF81D0F1, 0xFFF9FCFE, 0xFFD2E6FA,
    0xFF69A1BF, 0xFF9196A2, 0xFFD78AFF, 0xFF000000, 0xFF3399FF, 0xFFCEEDFA};
const UINT32 kDarkColours[CTabStrip::kColourCount] = {
    0xFF3C3C3C, 0xFF505050, 0xFF646464, 0xFF646464, 0xFF787878, 0xFF5A5A5A, 0xFF6E6E6E,
    0xFF323232, 0xFF282828, 0xFFD28C14, 0xFFDCDCDC, 0xFF505050, 0xFF646464};

// Returned by Activate for an index outside the tabs.
constexpr HRESULT kInvalidIndex = static_cast<HRESULT>(0x80070585);

// Width and height of an icon's colour image (the mask's upper half for a monochrome icon).
bool IconSize(HICON icon, int* width, int* height) {
  ICONINFO info;
  // GetIconInfo hands back its own bitmaps, which the caller must delete; both are deleted below
  // whether or not the size could be read.
  if (!icon || !GetIconInfo(icon, &info)) return false;
  BITMAP bitmap{};
  bool ok;
  if (info.hbmColor) {
    ok = GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) != 0;
    *width = bitmap.bmWidth;
    *height = bitmap.bmHeight;
  } else {
    // A monochrome icon keeps its AND and XOR masks stacked in one bitmap of double height, so
    // half the mask's height is the icon's height.
    ok = GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap) != 0;
    *width = bitmap.bmWidth;
    *height = bitmap.bmHeight / 2;
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return ok;
}

BYTE FontQuality() {
  BOOL smoothing = FALSE;
  UINT type = 0;
  // ClearType natural quality is asked for only when the system smooths fonts and uses ClearType
  // to do it; otherwise the default quality lets the system choose.
  if (SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && smoothing &&
      SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) && type == FE_FONTSMOOTHINGCLEARTYPE)
    return CLEARTYPE_NATURAL_QUALITY;
  return DEFAULT_QUALITY;
}

// GDI+ objects come from GDI+'s own allocator, which answers null rather than throwing.
Gdiplus::Font* MakeFont(HDC dc, LONG weight) {
  LOGFONTW logFont{};
  // This is an 11-point face at the screen's vertical DPI. The negative height asks for the
  // character height, not the cell height. For example, at 96 DPI MulDiv(11, 96, 72) gives 15
  // (14.67 rounded), so lfHeight is -15.
  logFont.lfHeight = -MulDiv(11, g_dpiY, 72);
  logFont.lfWeight = weight;
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfQuality = FontQuality();
  wcscpy_s(logFont.lfFaceName, L"Arial");
  Gdiplus::Font* font = new Gdiplus::Font(dc, &logFont);
  // A font created with a failing status is deleted, so callers see null for both kinds of
  // failure.
  if (font && font->GetLastStatus() != Gdiplus::Ok) {
    delete font;
    font = nullptr;
  }
  return font;
}

// Orders two CTab pointers by name for SortElements. A comparison that fails leaves order at 0,
// which ranks the two as equal.
int CompareTabNames(const void* first, const void* second, void*) {
  int order = 0;
  RStrCompare((*static_cast<CTab* const*>(first))->name.Get(), (*static_cast<CTab* const*>(second))->name.Get(), &order);
  return order;
}

// Moves a tab's outline by unit. The slanted left foot moves out by unit and the three upper
// corners rise by unit, so calling it with -unit undoes it exactly. Point 4, the lower right,
// never moves.
void Raise(CTab* tab, float unit) {
  tab->points[0].x -= unit;
  for (int k = 1; k <= 3; ++k) tab->points[k].y += unit;
}
}  // namespace

CTabStrip::CTabStrip(HICON closeIcon, HICON listIcon) : m_closeIcon(closeIcon), m_listIcon(listIcon) {
  // Every slot is opaque black until SetColours picks a palette.
  for (UINT32& colour : m_colours) colour = 0xFF000000;
}

CTabStrip::~CTabStrip() {
  // The strip owns each CTab it allocated in AddTab.
  for (int64_t i = 0; i < m_tabs.count; ++i) delete m_tabs.data[i];
  delete m_normalFont;
  delete m_activeFont;
  delete m_backBuffer;
}

HRESULT CTabStrip::Measure(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return E_FAIL;
  HRESULT hr = S_OK;
  // Both icons must yield a size, because the button area and the button hit tests are built from
  // them.
  if (!IconSize(m_closeIcon, &m_closeWidth, &m_closeHeight) || !IconSize(m_listIcon, &m_listWidth, &m_listHeight))
    hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    m_pad = static_cast<int>(g_scaleX * 4);
    // The button area holds the list and close icons, each with a pad on both sides, plus one more
    // pad at the right edge. For example, a pad of 4 and two 16-pixel icons give 5*4 + 16 + 16 =
    // 52 pixels.
    m_buttonsWidth = 5 * m_pad + m_closeWidth + m_listWidth;
    delete m_normalFont;
    delete m_activeFont;
    // The fonts are remade on each Measure, and the old ones are deleted first.
    m_normalFont = MakeFont(dc, FW_NORMAL);
    m_activeFont = MakeFont(dc, FW_MEDIUM);
    if (!m_normalFont || !m_activeFont) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    Gdiplus::Graphics graphics(dc);
    m_fontHeight = m_normalFont->GetHeight(&graphics);
    m_unit = g_scaleY * 3;
    // A tab is the font's height with one unit above and one below. The slant's horizontal run
    // equals that height, which gives 45-degree sides. The active tab stands one unit taller.
    m_tabHeight = m_fontHeight + 2 * m_unit;
    m_slant = m_tabHeight;
    m_raisedHeight = m_tabHeight + m_unit;
  }
  ReleaseDC(window, dc);
  return hr;
}

void CTabStrip::SetColours(bool dark) {
  const UINT32* source = dark ? kDarkColours : kLightColours;
  for (int i = 0; i < kColourCount; ++i) m_colours[i] = source[i];
}

void CTabStrip::Resize(int width) {
  m_width = width;
  // The strip is tall enough for a raised tab, one unit of margin and the bottom line. For
  // example, a tab height of 20 and a unit of 3 give a raised height of 23, so the strip is 23 + 3
  // + 1 = 27 pixels.
  m_height = static_cast<int>(m_raisedHeight + m_unit + 1.0f);
  Relayout();
}

void CTabStrip::Relayout() {
  // Tabs are placed from the left, after room for the first tab's slant, until one would overlap
  // the buttons; that tab and every tab after it stay hidden. Each step adds half a tab height
  // after the tab's right edge. For example, with a slant of 20, a tab height of 20 and a width of
  // 60, the first tab spans 20 to 80 and the next starts at 90.
  const int limit = m_width - m_buttonsWidth;
  int position = static_cast<int>(m_slant);
  m_visibleCount = 0;
  for (int64_t i = 0; i < m_tabs.count; ++i) {
    CTab* tab = m_tabs.data[i];
    // points[4].x is the tab's width to the right of its left edge: the measured text plus three
    // units.
    int right = position + static_cast<int>(tab->points[4].x);
    if (right > limit) break;
    tab->left = static_cast<float>(position);
    ++m_visibleCount;
    position = right + static_cast<int>(m_tabHeight * 0.5f);
  }
}

HRESULT CTabStrip::AddTab(HDC dc, RStr name, CProjectTab* entry) {
  if (!m_normalFont) return E_UNEXPECTED;  // not measured yet
  CTab* tab = new (std::nothrow) CTab();
  if (!tab) return E_OUTOFMEMORY;
  // A reference is added before the CTab's holder adopts the name, so the caller keeps its own
  // reference.
  RStrAddRef(name);
  tab->name.Reset(name);
  tab->tab = entry;

  Gdiplus::RectF box;
  {
    Gdiplus::Graphics graphics(dc);
    graphics.MeasureString(RStrChars(name), static_cast<INT>(RStrLength(name)), m_normalFont, Gdiplus::RectF(),
                           &box);
  }
  // The outline is in coordinates measured upward from the bottom line. A 45-degree slant runs
  // from (-h, 0) up to (0, h), then a top as wide as the text plus two units, a one-unit bevel
  // down to the right, and a straight drop to (w + 3u, 0).
  const float w = box.Width, h = m_tabHeight, u = m_unit;
  tab->points[0] = {-h, 0};
  tab->points[1] = {0, h};
  tab->points[2] = {w + 2 * u, h};
  tab->points[3] = {w + 3 * u, h - u};
  tab->points[4] = {w + 3 * u, 0};

  // New tabs go in front, so a tab just added is at index 0 and is visible whenever it fits at
  // all; OpenFile relies on that index.
  HRESULT hr = m_tabs.InsertAt(tab, 0);
  if (FAILED(hr)) {
    delete tab;
    return hr;
  }
  Relayout();
  return S_OK;
}

HRESULT CTabStrip::Activate(int64_t index) {
  if (index < 0 || index >= m_tabs.count) return kInvalidIndex;
  // A tab hidden past the right end is first moved to the front, which shifts the tabs before it
  // one place right; index then names position 0.
  if (index >= m_visibleCount) {
    CTab* moved = m_tabs.data[index];
    memmove(static_cast<void*>(m_tabs.data + 1), m_tabs.data, static_cast<size_t>(index) * sizeof(CTab*));
    m_tabs.data[0] = moved;
    Relayout();
    index = 0;
  }
  // Only tabs whose state changes are raised or lowered, so activating the same tab again never
  // raises it twice.
  for (int64_t i = 0; i < m_tabs.count; ++i) {
    CTab* tab = m_tabs.data[i];
    bool active = i == index;
    if (active == tab->active) continue;
    Raise(tab, active ? m_unit : -m_unit);
    tab->active = active;
  }
  return S_OK;
}

// The active tab is found by scanning for its flag; the result is -1 when the strip is empty or no
// tab has been activated.
int64_t CTabStrip::ActiveIndex() const {
  for (int64_t i = 0; i < m_tabs.count; ++i)
    if (m_tabs.data[i]->active) return i;
  return -1;
}

const CTab* CTabStrip::TabAt(int64_t index) const {
  return index >= 0 && index < m_tabs.count ? m_tabs.data[index] : nullptr;
}

CProjectTab* CTabStrip::EntryAt(int64_t index) const {
  const CTab* tab = TabAt(index);
  return tab ? tab->tab : nullptr;
}

bool CTabStrip::IsModified(int64_t index) const {
  const CTab* tab = TabAt(index);
  return tab && tab->modified;
}

void CTabStrip::SetModified(int64_t index, bool modified) {
  if (index >= 0 && index < m_tabs.count) m_tabs.data[index]->modified = modified;
}

int64_t CTabStrip::IndexOf(const CProjectTab* entry) const {
  for (int64_t i = 0; i < m_tabs.count; ++i)
    if (m_tabs.data[i]->tab == entry) return i;
  return -1;
}

HRESULT CTabStrip::RemoveTab(int64_t index) {
  if (index < 0 || index >= m_tabs.count) return E_FAIL;
  CTab* tab = nullptr;
  m_tabs.RemoveAt(index, &tab);
  delete tab;
  Relayout();
  return S_OK;
}

int64_t CTabStrip::TabAt(float x, float y) const {
  for (int64_t i = m_visibleCount - 1; i >= 0; --i) {
    const CTab* tab = m_tabs.data[i];
    Gdiplus::PointF outline[5];
    for (int k = 0; k < 5; ++k)
      outline[k] = Gdiplus::PointF(tab->left + tab->points[k].x, static_cast<float>(m_height - 1) - tab->points[k].y);
    Gdiplus::GraphicsPath path;
    path.AddPolygon(outline, 5);
    if (path.IsVisible(x, y)) return i;
  }
  return -1;
}

CProjectTab* CTabStrip::HitTab(int x, int y) const {
  int64_t index = TabAt(static_cast<float>(x), static_cast<float>(y));
  return index >= 0 ? m_tabs.data[index]->tab : nullptr;
}

bool CTabStrip::HitButton(int x, int y, int left, int width, int height) const {
  if (m_tabs.count == 0) return false;
  // The button box is centred vertically and spans the icon's height plus a pad above and below.
  // No button can be hit while the strip holds no tabs, just as Paint draws none then.
  int top = m_height / 2 - (2 * m_pad + height) / 2;
  return x >= left && x < left + 2 * m_pad + width && y >= top && y < top + height + 2 * m_pad;
}

bool CTabStrip::HitListButton(int x, int y) const {
  return HitButton(x, y, m_width - m_buttonsWidth, m_listWidth, m_listHeight);
}

bool CTabStrip::HitCloseButton(int x, int y) const {
  return HitButton(x, y, m_width - m_buttonsWidth + 2 * m_pad + m_listWidth, m_closeWidth, m_closeHeight);
}

// Returns true only when the hot element changed, so the caller repaints only then. The buttons
// are checked before the tabs, and at most one of the three kinds is hot at a time.
bool CTabStrip::TrackHover(int x, int y) {
  if (HitListButton(x, y)) {
    if (m_listHot) return false;
    m_listHot = TRUE;
    m_closeHot = FALSE;
    m_hotTab = -1;
    return true;
  }
  if (HitCloseButton(x, y)) {
    if (m_closeHot) return false;
    m_closeHot = TRUE;
    m_listHot = FALSE;
    m_hotTab = -1;
    return true;
  }
  int64_t index = TabAt(static_cast<float>(x), static_cast<float>(y));
  if (index >= 0) {
    if (index == m_hotTab) return false;
    m_hotTab = index;
    m_listHot = m_closeHot = FALSE;
    return true;
  }
  // The point is outside everything, so there is a change only if something was hot.
  if (m_hotTab < 0 && !m_listHot && !m_closeHot) return false;
  m_hotTab = -1;
  m_listHot = m_closeHot = FALSE;
  return true;
}

bool CTabStrip::ShowTabList(HWND owner, int64_t* index, POINT point, HMENU menu) {
  *index = -1;
  bool chosen = false;
  // The menu lists every tab, hidden ones included, sorted by name in a copy so that the strip's
  // own order is kept.
  TArray<CTab*> sorted;
  HRESULT hr = S_OK;
  for (int64_t i = 0; SUCCEEDED(hr) && i < m_tabs.count; ++i) hr = sorted.Append(m_tabs.data[i]);
  if (SUCCEEDED(hr) && menu) {
    SortElements(sorted.data, static_cast<size_t>(sorted.count), sizeof(CTab*), CompareTabNames);
    for (int64_t k = 0; k < sorted.count; ++k) {
      MENUITEMINFOW item{};
      item.cbSize = sizeof(item);
      item.fMask = MIIM_STRING | MIIM_ID;
      // Item ids are the sorted position plus one, because TrackPopupMenu with TPM_RETURNCMD
      // returns 0 when nothing is chosen.
      item.wID = static_cast<UINT>(k + 1);
      item.dwTypeData = const_cast<wchar_t*>(sorted.data[k]->name.Chars());
      InsertMenuItemW(menu, static_cast<UINT>(k), TRUE, &item);
    }
    int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN, point.x, point.y, 0, owner, nullptr);
    if (command > 0 && command <= sorted.count) {
      *index = IndexOf(sorted.data[command - 1]->tab);
      chosen = true;
    }
  }
  // The menu is destroyed here in every case, so it is the caller's to hand over, not to keep.
  if (menu) DestroyMenu(menu);
  return chosen;
}

void CTabStrip::DrawTab(Gdiplus::Graphics& graphics, const CTab& tab, Gdiplus::Font* font, bool hot) {
  Gdiplus::PointF a[5];
  for (int k = 0; k < 5; ++k)
    a[k] = Gdiplus::PointF(tab.left + tab.points[k].x, static_cast<float>(m_height - 1) - tab.points[k].y);
  // Active beats hot for the top colour. For the bottom colour, a modified tab shows its mark even
  // when it is active or hot.
  UINT32 top = tab.active ? m_colours[kTopActive] : hot ? m_colours[kTopHot] : m_colours[kTopNormal];
  UINT32 bottom = tab.modified ? m_colours[kBottomModified]
                  : tab.active ? m_colours[kBottomActive]
                  : hot        ? m_colours[kBottomHot]
                               : m_colours[kBottomNormal];
  // The gradient runs vertically from the tab's top edge down to the bottom line.
  Gdiplus::LinearGradientBrush fill(Gdiplus::PointF(a[0].X, a[1].Y), Gdiplus::PointF(a[0].X, a[0].Y),
                                    Gdiplus::Color(top), Gdiplus::Color(bottom));
  fill.SetWrapMode(Gdiplus::WrapModeTile);
  graphics.FillPolygon(&fill, a, 5, Gdiplus::FillModeAlternate);

  Gdiplus::Pen pen(Gdiplus::Color(tab.active ? m_colours[kActiveOutline] : m_colours[kInactiveOutline]), 1.0f);
  // Only four sides are drawn; the bottom edge is left open.
  for (int k = 0; k < 4; ++k) graphics.DrawLine(&pen, a[k], a[k + 1]);

  if (font) {
    Gdiplus::SolidBrush text{Gdiplus::Color(m_colours[kText])};
    graphics.DrawString(tab.name.Chars(), static_cast<INT>(tab.name.Length()), font,
                        Gdiplus::PointF(a[1].X + m_unit, a[1].Y + m_unit), &text);
  }
  if (tab.active) {
    // The active tab's bottom line is carried out to both edges of the strip, leaving only the tab
    // itself open onto what lies below.
    graphics.DrawLine(&pen, a[0], Gdiplus::PointF(0, a[0].Y));
    graphics.DrawLine(&pen, a[4], Gdiplus::PointF(static_cast<float>(m_width), a[4].Y));
  }
}

void CTabStrip::DrawButton(Gdiplus::Graphics& graphics, HICON icon, int x, int centreY, int width, int height,
                           bool hot) {
  if (hot) {
    Gdiplus::RectF box(static_cast<float>(x), centreY - height * 0.5f - m_pad, static_cast<float>(width + 2 * m_pad),
                       static_cast<float>(height + 2 * m_pad));
    Gdiplus::SolidBrush fill{Gdiplus::Color(m_colours[kHotButtonFill])};
    Gdiplus::Pen outline(Gdiplus::Color(m_colours[kHotButtonOutline]), 1.0f);
    graphics.FillRectangle(&fill, box);
    graphics.DrawRectangle(&outline, box);
  }
  // The icon is drawn through GDI on the graphics' own device context, which must be released
  // before the Graphics is used again.
  HDC dc = graphics.GetHDC();
  if (dc) {
    DrawIconEx(dc, x + m_pad, centreY - height / 2, icon, width, height, 0, nullptr, DI_NORMAL);
    graphics.ReleaseHDC(dc);
  }
}

void CTabStrip::Paint(HDC dc) {
  if (m_width <= 0 || m_height <= 0) return;
  // The back buffer is rebuilt only when the strip's size changes. If the bitmap fails, nothing is
  // painted this time and it is tried again on the next paint.
  if (!m_backBuffer || static_cast<int>(m_backBuffer->GetWidth()) != m_width ||
      static_cast<int>(m_backBuffer->GetHeight()) != m_height) {
    delete m_backBuffer;
    m_backBuffer = new Gdiplus::Bitmap(m_width, m_height, PixelFormat32bppARGB);
    if (m_backBuffer && m_backBuffer->GetLastStatus() != Gdiplus::Ok) {
      delete m_backBuffer;
      m_backBuffer = nullptr;
    }
    if (!m_backBuffer) return;
  }
  {
    Gdiplus::Graphics graphics(m_backBuffer);
    Gdiplus::SolidBrush background{Gdiplus::Color(m_colours[kBackground])};
    graphics.FillRectangle(&background, 0, 0, m_width, m_height);
    int64_t active = ActiveIndex();
    // Inactive tabs are painted from right to left, so each covers the slant of the one to its
    // right. The active tab is painted last, on top of all of them.
    for (int64_t i = m_visibleCount - 1; i >= 0; --i)
      if (i != active) DrawTab(graphics, *m_tabs.data[i], m_normalFont, i == m_hotTab);
    if (active >= 0 && active < m_visibleCount) {
      DrawTab(graphics, *m_tabs.data[active], m_activeFont, false);
    } else {
      // With no visible active tab, one line runs across the whole strip where the active tab's
      // carried-out edges would be.
      Gdiplus::Pen line(Gdiplus::Color(m_colours[kActiveOutline]), 1.0f);
      graphics.DrawLine(&line, 0, m_height - 1, m_width, m_height - 1);
    }
    if (m_tabs.count > 0) {
      int listX = m_width - m_buttonsWidth;
      DrawButton(graphics, m_listIcon, listX, m_height / 2, m_listWidth, m_listHeight, m_listHot);
      DrawButton(graphics, m_closeIcon, listX + 2 * m_pad + m_listWidth, m_height / 2, m_closeWidth, m_closeHeight,
                 m_closeHot);
    }
  }
  Gdiplus::Graphics target(dc);
  // Source copy with nearest-neighbour sampling puts the buffer's pixels onto the window
  // unchanged, in one draw without blending.
  target.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  target.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  target.DrawImage(m_backBuffer, Gdiplus::Rect(0, 0, m_width, m_height), 0, 0, m_width, m_height, Gdiplus::UnitPixel);
}
