#include "EditorFixture.h"

namespace {

SCROLLINFO BarOf(HWND window, int bar) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(window, bar, &info);
  return info;
}

// The editor in a shown parent: its scroll bars are set when it paints, as a user sees them.
class ShownEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ShowWindow(host, SW_SHOWNOACTIVATE);
    SetFocus(editorWindow);
    Paint();
  }
  void Paint() { UpdateWindow(editorWindow); }
  // The area that waits to be painted, as rows of the editor.
  RECT Pending() {
    RECT area = {};
    GetUpdateRect(editorWindow, &area, FALSE);
    return area;
  }
};

}  // namespace

TEST_F(ShownEditorTest, ScrollBarsChangeAtThePaintAfterTheKey) {
  ASSERT_TRUE(IsWindowVisible(editorWindow));
  std::wstring lines;
  for (int i = 0; i < 100; ++i) lines += L"line\r\n";
  SetText(std::wstring(2000, L'x') + L"\r\n" + lines);
  Paint();
  SCROLLINFO vertical = BarOf(editorWindow, SB_VERT);
  EXPECT_EQ(vertical.nMax, 101);
  SCROLLINFO horizontal = BarOf(editorWindow, SB_HORZ);
  EXPECT_GE(horizontal.nMax, 2000 * CharWidth());
  EXPECT_EQ(horizontal.nPos, 0);

  // The key moves the view; the bar follows when the window paints, not inside the key.
  Key(VK_END);
  EXPECT_EQ(BarOf(editorWindow, SB_HORZ).nPos, 0);
  Paint();
  horizontal = BarOf(editorWindow, SB_HORZ);
  EXPECT_GT(horizontal.nPos, 0);
  EXPECT_LE(horizontal.nPos + static_cast<int>(horizontal.nPage), horizontal.nMax + 1);
  EXPECT_GE(horizontal.nPos + static_cast<int>(horizontal.nPage), 2000 * CharWidth());

  // A new line changes the vertical range at the next paint.
  Key(VK_END, true);
  Type(L"\n");
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nMax, 101);
  Paint();
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nMax, 102);
  Key(VK_HOME, true);
  Paint();
  EXPECT_EQ(BarOf(editorWindow, SB_HORZ).nPos, 0);
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nPos, 0);
}

// A new text and a jump past a screen are single events: their bars are set at once, so the
// paint that follows draws the text alone; a move within the screen still waits for the paint.
TEST_F(ShownEditorTest, ANewTextAndAFarJumpSetTheBarsBeforeThePaint) {
  std::wstring lines;
  for (int i = 0; i < 1000; ++i) lines += L"line\r\n";
  SetText(lines);
  SCROLLINFO vertical = BarOf(editorWindow, SB_VERT);
  EXPECT_EQ(vertical.nMax, 1000);
  EXPECT_EQ(vertical.nPos, 0);

  Key(VK_END, true);
  vertical = BarOf(editorWindow, SB_VERT);
  EXPECT_GT(vertical.nPos, 900);
  EXPECT_EQ(vertical.nPos + static_cast<int>(vertical.nPage), vertical.nMax + 1);
  Paint();
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nPos, vertical.nPos);

  // Up from the top row of the view scrolls by one line: the bar follows at the paint.
  int rows = static_cast<int>(vertical.nPage);
  for (int i = 0; i < rows; ++i) Key(VK_UP);
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nPos, vertical.nPos);
  Paint();
  EXPECT_EQ(BarOf(editorWindow, SB_VERT).nPos, vertical.nPos - 1);
}

// The horizontal bar as drawn on the screen: a marker colour painted over it stays until the bar
// is drawn again.
class BarPixels {
 public:
  explicit BarPixels(HWND window) : window(window) {
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    GetScrollBarInfo(window, OBJID_HSCROLL, &info);
    RECT frame;
    GetWindowRect(window, &frame);
    bar = info.rcScrollBar;
    OffsetRect(&bar, -frame.left, -frame.top);
  }
  bool Found() const { return bar.right - bar.left > 40 && bar.bottom > bar.top; }
  void Mark() {
    HDC dc = GetWindowDC(window);
    HBRUSH brush = CreateSolidBrush(kMarker);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
  }
  // Whether the middle of the bar (its track) still shows the marker.
  bool Marked() {
    HDC dc = GetWindowDC(window);
    COLORREF middle = GetPixel(dc, (bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
    ReleaseDC(window, dc);
    return middle == kMarker;
  }

 private:
  static const COLORREF kMarker = RGB(255, 0, 255);
  HWND window;
  RECT bar;
};

TEST_F(ShownEditorTest, ABarIsRedrawnOnlyWhenItsLookChanges) {
  SetText(L"short");
  Paint();
  BarPixels pixels(editorWindow);
  ASSERT_TRUE(pixels.Found());
  SCROLLINFO before = BarOf(editorWindow, SB_HORZ);
  ASSERT_GT(static_cast<int>(before.nPage), before.nMax);

  // A thousand lines widen the gutter: the bar's page and range change, and it still cannot
  // scroll, so it looks as it did and is left as drawn.
  std::wstring lines;
  for (int i = 0; i < 1500; ++i) lines += L"line\r\n";
  pixels.Mark();
  SetText(lines);
  Paint();
  SCROLLINFO wider = BarOf(editorWindow, SB_HORZ);
  EXPECT_NE(wider.nPage, before.nPage);
  EXPECT_GT(static_cast<int>(wider.nPage), wider.nMax);
  EXPECT_TRUE(pixels.Marked());

  // A line wider than the page makes the bar scroll: it is drawn with its thumb.
  SetText(std::wstring(3000, L'x'));
  Paint();
  SCROLLINFO scrolling = BarOf(editorWindow, SB_HORZ);
  EXPECT_LE(static_cast<int>(scrolling.nPage), scrolling.nMax);
  EXPECT_FALSE(pixels.Marked());

  // Its thumb moves with the view: drawn again.
  pixels.Mark();
  Key(VK_END);
  Paint();
  EXPECT_GT(BarOf(editorWindow, SB_HORZ).nPos, 0);
  EXPECT_FALSE(pixels.Marked());

  // And back to a text that cannot scroll: the thumb goes, so the bar is drawn again.
  pixels.Mark();
  SetText(L"short");
  Paint();
  EXPECT_GT(static_cast<int>(BarOf(editorWindow, SB_HORZ).nPage), BarOf(editorWindow, SB_HORZ).nMax);
  EXPECT_FALSE(pixels.Marked());
}

TEST_F(ShownEditorTest, TypingPastTheWidestLineKeepsTheCaretInViewWithFewRangeChanges) {
  SetText(L"short\r\n" + std::wstring(60, L'a'));
  Key(VK_END, true);
  Paint();
  int width = CharWidth();
  int rangeChanges = 0;
  int positionChanges = 0;
  SCROLLINFO last = BarOf(editorWindow, SB_HORZ);
  for (int i = 1; i <= 300; ++i) {
    Char(L'b');
    Paint();
    SCROLLINFO now = BarOf(editorWindow, SB_HORZ);
    rangeChanges += now.nMax != last.nMax;
    positionChanges += now.nPos != last.nPos;
    last = now;
    int caretX = (60 + i) * width;
    // The range reaches past the line, and the caret stands within the page shown.
    ASSERT_GE(now.nMax + 1, caretX + width) << i;
    ASSERT_LE(now.nPos, caretX) << i;
    ASSERT_GE(now.nPos + static_cast<int>(now.nPage), caretX + width) << i;
  }
  EXPECT_GE(positionChanges, 2);
  // The range grows a page at a time: 300 columns are a few pages, not 300 steps.
  int pages = 360 * width / static_cast<int>(last.nPage) + 1;
  EXPECT_GE(rangeChanges, 1);
  EXPECT_LE(rangeChanges, pages);
}

TEST_F(ShownEditorTest, AKeyThatChangesOneLineRepaintsThatLineAlone) {
  SetText(L"first\r\nsecond\r\nthird\r\nfourth");
  editor->SetSelection(9, 9);
  Paint();
  int line = LineHeight();
  RECT client;
  GetClientRect(editorWindow, &client);

  Char(L'x');  // in the second line
  RECT pending = Pending();
  EXPECT_EQ(pending.top, line);
  EXPECT_EQ(pending.bottom, 2 * line);
  EXPECT_EQ(pending.right, client.right);
  Paint();

  Key(VK_DOWN);  // the highlight moves from the second line to the third
  pending = Pending();
  EXPECT_EQ(pending.top, line);
  EXPECT_EQ(pending.bottom, 3 * line);
  Paint();

  Type(L"\n");  // a new line moves every line below it
  pending = Pending();
  EXPECT_EQ(pending.top, 0);
  EXPECT_EQ(pending.bottom, client.bottom);
  Paint();

  Key(VK_LEFT, false, true);  // a selection repaints everything it may touch
  pending = Pending();
  EXPECT_EQ(pending.top, 0);
  EXPECT_EQ(pending.bottom, client.bottom);
  Paint();
  EXPECT_TRUE(IsRectEmpty(&(pending = Pending())));

  // Another document of as many lines, with the caret at the same place, is another text.
  editor->SetSelection(0, 0);
  Paint();
  SetText(L"other\r\nlines\r\nof the\r\nsame\r\ncount");
  pending = Pending();
  EXPECT_EQ(pending.top, 0);
  EXPECT_EQ(pending.bottom, client.bottom);
}

TEST_F(ShownEditorTest, TheCaretFollowsTypingAndKeepsItsPlaceThroughOverwrite) {
  SetText(L"first\r\nsecond");
  editor->SetSelection(3, 3);
  Paint();
  POINT before = {};
  GetCaretPos(&before);
  Char(L'x');
  Paint();
  POINT typed = {};
  GetCaretPos(&typed);
  EXPECT_EQ(typed.x, before.x + CharWidth());
  EXPECT_EQ(typed.y, before.y);
  Key(VK_DOWN);
  Paint();
  POINT down = {};
  GetCaretPos(&down);
  EXPECT_EQ(down.y, before.y + LineHeight());
  // Insert makes a new, wider caret: it stays where the old one was.
  Key(VK_INSERT);
  Paint();
  POINT overwrite = {};
  GetCaretPos(&overwrite);
  EXPECT_EQ(overwrite.x, down.x);
  EXPECT_EQ(overwrite.y, down.y);
  Key(VK_INSERT);
}
