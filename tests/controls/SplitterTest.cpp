/*
 * Tests for the splitter control: its 3×3 pattern bitmap resource, its window class, its
 * DPI-scaled width, its background painting, and mouse dragging that resizes the pane. The tests
 * run against a CHostWindow whose WM_SIZE handler moves the bar to the pane's right edge. A
 * position read after a drag therefore reflects both the pane resize and the parent's layout, and
 * the host's layouts counter shows how many WM_SIZE messages arrived. ScopedScale swaps the global
 * DPI values for a single case and restores them when it goes out of scope.
 */
#include <gtest/gtest.h>
#include "DisplayMetrics.h"
#include "HostWindow.h"
#include "Splitter.h"

namespace {

constexpr COLORREF kLight = RGB(33, 171, 255);
constexpr COLORREF kDark = RGB(17, 91, 135);

class ScopedScale {
 public:
  // The current globals are saved in the initializer list, before the body overwrites them.
  explicit ScopedScale(int dpi) : m_dpi(g_dpiX), m_scale(g_scaleX) {
    g_dpiX = dpi;
    // For example, 144 dpi gives a scale of 1.5.
    g_scaleX = static_cast<float>(dpi) / 96.0f;
  }
  ~ScopedScale() {
    g_dpiX = m_dpi;
    g_scaleX = m_scale;
  }

 private:
  int m_dpi;
  float m_scale;
};

HRESULT EnsureRegistered() {
  // A function-local static, so registration runs once per process and later calls return that
  // first result. A second Register call fails with ERROR_CLASS_ALREADY_EXISTS.
  static HRESULT registered = CSplitter::Register(GetModuleHandleW(nullptr));
  return registered;
}

// Going through short and then WORD keeps a negative x such as -29 as its 16-bit two's-complement
// form in the low word. The receiver can then sign-extend it back.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), y); }

int WidthOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect.right - rect.left;
}

int LeftInParent(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // Converts the screen rectangle into the parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect.left;
}

TEST(SplitterBitmap, IsThreeByThreeTwentyFourBitsWithTheDottedLine) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kSplitterBitmapId), reinterpret_cast<LPCWSTR>(RT_BITMAP));
  ASSERT_NE(nullptr, resource);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  ASSERT_NE(nullptr, data);
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  EXPECT_EQ(3, header->biWidth);
  EXPECT_EQ(3, header->biHeight);  // bottom-up rows
  EXPECT_EQ(24, header->biBitCount);
  EXPECT_EQ(static_cast<DWORD>(BI_RGB), header->biCompression);
  // The 24-bit BI_RGB pixel rows start right after the header.
  const BYTE* pixels = data + header->biSize;
  const COLORREF expectedFromTop[3][3] = {{kLight, kDark, kLight}, {kLight, kLight, kLight}, {kLight, kDark, kLight}};
  for (int row = 0; row < 3; ++row) {
    // Rows are stored bottom-up, so row 0 from the top is the third stored line, at byte offset
    // 24.
    const BYTE* line = pixels + (2 - row) * 12;  // 9 bytes padded to 12
    for (int column = 0; column < 3; ++column) {
      const BYTE* p = line + column * 3;
      // Each stored pixel is blue, green, red, so p[2] is the red byte.
      EXPECT_EQ(expectedFromTop[row][column], RGB(p[2], p[1], p[0])) << "row " << row << " column " << column;
    }
  }
}

TEST(SplitterClass, RegistersSplitterCls) {
  ASSERT_EQ(S_OK, EnsureRegistered());
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"SplitterCls", &wc));
  EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW), wc.style);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZEWE), wc.hCursor);
  EXPECT_EQ(nullptr, wc.hbrBackground);
  EXPECT_EQ(nullptr, wc.hIcon);
  EXPECT_EQ(nullptr, wc.lpszMenuName);
  EXPECT_EQ(0, wc.cbClsExtra);
  EXPECT_EQ(0, wc.cbWndExtra);
  // A null module is rejected before any registration is attempted.
  EXPECT_EQ(E_INVALIDARG, CSplitter::Register(nullptr));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS), CSplitter::Register(GetModuleHandleW(nullptr)));
}

class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, EnsureRegistered());
    ASSERT_EQ(S_OK, CHostWindow::Make(600, 400, &m_host));
    // The pane is a 150×400 STATIC child at the host's left edge. The host's layout reads its
    // position through m_host->pane.
    m_host->pane = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 150, 400, m_host->Window(),
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, m_host->pane);
  }
  void TearDown() override {
    if (m_splitter) {
      if (m_host) m_host->Destroy();
      m_splitter->Release();
    }
    if (m_host) {
      m_host->Destroy();
      m_host->Release();
    }
  }
  void MakeSplitter() {
    m_splitter = new CSplitter(GetModuleHandleW(nullptr));
    ASSERT_EQ(S_OK, m_splitter->Create(m_host->Window(), m_host->pane));
    m_host->splitter = m_splitter->Window();
    m_host->splitterWidth = m_splitter->Width();
    // Puts the bar at x=150, the pane's right edge, at full height, the same place the host's
    // WM_SIZE layout would put it.
    MoveWindow(m_splitter->Window(), 150, 0, m_splitter->Width(), 400, TRUE);
  }

  CHostWindow* m_host = nullptr;
  CSplitter* m_splitter = nullptr;
};

TEST_F(SplitterTest, WidthFollowsTheScale) {
  struct {
    int dpi;
    int width;
  } cases[] = {{96, 3}, {144, 4}, {120, 3}, {192, 6}};
  for (auto& c : cases) {
    ScopedScale scale(c.dpi);
    CSplitter* splitter = new CSplitter(GetModuleHandleW(nullptr));
    ASSERT_EQ(S_OK, splitter->Create(m_host->Window(), m_host->pane));
    EXPECT_EQ(c.width, splitter->Width()) << c.dpi;
    EXPECT_EQ(c.width, WidthOf(splitter->Window())) << c.dpi;
    RECT rect;
    GetWindowRect(splitter->Window(), &rect);
    // A new bar is 10 pixels tall until a layout moves it.
    EXPECT_EQ(10, rect.bottom - rect.top);
    EXPECT_TRUE(IsWindowVisible(m_host->Window()) || (GetWindowLongW(splitter->Window(), GWL_STYLE) & WS_VISIBLE));
    EXPECT_EQ(m_host->Window(), GetParent(splitter->Window()));
    // A second Create on an object that already has a window is refused.
    EXPECT_EQ(E_UNEXPECTED, splitter->Create(m_host->Window(), m_host->pane));
    splitter->Destroy();
    EXPECT_EQ(nullptr, splitter->PatternBrush());  // deleted with the window
    splitter->Release();
  }
}

TEST_F(SplitterTest, WithoutTheBitmapCreationFails) {
  // Loading kernel32.dll gives a module that lacks the splitter bitmap resource.
  HMODULE noBitmap = GetModuleHandleW(L"kernel32.dll");
  CSplitter* splitter = new CSplitter(noBitmap);
  // A module without bitmaps reports the missing type, one with other bitmaps the missing name.
  HRESULT hr = splitter->Create(m_host->Window(), m_host->pane);
  EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND) ||
              hr == HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND))
      << std::hex << hr;
  // A failed Create leaves no window behind, so Release alone frees the object.
  EXPECT_EQ(nullptr, splitter->Window());
  splitter->Release();
}

TEST_F(SplitterTest, QueryInterfaceGivesTheWindowPart) {
  MakeSplitter();
  IBaseWindow* window = nullptr;
  ASSERT_EQ(S_OK, m_splitter->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window)));
  HWND handle = nullptr;
  EXPECT_EQ(S_OK, window->GetWindow(&handle));
  EXPECT_EQ(m_splitter->Window(), handle);
  IOleWindow* ole = nullptr;
  EXPECT_EQ(S_OK, window->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole)));
  void* other = nullptr;
  // Interfaces outside the window part, such as IDispatch, are refused.
  EXPECT_EQ(E_NOINTERFACE, m_splitter->QueryInterface(IID_IDispatch, &other));
  ole->Release();
  window->Release();
}

TEST_F(SplitterTest, ErasePaintsTheTiledPattern) {
  MakeSplitter();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 3, 10);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, canvas);
  // The canvas is filled with black first, so any pixel the erase leaves untouched would read
  // black.
  PatBlt(memory, 0, 0, 3, 10, BLACKNESS);
  SendMessageW(m_splitter->Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(kLight, GetPixel(memory, 0, y)) << y;
    EXPECT_EQ(kLight, GetPixel(memory, 2, y)) << y;
    // The 3×3 tile repeats down the 10 rows. The middle column is light only where y%3 is 1 (y=1,
    // 4, 7) and dark elsewhere.
    EXPECT_EQ(y % 3 == 1 ? kLight : kDark, GetPixel(memory, 1, y)) << y;
  }
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
}

TEST_F(SplitterTest, DraggingResizesThePaneAndLaysTheParentOut) {
  MakeSplitter();
  HWND bar = m_splitter->Window();
  // Pressing at x=1 inside the bar starts a drag and captures the mouse to the bar.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 50));
  EXPECT_TRUE(m_splitter->IsDragging());
  EXPECT_EQ(bar, GetCapture());

  // The width changes by the distance from the press point: 150 + (21 − 1) = 170. The resize
  // produces one WM_SIZE at the host's current 600×400 client size.
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(21, 50));  // 20 to the right
  EXPECT_EQ(170, WidthOf(m_host->pane));
  EXPECT_EQ(1, m_host->layouts);
  EXPECT_EQ(static_cast<WPARAM>(SIZE_RESTORED), m_host->lastSizeType);
  EXPECT_EQ(MAKELPARAM(600, 400), m_host->lastSizeParam);
  EXPECT_EQ(170, LeftInParent(bar));  // the parent placed the bar at the pane's new edge

  // The bar has moved to x=170, so this x is relative to its new position. The width becomes 170 +
  // (−29 − 1) = 140, which means the width is adjusted from its current value, not from the value
  // at the press.
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(-29, 50));  // 30 to the left of the bar
  EXPECT_EQ(140, WidthOf(m_host->pane));
  EXPECT_EQ(140, LeftInParent(bar));
  EXPECT_EQ(2, m_host->layouts);
  // Only the pane's width changes; its left edge stays at 0.
  EXPECT_EQ(0, LeftInParent(m_host->pane));

  SendMessageW(bar, WM_LBUTTONUP, 0, At(-29, 50));
  EXPECT_FALSE(m_splitter->IsDragging());
  EXPECT_EQ(nullptr, GetCapture());

  SendMessageW(bar, WM_MOUSEMOVE, 0, At(60, 50));  // no button: nothing moves
  EXPECT_EQ(140, WidthOf(m_host->pane));
  EXPECT_EQ(2, m_host->layouts);
}

TEST_F(SplitterTest, NoLimitsOnThePaneWidth) {
  MakeSplitter();
  HWND bar = m_splitter->Window();
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(0, 5));
  // From a press at x=0, this move gives 150 − 150 = 0 and is not clamped. The next move, from the
  // bar now at 0, gives 590.
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(-150, 5));
  EXPECT_EQ(0, WidthOf(m_host->pane));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(590, 5));
  EXPECT_EQ(590, WidthOf(m_host->pane));
  SendMessageW(bar, WM_LBUTTONUP, 0, At(0, 5));
}

TEST_F(SplitterTest, MovesAndReleasesWithoutAPressChangeNothing) {
  MakeSplitter();
  HWND bar = m_splitter->Window();
  // The host owns the capture before any press on the bar.
  SetCapture(m_host->Window());  // someone else's capture
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(40, 5));
  SendMessageW(bar, WM_LBUTTONUP, 0, At(40, 5));
  EXPECT_EQ(150, WidthOf(m_host->pane));
  EXPECT_EQ(0, m_host->layouts);
  // Moves and releases without a press leave another window's capture in place.
  EXPECT_EQ(m_host->Window(), GetCapture());
  ReleaseCapture();
}

TEST_F(SplitterTest, LosingTheCaptureEndsTheDrag) {
  MakeSplitter();
  HWND bar = m_splitter->Window();
  struct {
    const char* what;
    void (*takeAway)(HWND host);
  } cases[] = {
      {"another window captures the mouse", [](HWND host) { SetCapture(host); }},
      {"the capture is released", [](HWND) { ReleaseCapture(); }},
  };
  for (const auto& c : cases) {
    int before = WidthOf(m_host->pane);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 50));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(11, 50));
    ASSERT_EQ(before + 10, WidthOf(m_host->pane)) << c.what;
    int layouts = m_host->layouts;
    // Either way, the bar stops being the capture window, and the drag must end.
    c.takeAway(m_host->Window());
    EXPECT_FALSE(m_splitter->IsDragging()) << c.what;
    // Later moves, with or without the button, resize nothing.
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(41, 50));
    SendMessageW(bar, WM_MOUSEMOVE, 0, At(61, 50));
    EXPECT_EQ(before + 10, WidthOf(m_host->pane)) << c.what;
    EXPECT_EQ(layouts, m_host->layouts) << c.what;
    // The release that follows leaves the new owner's capture alone.
    HWND owner = GetCapture();
    SendMessageW(bar, WM_LBUTTONUP, 0, At(61, 50));
    EXPECT_EQ(owner, GetCapture()) << c.what;
    ReleaseCapture();
  }
}

TEST_F(SplitterTest, MovesWithoutTheButtonEndTheDrag) {
  MakeSplitter();
  HWND bar = m_splitter->Window();
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 50));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(6, 50));
  ASSERT_EQ(155, WidthOf(m_host->pane));
  // The button came up where the bar never heard of it.
  SendMessageW(bar, WM_MOUSEMOVE, 0, At(31, 50));
  EXPECT_EQ(155, WidthOf(m_host->pane));
  EXPECT_FALSE(m_splitter->IsDragging());
  EXPECT_EQ(nullptr, GetCapture());
  // Pressing again starts a fresh drag.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 50));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(3, 50));
  // The new drag measures from its own press: 155 + (3 − 1) = 157.
  EXPECT_EQ(157, WidthOf(m_host->pane));
  SendMessageW(bar, WM_LBUTTONUP, 0, At(3, 50));
}

// Sets a caller's flag from its destructor, so a test can see exactly when the last reference went
// away.
class CTrackedSplitter : public CSplitter {
 public:
  CTrackedSplitter(bool* destroyed) : CSplitter(GetModuleHandleW(nullptr)), m_destroyed(destroyed) {}
  ~CTrackedSplitter() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

TEST_F(SplitterTest, LivesUntilItsWindowIsDestroyed) {
  bool destroyed = false;
  CSplitter* splitter = new CTrackedSplitter(&destroyed);
  ASSERT_EQ(S_OK, splitter->Create(m_host->Window(), m_host->pane));
  HWND bar = splitter->Window();
  ASSERT_NE(nullptr, splitter->PatternBrush());
  // Create gives the window a reference, so dropping the caller's reference leaves a count of 1
  // and does not delete the object.
  EXPECT_EQ(1u, splitter->Release());  // the window's reference keeps it
  EXPECT_FALSE(destroyed);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 5));  // still served
  SendMessageW(bar, WM_LBUTTONUP, 0, At(1, 5));
  // Destroying the window releases the window's reference, which runs the destructor.
  DestroyWindow(bar);
  EXPECT_TRUE(destroyed);
}

}  // namespace
