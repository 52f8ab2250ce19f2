#include "EditorFixture.h"

namespace {

int VerticalPosition(HWND window) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  GetScrollInfo(window, SB_VERT, &info);
  return info.nPos;
}

std::wstring ManyLines(int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += L"line " + std::to_wstring(i) + L"\n";
  return text;
}

}  // namespace

TEST_F(EditorTest, ClickPlacesTheCaretAndDragSelects) {
  SetText(L"hello world\nsecond line");
  POINT seven = PointAt(7);
  POINT lineTwo = PointAt(15);
  POINT three = PointAt(3);
  Mouse(WM_LBUTTONDOWN, seven.x, seven.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, seven.x, seven.y);
  EXPECT_EQ(Anchor(), 7);
  EXPECT_EQ(Caret(), 7);
  ASSERT_FALSE(Take(EDITOR_NOTIFY_CARET).empty());
  EXPECT_EQ(Take(EDITOR_NOTIFY_CARET).back().column, 7);

  Mouse(WM_LBUTTONDOWN, three.x, three.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, lineTwo.x, lineTwo.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, lineTwo.x, lineTwo.y);
  EXPECT_EQ(Anchor(), 3);
  EXPECT_EQ(Caret(), 15);
  // Moving without the button does not select.
  Mouse(WM_MOUSEMOVE, seven.x, seven.y);
  EXPECT_EQ(Caret(), 15);

  // Shift+click extends from the anchor.
  Mouse(WM_LBUTTONDOWN, seven.x, seven.y, MK_LBUTTON | MK_SHIFT);
  Mouse(WM_LBUTTONUP, seven.x, seven.y);
  EXPECT_EQ(Anchor(), 3);
  EXPECT_EQ(Caret(), 7);
}

TEST_F(EditorTest, DoubleClickSelectsAWordAndGutterClickALine) {
  SetText(L"hello world\nsecond line");
  POINT inWorld = PointAt(8);
  Mouse(WM_LBUTTONDOWN, inWorld.x, inWorld.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, inWorld.x, inWorld.y);
  Mouse(WM_LBUTTONDBLCLK, inWorld.x, inWorld.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, inWorld.x, inWorld.y);
  EXPECT_EQ(Anchor(), 6);
  EXPECT_EQ(Caret(), 11);
  POINT lineTwo = PointAt(12);
  Mouse(WM_LBUTTONDOWN, 2, lineTwo.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 2, lineTwo.y);
  EXPECT_EQ(Anchor(), 12);
  EXPECT_EQ(Caret(), 23);
}

TEST_F(EditorTest, WheelAndScrollBarsScrollTheView) {
  SetText(ManyLines(200));
  SendMessageW(editorWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  UINT perNotch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
  EXPECT_EQ(VerticalPosition(editorWindow), static_cast<int>(perNotch));
  SendMessageW(editorWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(VerticalPosition(editorWindow), 0);
  SendMessageW(editorWindow, WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageW(editorWindow, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(VerticalPosition(editorWindow), 2);
  // A click lands on the line shown there, not on the line that was there before scrolling.
  POINT top = PointAt(editor->GetDocument()->LineStart(2));
  Mouse(WM_LBUTTONDOWN, top.x, top.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, top.x, top.y);
  EXPECT_EQ(editor->GetDocument()->LineFromPosition(Caret()), 2);
  SendMessageW(editorWindow, WM_VSCROLL, SB_BOTTOM, 0);
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(editorWindow, SB_VERT, &info);
  EXPECT_EQ(info.nMax, 200);  // 201 lines, the last one empty
  EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1);
  SendMessageW(editorWindow, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(VerticalPosition(editorWindow), info.nPos - static_cast<int>(info.nPage) + 1);
}

TEST_F(EditorTest, HorizontalScrollFollowsTheCaret) {
  SetText(std::wstring(2000, L'x') + L"\nshort");
  Key(VK_END);
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(editorWindow, SB_HORZ, &info);
  EXPECT_GT(info.nPos, 0);
  EXPECT_GE(info.nMax, 2000 * CharWidth());
  Key(VK_HOME);
  GetScrollInfo(editorWindow, SB_HORZ, &info);
  EXPECT_EQ(info.nPos, 0);
}

// Resizing the editor to a part of its height, as a pane opening below it does: the caret's line
// stays in view when it was in view, and a view the user scrolled away from the caret stays put.
TEST_F(EditorTest, ShorterWindowKeepsTheCaretLineInView) {
  struct CASE {
    const char* name;
    int caretFromBottom;  // lines above the last fully shown line; -1 leaves the caret on line 0
    bool scrollAway;      // scroll to the end first, leaving the caret out of view
    int newHeightLines;   // the editor's new height in lines; 0 for a window of no height
    bool expectScrolled;
  };
  const CASE cases[] = {
      {"caret on the last line shown", 0, false, 5, true},
      {"caret a few lines up", 3, false, 2, true},
      {"caret near the top", -1, false, 5, false},
      {"caret scrolled out of view", -1, true, 5, false},
      {"collapsed to nothing", 0, false, 0, false},
  };
  RECT full;
  GetClientRect(host, &full);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowPos(editorWindow, nullptr, 0, 0, full.right, full.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    SetText(ManyLines(200));
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(editorWindow, SB_VERT, &info);
    const int shown = static_cast<int>(info.nPage);
    ASSERT_GT(shown, 10);
    const int caretLine = c.caretFromBottom < 0 ? 0 : shown - 1 - c.caretFromBottom;
    PointAt(editor->GetDocument()->LineStart(caretLine));
    if (c.scrollAway) SendMessageW(editorWindow, WM_VSCROLL, SB_BOTTOM, 0);
    const int before = VerticalPosition(editorWindow);
    ASSERT_EQ(before == 0, !c.scrollAway);

    // The scroll bars take their part of the window's height: the lines asked for are its client's.
    RECT window, client;
    GetWindowRect(editorWindow, &window);
    GetClientRect(editorWindow, &client);
    const int frame = (window.bottom - window.top) - client.bottom;
    const int height = c.newHeightLines > 0 ? frame + c.newHeightLines * LineHeight() : 0;
    SetWindowPos(editorWindow, nullptr, 0, 0, full.right, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetScrollInfo(editorWindow, SB_VERT, &info);
    EXPECT_EQ(editor->GetDocument()->LineFromPosition(Caret()), caretLine);
    if (c.expectScrolled) {
      EXPECT_GE(caretLine, info.nPos);
      EXPECT_LT(caretLine, info.nPos + static_cast<int>(info.nPage));
      // The view moves no further than it has to: the caret's line is the last one shown.
      EXPECT_EQ(caretLine, info.nPos + static_cast<int>(info.nPage) - 1);
    } else {
      EXPECT_EQ(info.nPos, before);
    }
  }
}
