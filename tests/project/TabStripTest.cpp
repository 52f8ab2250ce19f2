// The tab strip's metrics, layout, activation, hit tests, hover state and drawing.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "DisplayMetrics.h"
#include "ProjectFixture.h"
#include "TabStrip.h"
#include "resource.h"

namespace {
// A plain entry for each tab; the strip only borrows it.
struct Entries {
  // The tabs hold raw pointers into these objects. Moving the vector moves only the unique_ptrs,
  // so the addresses stay fixed as tabs are added.
  std::vector<std::unique_ptr<CProjectFile>> files;
  CProjectTab* Make() {
    files.push_back(std::make_unique<CProjectFile>());
    return files.back().get();
  }
};

class TabStripTest : public ProjectFixture {
 protected:
  // The DPI and scale globals are saved because MakeStrip and the DPI test overwrite them.
  // TearDown puts them back.
  void SetUp() override {
    ProjectFixture::SetUp();
    savedDpi = g_dpiY;
    savedX = g_scaleX;
    savedY = g_scaleY;
    // With a size of 0 and no flags, LoadImageW keeps the icon resource's own size. The width
    // checks count these icons as 8 and 9 pixels.
    closeIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TAB_CLOSE), IMAGE_ICON, 0, 0, 0));
    listIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TAB_LIST), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(nullptr, closeIcon);
    ASSERT_NE(nullptr, listIcon);
  }
  void TearDown() override {
    // strip is declared before entries, so it would otherwise be destroyed after the entries its
    // tabs point to; resetting it here avoids that.
    strip.reset();
    DestroyIcon(closeIcon);
    DestroyIcon(listIcon);
    g_dpiY = savedDpi;
    g_scaleX = savedX;
    g_scaleY = savedY;
    ProjectFixture::TearDown();
  }
  // The globals are set before the strip is built and measured, since Pad and Unit follow them.
  // Resize then lays the strip out for the given width.
  void MakeStrip(int dpi, int width) {
    g_dpiY = dpi;
    g_scaleX = g_scaleY = dpi / 96.0f;
    strip = std::make_unique<CTabStrip>(closeIcon, listIcon);
    ASSERT_EQ(S_OK, strip->Measure(parent));
    strip->SetColours(false);
    strip->Resize(width);
  }
  // Adds a tab named name over a new entry and returns that entry. The test's own reference to the
  // text is released once AddTab returns.
  CProjectTab* Add(const wchar_t* name) {
    RStr text = 0;
    RStrCreate(static_cast<unsigned>(wcslen(name)), name, &text);
    CProjectTab* entry = entries.Make();
    HDC dc = GetDC(parent);
    EXPECT_EQ(S_OK, strip->AddTab(dc, text, entry));
    ReleaseDC(parent, dc);
    RStrRelease(text);
    return entry;
  }
  // The point of a tab's outline as drawn.
  POINT Absolute(const CTab* tab, int k) {
    // Tab points are relative to tab->left and are measured upward from the strip's bottom row, so
    // y is flipped. With Height 30, a point at y 0 lands on row 29.
    return {static_cast<LONG>(tab->left + tab->points[k].x), static_cast<LONG>(strip->Height() - 1 - tab->points[k].y)};
  }

  HICON closeIcon = nullptr, listIcon = nullptr;
  std::unique_ptr<CTabStrip> strip;
  Entries entries;
  int savedDpi = 96;
  float savedX = 1, savedY = 1;
};
}  // namespace

TEST_F(TabStripTest, MetricsFollowTheScreenDpi) {
  struct {
    int dpi;
    int pad;
    float unit;
  } cases[] = {{96, 4, 3.0f}, {144, 6, 4.5f}};
  for (const auto& c : cases) {
    MakeStrip(c.dpi, 600);
    EXPECT_EQ(c.pad, strip->Pad()) << c.dpi;
    EXPECT_FLOAT_EQ(c.unit, strip->Unit()) << c.dpi;
    EXPECT_GT(strip->TabHeight(), 2 * c.unit);
    // The strip is the tab's height plus a unit above and below and one bottom row, truncated. At
    // 96 dpi that adds 7 to TabHeight.
    EXPECT_EQ(static_cast<int>(strip->TabHeight() + c.unit + c.unit + 1.0f), strip->Height());
    // Both icons are 8 or 9 pixels wide: 5 pads around them.
    EXPECT_EQ(5 * c.pad + 8 + 9, strip->ButtonsWidth());
  }
}

TEST_F(TabStripTest, NewTabsEnterAtTheFrontAndOverlapTheirNeighbour) {
  MakeStrip(96, 800);
  CProjectTab* first = Add(L"first.vantra");
  CProjectTab* second = Add(L"second.vantra");
  ASSERT_EQ(2, strip->Count());
  // The tab added last comes first.
  EXPECT_EQ(second, strip->EntryAt(0));
  EXPECT_EQ(first, strip->EntryAt(1));
  EXPECT_EQ(2, strip->VisibleCount());
  const float h = strip->TabHeight(), u = strip->Unit();
  const CTab* left = strip->TabAt(0);
  // The first tab starts at int(h), and its slanted left edge reaches back h, to about x 0.
  EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(h)), left->left);
  EXPECT_FLOAT_EQ(-h, left->points[0].x);
  EXPECT_FLOAT_EQ(h, left->points[1].y);
  // The bottom-right corner lies one unit beyond points[2], and points[3] lies one unit below the
  // top.
  EXPECT_FLOAT_EQ(left->points[2].x + u, left->points[4].x);
  EXPECT_FLOAT_EQ(h - u, left->points[3].y);
  const int right = static_cast<int>(left->left) + static_cast<int>(left->points[4].x);
  // The next tab starts half a tab height after this one's right end, and its own slant reaches
  // back a full h, so the two overlap. Example: h 20.7 and a right end at 120 put the next left
  // edge at 130, whose slant reaches back to about 109.3.
  EXPECT_FLOAT_EQ(static_cast<float>(right + static_cast<int>(h * 0.5f)), strip->TabAt(1)->left);
  // Adding tabs does not activate any of them.
  EXPECT_EQ(-1, strip->ActiveIndex());
}

TEST_F(TabStripTest, TabsPastTheWidthAreHiddenAndActivatingOneMovesItToTheFront) {
  MakeStrip(96, 400);
  std::vector<CProjectTab*> added;
  for (int i = 0; i < 12; ++i) added.push_back(Add(L"script.vantra"));
  ASSERT_GT(strip->VisibleCount(), 0);
  ASSERT_LT(strip->VisibleCount(), 12);
  // Every laid-out tab ends left of the buttons.
  for (int64_t i = 0; i < strip->VisibleCount(); ++i) {
    const CTab* tab = strip->TabAt(i);
    // Tab ends are truncated the same way layout truncates them, and none may run into the
    // buttons.
    EXPECT_LE(static_cast<int>(tab->left) + static_cast<int>(tab->points[4].x), 400 - strip->ButtonsWidth());
  }
  // A visible tab is activated in place.
  const int64_t visible = strip->VisibleCount();
  CProjectTab* second = strip->EntryAt(1);
  ASSERT_EQ(S_OK, strip->Activate(1));
  EXPECT_EQ(second, strip->EntryAt(1));
  EXPECT_EQ(1, strip->ActiveIndex());
  // The active tab is raised: its slant reaches one unit further left than an inactive tab's -h.
  EXPECT_FLOAT_EQ(-strip->TabHeight() - strip->Unit(), strip->TabAt(1)->points[0].x);
  // The last (hidden) tab comes to the front; the others move one place right.
  CProjectTab* hidden = strip->EntryAt(11);
  CProjectTab* formerFirst = strip->EntryAt(0);
  // The hidden entry moves to index 0, and the visible count stays as it was.
  ASSERT_EQ(S_OK, strip->Activate(11));
  EXPECT_EQ(hidden, strip->EntryAt(0));
  EXPECT_EQ(formerFirst, strip->EntryAt(1));
  EXPECT_EQ(0, strip->ActiveIndex());
  EXPECT_EQ(visible, strip->VisibleCount());
  // The tab that stopped being active is lowered again.
  EXPECT_FLOAT_EQ(-strip->TabHeight(), strip->TabAt(2)->points[0].x);
  EXPECT_FLOAT_EQ(strip->TabHeight(), strip->TabAt(2)->points[1].y);
  // Out-of-range indexes fail with this code and leave the active tab as it was.
  EXPECT_EQ(static_cast<HRESULT>(0x80070585), strip->Activate(12));
  EXPECT_EQ(static_cast<HRESULT>(0x80070585), strip->Activate(-1));
  EXPECT_EQ(0, strip->ActiveIndex());
}

TEST_F(TabStripTest, ResizingLaysTheTabsOutAgain) {
  MakeStrip(96, 2000);
  for (int i = 0; i < 10; ++i) Add(L"module.vantra");
  EXPECT_EQ(10, strip->VisibleCount());
  strip->Resize(300);
  // Shrinking re-lays the strip out, and widening again shows all ten tabs.
  const int64_t narrow = strip->VisibleCount();
  EXPECT_LT(narrow, 10);
  strip->Resize(2000);
  EXPECT_EQ(10, strip->VisibleCount());
  strip->Resize(10);  // narrower than the buttons: nothing fits
  EXPECT_EQ(0, strip->VisibleCount());
}

TEST_F(TabStripTest, HitTestsGiveOverlapsToTheTabOnTheRight) {
  MakeStrip(144, 800);
  CProjectTab* right = Add(L"b.vantra");
  CProjectTab* left = Add(L"a.vantra");
  // Tab 1, the "b.vantra" entry, becomes active and raised.
  ASSERT_EQ(S_OK, strip->Activate(1));
  const CTab* leftTab = strip->TabAt(0);
  const CTab* rightTab = strip->TabAt(1);
  // One row above the strip's bottom line.
  const int bottom = strip->Height() - 2;
  // Just left of the left tab's bottom-right corner lies under the right tab's slanted edge too.
  POINT corner = Absolute(leftTab, 4);
  // The right tab's slant starts left of corner.x - 1, so corner.x - 2 lies inside both tabs.
  ASSERT_LT(Absolute(rightTab, 0).x, corner.x - 1);
  EXPECT_EQ(right, strip->HitTab(corner.x - 2, bottom));
  // The middle of the left tab's top edge is the left tab's alone.
  POINT top = Absolute(leftTab, 1);
  EXPECT_EQ(left, strip->HitTab(top.x + 5, top.y + 2));
  EXPECT_EQ(nullptr, strip->HitTab(top.x + 5, 0));  // above the inactive tab
  // Near the right end, where the buttons are, no tab answers.
  EXPECT_EQ(nullptr, strip->HitTab(790, bottom));
  // The raised active tab reaches one unit higher.
  POINT raised = Absolute(rightTab, 1);
  // One row above the inactive tab's top edge, the raised tab still answers.
  EXPECT_EQ(right, strip->HitTab(raised.x + 5, raised.y + 1));
}

TEST_F(TabStripTest, ButtonsAnswerOnlyWithTabs) {
  MakeStrip(96, 600);
  const int listX = 600 - strip->ButtonsWidth();
  const int y = strip->Height() / 2;
  // With no tabs, neither button answers.
  EXPECT_FALSE(strip->HitListButton(listX + 2, y));
  EXPECT_FALSE(strip->HitCloseButton(599 - strip->Pad(), y));
  Add(L"main.vantra");
  EXPECT_TRUE(strip->HitListButton(listX, y));
  EXPECT_FALSE(strip->HitListButton(listX - 1, y));
  // At 96 dpi: pad 4 gives listX 563 and closeX 580, so the close button covers 580 to 595.
  const int closeX = listX + 2 * strip->Pad() + 9;  // the list icon is 9 pixels wide
  EXPECT_TRUE(strip->HitListButton(closeX - 1, y));
  EXPECT_FALSE(strip->HitCloseButton(closeX - 1, y));
  EXPECT_TRUE(strip->HitCloseButton(closeX, y));
  EXPECT_TRUE(strip->HitCloseButton(closeX + 2 * strip->Pad() + 8 - 1, y));
  EXPECT_FALSE(strip->HitCloseButton(closeX + 2 * strip->Pad() + 8, y));
}

TEST_F(TabStripTest, HoverChangesOnlyWhenTheHotPartChanges) {
  MakeStrip(96, 600);
  Add(L"main.vantra");
  POINT inside = Absolute(strip->TabAt(0), 1);
  inside.x += 5;
  inside.y += 3;
  // The first entry into a tab changes the hot part. Moving one pixel inside the same tab does
  // not.
  EXPECT_TRUE(strip->TrackHover(inside.x, inside.y));
  EXPECT_EQ(0, strip->HotTab());
  EXPECT_FALSE(strip->TrackHover(inside.x + 1, inside.y));
  const int listX = 600 - strip->ButtonsWidth();
  EXPECT_TRUE(strip->TrackHover(listX + 1, strip->Height() / 2));
  // A button is now hot, not a tab.
  EXPECT_EQ(-1, strip->HotTab());
  EXPECT_FALSE(strip->TrackHover(listX + 2, strip->Height() / 2));
  // Leaving the list button for the top row changes the hot part again; the next pixel along that
  // row does not.
  EXPECT_TRUE(strip->TrackHover(590, 0));
  EXPECT_FALSE(strip->TrackHover(591, 0));
}

TEST_F(TabStripTest, RemovingTabs) {
  MakeStrip(96, 600);
  CProjectTab* a = Add(L"a.vantra");
  Add(L"b.vantra");
  // With two tabs, index 2 is out of range, and so is -1.
  EXPECT_EQ(E_FAIL, strip->RemoveTab(2));
  EXPECT_EQ(E_FAIL, strip->RemoveTab(-1));
  EXPECT_EQ(S_OK, strip->RemoveTab(0));
  ASSERT_EQ(1, strip->Count());
  // Removing the front tab leaves the first-added entry at the front, back at the first tab's
  // position of int(h).
  EXPECT_EQ(a, strip->EntryAt(0));
  EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(strip->TabHeight())), strip->TabAt(0)->left);
  EXPECT_EQ(0, strip->IndexOf(a));
}

namespace {
// Paints the strip into a 32-bit DIB and reads pixels back as 0xRRGGBB.
class Canvas {
 public:
  // A negative height makes the DIB top-down, so row 0 is the top row, as At expects.
  Canvas(int width, int height) : width_(width) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    // bits_ points straight at the DIB's pixel memory.
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The previous object is kept so that the destructor can reselect it; the bitmap is deselected
    // before DeleteObject is called on it.
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  UINT32 At(int x, int y) {
    // Flushes GDI's batched drawing so that the pixel memory is up to date before it is read.
    GdiFlush();
    // 32-bit rows need no padding, so the row stride is width_ pixels. The mask drops each pixel's
    // top byte.
    return bits_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  UINT32* bits_ = nullptr;
};
}  // namespace

TEST_F(TabStripTest, PaintsTheColourTableOfEitherTheme) {
  for (bool dark : {false, true}) {
    // A fresh strip is built for each theme, and the chosen theme's colours are then set on it.
    MakeStrip(96, 500);
    strip->SetColours(dark);
    Canvas empty(500, strip->Height());
    strip->Paint(empty.Dc());
    EXPECT_EQ(strip->ColourOf(CTabStrip::kBackground) & 0xFFFFFF, empty.At(250, 2)) << dark;
    // Even with no tabs, the bottom row is drawn in the active outline colour.
    EXPECT_EQ(strip->ColourOf(CTabStrip::kActiveOutline) & 0xFFFFFF, empty.At(250, strip->Height() - 1)) << dark;
    EXPECT_EQ(strip->ColourOf(CTabStrip::kBackground) & 0xFFFFFF, empty.At(495, strip->Height() / 2))
        << "no buttons without tabs";

    Add(L"main.vantra");
    ASSERT_EQ(S_OK, strip->Activate(0));
    // Marking the tab modified changes the colour at the bottom of its gradient.
    strip->SetModified(0, true);
    Canvas painted(500, strip->Height());
    strip->Paint(painted.Dc());
    POINT top = Absolute(strip->TabAt(0), 1);
    POINT bottom = Absolute(strip->TabAt(0), 0);
    // Just inside the top edge the gradient is near its top colour, near the bottom near the
    // modified colour.
    auto expectNear = [dark](UINT32 expected, UINT32 actual) {
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((expected >> shift) & 0xFF), static_cast<int>((actual >> shift) & 0xFF), 24)
            << std::hex << expected << " " << actual << " dark " << dark;
    };
    expectNear(strip->ColourOf(CTabStrip::kTopActive), painted.At(top.x + 2, top.y + 3));
    // Moving right by the tab height from the bottom-left point clears the slant, and one row up
    // lies inside the tab's body.
    expectNear(strip->ColourOf(CTabStrip::kBottomModified),
               painted.At(bottom.x + static_cast<int>(strip->TabHeight()) + 2, bottom.y - 1));
    // The active tab's outline continues as the strip's bottom line on both sides.
    EXPECT_EQ(strip->ColourOf(CTabStrip::kActiveOutline) & 0xFFFFFF, painted.At(0, strip->Height() - 1)) << dark;
    EXPECT_EQ(strip->ColourOf(CTabStrip::kActiveOutline) & 0xFFFFFF, painted.At(480, strip->Height() - 1)) << dark;
    // A button is drawn: some pixel of the close icon differs from the background.
    const int closeX = 500 - strip->ButtonsWidth() + 3 * strip->Pad() + 9;
    bool iconDrawn = false;
    // Scans the close icon's 8 columns over the strip's whole height.
    for (int x = closeX; x < closeX + 8; ++x)
      for (int y = 0; y < strip->Height(); ++y)
        iconDrawn |= painted.At(x, y) != (strip->ColourOf(CTabStrip::kBackground) & 0xFFFFFF);
    EXPECT_TRUE(iconDrawn) << dark;
  }
}

TEST_F(TabStripTest, TheProjectsButtonsGrowWithTheDpi) {
  // Five pads and the two icons as the project window loads them for its DPI.
  const struct {
    int dpi;
    int closeSize;
    int listWidth;
    int listHeight;
  } cases[] = {{96, 8, 9, 8}, {120, 10, 11, 10}, {144, 12, 13, 12}, {192, 16, 18, 16}};
  // A project with one file, so that a tab can be opened.
  std::wstring path = WriteUtf8(L"dpi.vtproj", "{\"target\": \"vrx\", \"files\": [{\"path\": \"a.vantra\"}]}");
  WriteUtf8(L"a.vantra", "a");
  // g_dpiY and the scale globals are restored by TearDown; g_dpiX is restored here.
  const int savedDpiX = g_dpiX;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    g_dpiX = g_dpiY = c.dpi;
    g_scaleX = g_scaleY = c.dpi / 96.0f;
    // The project is opened after the DPI is set, so that its window loads icons for that DPI.
    ASSERT_EQ(S_OK, OpenProject(path));
    CTabStrip* projectStrip = project->TabStrip();
    // At 120 dpi the pad is 5, so the buttons are 25 + 10 + 11 = 46 pixels wide.
    const int pad = static_cast<int>(4 * g_scaleX);
    EXPECT_EQ(5 * pad + c.closeSize + c.listWidth, projectStrip->ButtonsWidth());
    // The buttons answer only when there is a tab, so a file is opened first.
    ASSERT_EQ(S_OK, project->OpenFile(project->FileTable().entries.data[0].value));
    // The close button answers over its whole scaled icon, the list button over its own.
    const int width = projectStrip->Width(), height = projectStrip->Height();
    const int closeLeft = width - projectStrip->ButtonsWidth() + 2 * pad + c.listWidth;
    // Each button box is its icon plus a pad on each side, centred vertically in the strip.
    const int closeTop = height / 2 - (2 * pad + c.closeSize) / 2;
    // The box's bottom-right pixel is inside the button; one pixel to the right is outside it.
    EXPECT_TRUE(projectStrip->HitCloseButton(closeLeft + 2 * pad + c.closeSize - 1, closeTop + 2 * pad + c.closeSize - 1));
    EXPECT_FALSE(projectStrip->HitCloseButton(closeLeft + 2 * pad + c.closeSize, closeTop));
    const int listLeft = width - projectStrip->ButtonsWidth();
    const int listTop = height / 2 - (2 * pad + c.listHeight) / 2;
    EXPECT_TRUE(projectStrip->HitListButton(listLeft, listTop + 2 * pad + c.listHeight - 1));
    EXPECT_FALSE(projectStrip->HitListButton(listLeft, listTop + 2 * pad + c.listHeight));
    CloseProject();
  }
  g_dpiX = savedDpiX;
}
