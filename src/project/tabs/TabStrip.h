#pragma once
#include <windows.h>
#include "KorrelCore.h"
#include "ProjectFile.h"
#include "ScopedRStr.h"
#include "TArray.h"

namespace Gdiplus {
class Bitmap;
class Font;
class Graphics;
}  // namespace Gdiplus

// A point of a tab's outline, relative to the tab's left position and the strip's bottom line,
// x to the right and y upward.
struct TAB_POINT {
  float x;
  float y;
};

// One tab of the strip: a file shown in the editor or held by its entry.
struct CTab {
  CScopedRStr name;
  CProjectTab* tab = nullptr;   // borrowed
  TAB_POINT points[5] = {};     // P0..P4
  float left = 0;
  bool active = false;
  bool modified = false;
};

// The self-drawn band of tabs across the top of the project window, painted through a back
// buffer. Not a window: the project window sizes it, paints it and feeds it the mouse.
class CTabStrip {
 public:
  enum Colour {
    kBackground,
    kTopNormal,
    kBottomNormal,
    kTopHot,
    kBottomHot,
    kTopActive,
    kBottomActive,
    kActiveOutline,
    kInactiveOutline,
    kBottomModified,
    kText,
    kHotButtonOutline,
    kHotButtonFill,
    kColourCount
  };

  // The icons stay the caller's.
  CTabStrip(HICON closeIcon, HICON listIcon);
  ~CTabStrip();
  CTabStrip(const CTabStrip&) = delete;
  CTabStrip& operator=(const CTabStrip&) = delete;

  // Fonts, icon sizes and the tab metrics, from the window's device context.
  HRESULT Measure(HWND window);
  void SetColours(bool dark);
  void Resize(int width);
  // A new tab at the front (index 0), inactive and unmodified.
  HRESULT AddTab(HDC dc, RStr name, CProjectTab* tab);
  // A tab that is not laid out moves to the front first.
  HRESULT Activate(int64_t index);
  int64_t ActiveIndex() const;
  HRESULT RemoveTab(int64_t index);
  // The index of the tab that shows `tab`, -1 for none.
  int64_t IndexOf(const CProjectTab* tab) const;
  int64_t Count() const { return m_tabs.count; }
  // Tabs [0, VisibleCount()) are laid out and drawn.
  int64_t VisibleCount() const { return m_visibleCount; }
  int64_t HotTab() const { return m_hotTab; }
  // The tab at index, in display order; null outside the strip.
  const CTab* TabAt(int64_t index) const;
  CProjectTab* EntryAt(int64_t index) const;
  bool IsModified(int64_t index) const;
  void SetModified(int64_t index, bool modified);

  void Paint(HDC dc);
  CProjectTab* HitTab(int x, int y) const;
  bool HitListButton(int x, int y) const;
  bool HitCloseButton(int x, int y) const;
  // Updates the hot state; true when the strip must be repainted.
  bool TrackHover(int x, int y);
  // The list of every tab sorted by name, right-aligned at `point`; destroys `menu`.
  bool ShowTabList(HWND owner, int64_t* index, POINT point, HMENU menu);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Pad() const { return m_pad; }
  float Unit() const { return m_unit; }
  float TabHeight() const { return m_tabHeight; }
  int ButtonsWidth() const { return m_buttonsWidth; }
  UINT32 ColourOf(Colour role) const { return m_colours[role]; }

 private:
  void Relayout();
  // The index of the laid-out tab under the point, the rightmost of overlapping ones; -1 for none.
  int64_t TabAt(float x, float y) const;
  void DrawTab(Gdiplus::Graphics& graphics, const CTab& tab, Gdiplus::Font* font, bool hot);
  void DrawButton(Gdiplus::Graphics& graphics, HICON icon, int x, int centreY, int width, int height, bool hot);
  bool HitButton(int x, int y, int left, int width, int height) const;

  HICON m_closeIcon;
  HICON m_listIcon;
  Gdiplus::Bitmap* m_backBuffer = nullptr;
  Gdiplus::Font* m_normalFont = nullptr;
  Gdiplus::Font* m_activeFont = nullptr;
  float m_fontHeight = 0;
  float m_tabHeight = 0;  // h
  float m_unit = 0;       // u
  float m_raisedHeight = 0;
  float m_slant = 0;
  int m_width = 0;
  int m_height = 0;
  int m_listWidth = 0, m_listHeight = 0;
  int m_closeWidth = 0, m_closeHeight = 0;
  int m_buttonsWidth = 0;
  int m_pad = 0;
  UINT32 m_colours[kColourCount];
  BOOL m_closeHot = FALSE;
  BOOL m_listHot = FALSE;
  TArray<CTab*> m_tabs;  // display order, left to right; owned
  int64_t m_visibleCount = 0;
  int64_t m_hotTab = -1;
};
