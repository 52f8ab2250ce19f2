#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <thread>
#include "CustomMenu.h"
#include "HostWindow.h"
#include "TopDownDib.h"

namespace {

constexpr UINT kTestMenu = 500;
constexpr COLORREF kBackground = RGB(40, 40, 40);
constexpr COLORREF kSelectedBackground = RGB(80, 80, 80);
constexpr COLORREF kSeparator = RGB(120, 120, 120);
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kSelectedText = RGB(255, 255, 240);
constexpr COLORREF kDisabledText = RGB(128, 128, 128);
constexpr COLORREF kUntouched = RGB(255, 0, 255);

bool AllItems(HMENU menu, bool ownerDrawn) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, i, TRUE, &info)) return false;
    if (((info.fType & MFT_OWNERDRAW) != 0) != ownerDrawn) return false;
    if (info.hSubMenu && !AllItems(info.hSubMenu, ownerDrawn)) return false;
  }
  return true;
}

HBRUSH BackgroundOf(HMENU menu) {
  MENUINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIM_BACKGROUND;
  GetMenuInfo(menu, &info);
  return info.hbrBack;
}

// A 32-bit top-down canvas with a crisp (not anti-aliased) font, so that ink has exact colours.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    BITMAPINFO info = TopDownInfo(width, height);
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_oldBitmap = SelectObject(m_dc, m_bitmap);
    m_font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Arial");
    m_oldFont = SelectObject(m_dc, m_font);
    Fill(kUntouched);
  }
  ~Canvas() {
    SelectObject(m_dc, m_oldFont);
    SelectObject(m_dc, m_oldBitmap);
    DeleteObject(m_font);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  void Fill(COLORREF color) {
    for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  }
  COLORREF At(int x, int y) const {
    GdiFlush();
    DWORD p = m_bits[y * m_width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  bool Has(COLORREF color, const RECT& area) const {
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (At(x, y) == color) return true;
    return false;
  }
  // Leftmost and rightmost columns inside `area` holding a pixel other than `background`; -1 if none.
  int InkLeft(const RECT& area, COLORREF background) const {
    for (int x = area.left; x < area.right; ++x)
      for (int y = area.top; y < area.bottom; ++y)
        if (At(x, y) != background) return x;
    return -1;
  }
  int InkRight(const RECT& area, COLORREF background) const {
    for (int x = area.right - 1; x >= area.left; --x)
      for (int y = area.top; y < area.bottom; ++y)
        if (At(x, y) != background) return x;
    return -1;
  }
  HDC dc() const { return m_dc; }

 private:
  int m_width, m_height;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_oldBitmap, m_oldFont;
  HFONT m_font;
  DWORD* m_bits = nullptr;
};

// Where DrawTextW alone puts `text` in `rect` on a canvas like the item's: the reference the
// menu's drawing is measured against.
RECT ReferenceInk(const wchar_t* text, RECT rect, UINT format) {
  Canvas canvas(rect.right + 20, rect.bottom + 10);
  canvas.Fill(kBackground);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kText);
  DrawTextW(canvas.dc(), text, -1, &rect, format);
  RECT all = {0, 0, rect.right + 20, rect.bottom + 10};
  return RECT{canvas.InkLeft(all, kBackground), 0, canvas.InkRight(all, kBackground), 0};
}

class CustomMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CHostWindow::Make(400, 300, &m_host));
    m_bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTestMenu));
    ASSERT_NE(nullptr, m_bar);
    m_file = GetSubMenu(m_bar, 0);
    m_recent = GetSubMenu(m_file, 3);
    ASSERT_NE(nullptr, m_recent);
  }
  void TearDown() override {
    if (m_menu) {
      if (m_menu->AttachedWindow()) m_host->DetachSubclass(m_menu);
      delete m_menu;
    }
    DestroyMenu(m_bar);
    m_host->Destroy();
    m_host->Release();
  }
  // The creator's order: construct, colours, attach, load the popup's items.
  void AttachTo(HMENU menu, HMENU items) {
    m_menu = new CCustomMenu(menu);
    ASSERT_EQ(S_OK, m_menu->SetDarkColors());
    ASSERT_EQ(S_OK, m_host->AttachSubclass(m_menu));
    if (items) {
      ASSERT_EQ(S_OK, m_menu->LoadItems(items));
    }
  }
  LRESULT Draw(Canvas& canvas, UINT id, UINT state, RECT rect, HMENU menu = nullptr) {
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = id;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = state;
    draw.hwndItem = reinterpret_cast<HWND>(menu ? menu : m_file);
    draw.hDC = canvas.dc();
    draw.rcItem = rect;
    return SendMessageW(m_host->Window(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  }

  CHostWindow* m_host = nullptr;
  HMENU m_bar = nullptr, m_file = nullptr, m_recent = nullptr;
  CCustomMenu* m_menu = nullptr;
};

TEST_F(CustomMenuTest, AttachMakesEveryItemOwnerDrawnOnTheDarkBrush) {
  m_menu = new CCustomMenu(m_bar);
  EXPECT_EQ(nullptr, m_menu->BackgroundBrush());
  ASSERT_EQ(S_OK, m_menu->SetDarkColors());
  HBRUSH brush = m_menu->BackgroundBrush();
  ASSERT_NE(nullptr, brush);
  LOGBRUSH description = {};
  GetObjectW(brush, sizeof(description), &description);
  EXPECT_EQ(kBackground, description.lbColor);
  EXPECT_EQ(static_cast<UINT>(BS_SOLID), description.lbStyle);

  ASSERT_EQ(S_OK, m_host->AttachSubclass(m_menu));
  EXPECT_EQ(static_cast<IBaseWindow*>(m_host), m_menu->AttachedWindow());
  EXPECT_TRUE(AllItems(m_bar, true));
  EXPECT_EQ(brush, BackgroundOf(m_bar));
  EXPECT_EQ(brush, BackgroundOf(m_file));
  EXPECT_EQ(brush, BackgroundOf(m_recent));

  ASSERT_EQ(S_OK, m_host->DetachSubclass(m_menu));
  EXPECT_EQ(nullptr, m_menu->AttachedWindow());
  EXPECT_TRUE(AllItems(m_bar, false));
  EXPECT_EQ(GetSysColorBrush(COLOR_MENU), BackgroundOf(m_bar));
  EXPECT_EQ(GetSysColorBrush(COLOR_MENU), BackgroundOf(m_recent));
  // The texts survive the round trip.
  wchar_t text[64] = {};
  GetMenuStringW(m_bar, 40009, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(L"&Save File\tCtrl+S", text);
}

TEST_F(CustomMenuTest, SetDarkColorsReplacesTheBrush) {
  CCustomMenu menu(m_file);
  ASSERT_EQ(S_OK, menu.SetDarkColors());
  HBRUSH first = menu.BackgroundBrush();
  ASSERT_EQ(S_OK, menu.SetDarkColors());
  ASSERT_NE(nullptr, menu.BackgroundBrush());
  // The old brush is gone (unless the system handed its handle out again for the new one).
  if (first != menu.BackgroundBrush()) {
    EXPECT_EQ(0u, GetObjectType(first));
  }
}

TEST_F(CustomMenuTest, LoadItemsListsThePopupAndItsSubmenus) {
  CCustomMenu menu(m_bar);
  ASSERT_EQ(S_OK, menu.LoadItems(m_file));
  const auto& texts = menu.ItemTexts();
  struct {
    unsigned id;
    const wchar_t* text;
  } expected[] = {{40001, L"E&xit"},
                  {40005, L"&Open Project...\tCtrl+O"},
                  {40009, L"&Save File\tCtrl+S"},
                  {40101, L"first.vtproj"},
                  {40102, L"second.vtproj"}};
  for (auto& e : expected) {
    RStr text = 0;
    ASSERT_EQ(S_OK, texts.Find(e.id, &text)) << e.id;
    EXPECT_STREQ(e.text, RStrChars(text));
    EXPECT_EQ(wcslen(e.text), RStrLength(text));
  }
  // The "Recent" item has text too; separators have none.
  EXPECT_EQ(6, texts.entries.count);
  for (int64_t i = 1; i < texts.entries.count; ++i) EXPECT_LT(texts.entries.data[i - 1].key, texts.entries.data[i].key);

  // Loading another popup replaces the texts.
  HMENU project = GetSubMenu(m_bar, 1);
  ASSERT_EQ(S_OK, menu.LoadItems(project));
  EXPECT_EQ(3, texts.entries.count);
  RStr text = 0;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), texts.Find(40009, &text));
  EXPECT_EQ(S_OK, texts.Find(40012, &text));
}

TEST_F(CustomMenuTest, RepeatedItemIdStopsLoadingAndKeepsWhatCameBefore) {
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 1, L"one");
  AppendMenuW(popup, MF_STRING, 2, L"two");
  AppendMenuW(popup, MF_STRING, 1, L"one again");
  AppendMenuW(popup, MF_STRING, 3, L"three");
  CCustomMenu menu(popup);
  EXPECT_EQ(E_FAIL, menu.LoadItems(popup));
  EXPECT_EQ(2, menu.ItemTexts().entries.count);
  RStr text = 0;
  ASSERT_EQ(S_OK, menu.ItemTexts().Find(1, &text));
  EXPECT_STREQ(L"one", RStrChars(text));
  DestroyMenu(popup);
}

TEST_F(CustomMenuTest, OnlyMenuMeasureAndDrawAreHandled) {
  CCustomMenu menu(m_file);
  ASSERT_EQ(S_OK, menu.SetDarkColors());
  LRESULT result = 42;
  DRAWITEMSTRUCT button = {};
  button.CtlType = ODT_BUTTON;
  EXPECT_FALSE(menu.OnSubclassMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&button), &result));
  MEASUREITEMSTRUCT list = {};
  list.CtlType = ODT_LISTBOX;
  EXPECT_FALSE(menu.OnSubclassMessage(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&list), &result));
  EXPECT_FALSE(menu.OnSubclassMessage(nullptr, WM_PAINT, 0, 0, &result));
  EXPECT_EQ(42, result);
}

TEST_F(CustomMenuTest, MeasuresListedUnlistedAndSeparatorItems) {
  AttachTo(m_bar, m_file);
  HDC dc = GetDC(m_host->Window());
  auto extent = [&](const wchar_t* text) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    return size;
  };
  SIZE save = extent(L"&Save File\tCtrl+S");
  SIZE run = extent(L"&Run\tCtrl+F5");
  ReleaseDC(m_host->Window(), dc);

  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_MENU;
  measure.itemID = 40009;  // listed
  EXPECT_EQ(1, SendMessageW(m_host->Window(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_EQ(static_cast<UINT>(save.cx + save.cy + 4), measure.itemWidth);
  EXPECT_EQ(static_cast<UINT>(save.cy + 2), measure.itemHeight);

  measure = {};
  measure.CtlType = ODT_MENU;
  measure.itemID = 40012;  // in the menu, not in the loaded popup
  EXPECT_EQ(1, SendMessageW(m_host->Window(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_EQ(static_cast<UINT>(run.cx + 2), measure.itemWidth);
  EXPECT_EQ(static_cast<UINT>(run.cy + 2), measure.itemHeight);

  measure = {};
  measure.CtlType = ODT_MENU;
  measure.itemID = 0;  // separator
  measure.itemWidth = 5;
  EXPECT_EQ(1, SendMessageW(m_host->Window(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_EQ(7u, measure.itemWidth);
  EXPECT_EQ(6u, measure.itemHeight);
}

TEST_F(CustomMenuTest, ListedItemHasCheckColumnAndRightAlignedAccelerator) {
  AttachTo(m_bar, m_file);
  Canvas canvas(260, 40);
  const RECT item = {10, 10, 230, 30};  // 20 high
  ASSERT_EQ(1, Draw(canvas, 40009, 0, item));

  EXPECT_EQ(kBackground, canvas.At(10, 10));
  EXPECT_EQ(kBackground, canvas.At(229, 29));
  EXPECT_EQ(kUntouched, canvas.At(9, 10));
  EXPECT_EQ(kUntouched, canvas.At(230, 29));
  EXPECT_TRUE(canvas.Has(kText, item));

  // Accelerator: right-aligned 11 pixels in from the item's right edge.
  int inkRight = canvas.InkRight(item, kBackground);
  EXPECT_LT(inkRight, item.right - 11);
  RECT reference = ReferenceInk(L"Ctrl+S", RECT{0, 10, item.right - 11, 30}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  EXPECT_EQ(reference.right, inkRight);

  // Label: after the check-mark column (1-pixel inset + the item's height + 2).
  const int labelLeft = item.left + 1 + 20 + 2;
  RECT checkColumn = {item.left, item.top, labelLeft, item.bottom};
  EXPECT_EQ(-1, canvas.InkLeft(checkColumn, kBackground)) << "no check mark when unchecked";
  RECT label = ReferenceInk(L"&Save File", RECT{labelLeft, 10, item.right - 1, 30}, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(label.left, canvas.InkLeft(item, kBackground));
}

TEST_F(CustomMenuTest, CheckedItemDrawsTheCheckMarkInItsColumn) {
  AttachTo(m_bar, m_file);
  Canvas canvas(260, 40);
  const RECT item = {10, 10, 230, 30};
  ASSERT_EQ(1, Draw(canvas, 40009, ODS_CHECKED, item));
  RECT checkColumn = {item.left + 1, item.top, item.left + 1 + 20, item.bottom};
  EXPECT_NE(-1, canvas.InkLeft(checkColumn, kBackground));
  EXPECT_TRUE(canvas.Has(kText, checkColumn));
}

TEST_F(CustomMenuTest, StatesChooseBackgroundAndTextColours) {
  AttachTo(m_bar, m_file);
  const RECT item = {0, 0, 220, 20};
  struct {
    UINT state;
    COLORREF background;
    COLORREF text;
  } cases[] = {{0, kBackground, kText},
               {ODS_SELECTED, kSelectedBackground, kSelectedText},
               {ODS_DISABLED, kBackground, kDisabledText},
               {ODS_DISABLED | ODS_SELECTED, kSelectedBackground, kDisabledText}};
  for (auto& c : cases) {
    Canvas canvas(220, 20);
    ASSERT_EQ(1, Draw(canvas, 40005, c.state, item));
    EXPECT_EQ(c.background, canvas.At(0, 0)) << c.state;
    EXPECT_EQ(c.background, canvas.At(219, 19)) << c.state;
    EXPECT_TRUE(canvas.Has(c.text, item)) << c.state;
    // The device context's own colours are put back.
    EXPECT_EQ(static_cast<COLORREF>(RGB(0, 0, 0)), GetTextColor(canvas.dc()));
    EXPECT_EQ(OPAQUE, GetBkMode(canvas.dc()));
  }
}

TEST_F(CustomMenuTest, SeparatorIsAThinLineTenPixelsIn) {
  AttachTo(m_bar, m_file);
  struct {
    int height;
    int firstRow;
    int rows;
  } cases[] = {{6, 2, 2}, {7, 2, 3}, {8, 3, 2}, {3, 0, 3}};
  for (auto& c : cases) {
    Canvas canvas(240, 30);
    const RECT item = {10, 10, 230, 10 + c.height};
    ASSERT_EQ(1, Draw(canvas, 0, 0, item));
    for (int y = item.top; y < item.bottom; ++y) {
      bool line = y >= item.top + c.firstRow && y < item.top + c.firstRow + c.rows;
      COLORREF expected = line ? kSeparator : kBackground;
      EXPECT_EQ(kBackground, canvas.At(19, y)) << c.height << " row " << y;
      EXPECT_EQ(expected, canvas.At(20, y)) << c.height << " row " << y;
      EXPECT_EQ(expected, canvas.At(219, y)) << c.height << " row " << y;
      EXPECT_EQ(kBackground, canvas.At(220, y)) << c.height << " row " << y;
    }
  }
}

TEST_F(CustomMenuTest, UnlistedItemIsCentredWithoutCheckColumn) {
  AttachTo(m_bar, m_file);  // the Project popup's items are not listed
  Canvas canvas(240, 30);
  const RECT item = {0, 0, 200, 20};
  ASSERT_EQ(1, Draw(canvas, 40012, ODS_CHECKED, item, GetSubMenu(m_bar, 1)));
  RECT label = ReferenceInk(L"&Run", item, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  RECT accelerator = ReferenceInk(L"Ctrl+F5", RECT{0, 0, 190, 20}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  EXPECT_EQ(label.left, canvas.InkLeft(item, kBackground));
  EXPECT_EQ(accelerator.right, canvas.InkRight(item, kBackground));
}

// A menu bar in the dark theme, drawn by the system through the handler in a real window.
TEST_F(CustomMenuTest, MenuBarIsDrawnDarkWithCentredItems) {
  ASSERT_TRUE(SetMenu(m_host->Window(), m_bar));
  AttachTo(m_bar, nullptr);
  ShowWindow(m_host->Window(), SW_SHOWNOACTIVATE);
  DrawMenuBar(m_host->Window());
  RedrawWindow(m_host->Window(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  MSG msg;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 500;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(20);
  }
  RECT file = {}, frame = {};
  ASSERT_TRUE(GetMenuItemRect(m_host->Window(), m_bar, 0, &file));
  GetWindowRect(m_host->Window(), &frame);
  OffsetRect(&file, -frame.left, -frame.top);
  // Read through the window's own device context: the screen may show other programs' windows.
  HDC dc = GetWindowDC(m_host->Window());
  int dark = 0, ink = 0, inkLeft = file.right, inkRight = file.left;
  for (int y = file.top; y < file.bottom; ++y) {
    for (int x = file.left; x < file.right; ++x) {
      COLORREF pixel = GetPixel(dc, x, y);
      if (pixel == kBackground) {
        ++dark;
      } else if (pixel == kText || GetRValue(pixel) > 150) {
        ++ink;
        if (x < inkLeft) inkLeft = x;
        if (x > inkRight) inkRight = x;
      }
    }
  }
  ReleaseDC(m_host->Window(), dc);
  if (const char* hold = getenv("VT_DARK_MENU_HOLD_MS")) Sleep(static_cast<DWORD>(atoi(hold)));
  SetMenu(m_host->Window(), nullptr);
  int area = (file.right - file.left) * (file.bottom - file.top);
  EXPECT_GT(dark, area / 2) << "the item's background is dark";
  ASSERT_GT(ink, 0) << "the item's text is drawn";
  // Centred: the text's ink leaves about as much room on the left as on the right (the glyphs'
  // side bearings make up the few pixels of difference; a check-mark column would add 20).
  int leftRoom = inkLeft - file.left, rightRoom = file.right - 1 - inkRight;
  EXPECT_LE(abs(leftRoom - rightRoom), 4) << leftRoom << " / " << rightRoom;
}

// The visible popup-menu window of the given thread, if any (other programs on the same display
// may have menus of their own).
HWND VisibleMenuOf(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32768") != 0 || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

struct TrackedLook {
  bool undisturbed = false;  // the menu stayed open, its first item highlighted, until closed here
  int darkShare = -1;        // percent of the menu window in the background colour
  int selectedPixels = -1;   // pixels in the selected background after highlighting an item
};

// Tracks `popup` from `host` while a second thread looks at the menu window, highlights the first item
// with the keyboard, looks again and closes the menu with Escape.
bool FirstItemHighlighted(HMENU popup) { return (GetMenuState(popup, 0, MF_BYPOSITION) & MF_HILITE) != 0; }

TrackedLook TrackAndLook(HMENU popup, HWND host) {
  TrackedLook look;
  DWORD thread = GetCurrentThreadId();
  std::thread observer([&] {
    HWND menuWindow = nullptr;
    for (int i = 0; i < 250 && !menuWindow; ++i) {
      Sleep(20);
      menuWindow = VisibleMenuOf(thread);
    }
    if (!menuWindow) return;
    Sleep(300);
    // Read through the menu window's own device context: the screen may show other programs'
    // windows on top of it.
    RECT rect;
    GetWindowRect(menuWindow, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    HDC dc = GetWindowDC(menuWindow);
    auto count = [&](COLORREF color) {
      int n = 0;
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
          if (GetPixel(dc, x, y) == color) ++n;
      return n;
    };
    int total = (rect.right - rect.left) * (rect.bottom - rect.top);
    look.darkShare = total ? 100 * count(kBackground) / total : 0;
    PostMessageW(host, WM_KEYDOWN, VK_DOWN, 0);
    for (int i = 0; i < 50 && !FirstItemHighlighted(popup); ++i) Sleep(20);
    Sleep(200);
    bool highlighted = FirstItemHighlighted(popup);
    look.selectedPixels = count(kSelectedBackground);
    highlighted = highlighted && FirstItemHighlighted(popup);
    ReleaseDC(menuWindow, dc);
    if (const char* hold = getenv("VT_DARK_MENU_HOLD_MS")) Sleep(static_cast<DWORD>(atoi(hold)));
    look.undisturbed = highlighted && VisibleMenuOf(thread) == menuWindow;
    for (int i = 0; i < 50 && VisibleMenuOf(thread); ++i) {
      PostMessageW(host, i < 10 ? WM_KEYDOWN : WM_CANCELMODE, VK_ESCAPE, 0);
      Sleep(100);
    }
  });
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, 0, host, nullptr);
  observer.join();
  return look;
}

// Opens the File popup for real and looks at the screen while it is up. With VT_DARK_MENU_HOLD_MS
// set, this and the menu-bar test keep their menus up that long after the checks, for a screenshot.
TEST_F(CustomMenuTest, TrackedPopupIsDrawnDark) {
  AttachTo(m_file, m_file);
  ShowWindow(m_host->Window(), SW_SHOW);
  UpdateWindow(m_host->Window());
  // Another program activating a window on the same display, or the pointer passing over the
  // menu, closes the menu or moves its highlight; only a look at an undisturbed menu counts.
  TrackedLook look;
  for (int attempt = 0; attempt < 5 && !look.undisturbed; ++attempt) {
    SetForegroundWindow(m_host->Window());
    look = TrackAndLook(m_file, m_host->Window());
  }
  ASSERT_TRUE(look.undisturbed) << "the menu never stayed open";
  EXPECT_GT(look.darkShare, 50) << "share of the menu window in the dark background colour";
  EXPECT_GT(look.selectedPixels, 100) << "pixels of the selected item's background";
}

}  // namespace
