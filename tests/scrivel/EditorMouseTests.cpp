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
