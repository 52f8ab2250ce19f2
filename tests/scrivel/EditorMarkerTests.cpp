/*
 * Tests the editor's marker margin, per-line markers and backgrounds, and indicator ranges with
 * hover tips, on a live window. Range builds a red indicator, PumpFor runs the thread's messages
 * so the editor's timers fire, and ShownTip reads the text of whichever tooltip window of the
 * thread is visible.
 */
#include "EditorFixture.h"

#include <commctrl.h>

namespace {

EDITOR_INDICATOR Range(INT64 startLine, INT32 startColumn, INT64 endLine, INT32 endColumn, const wchar_t* tip) {
  EDITOR_INDICATOR indicator = {};
  indicator.startLine = startLine;
  indicator.startColumn = startColumn;
  indicator.endLine = endLine;
  indicator.endColumn = endColumn;
  indicator.colour = RGB(255, 0, 0);
  indicator.tip = tip;
  return indicator;
}

// Runs the thread's messages (the editor's hover timer among them) for a while.
void PumpFor(DWORD milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  // Reading the unsigned difference as signed keeps the loop ending when the tick count wraps
  // between readings.
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

// The text of the shown tip window of this thread, or empty when none shows.
std::wstring ShownTip(HWND editorWindow) {
  struct FOUND {
    HWND tip;
  } found = {nullptr};
  // Tooltips are top-level windows of the thread, so EnumThreadWindows reaches them; class names
  // compare without case, and the last visible match wins.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (_wcsicmp(name, TOOLTIPS_CLASSW) == 0 && IsWindowVisible(window)) reinterpret_cast<FOUND*>(data)->tip = window;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  if (!found.tip) return L"";
  wchar_t text[256] = {};
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = editorWindow;
  // The tool is named by the editor window and id 1; 256, the buffer's size in characters, bounds
  // the copied text.
  tool.uId = 1;
  tool.lpszText = text;
  SendMessageW(found.tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  return text;
}

}  // namespace

TEST_F(EditorTest, MarginClickTellsTheLineAndLeavesTheCaret) {
  SetText(L"one\ntwo\nthree\n");
  ASSERT_EQ(editor->SetMarkerMargin(16), S_OK);
  ASSERT_EQ(editor->SetLineMarkers(2, EDITOR_MARKER_BREAKPOINT), S_OK);
  editor->SetSelection(1, 1);
  received.clear();
  Mouse(WM_LBUTTONDOWN, 4, 2 * LineHeight() + 2);
  Mouse(WM_LBUTTONUP, 4, 2 * LineHeight() + 2);
  std::vector<RECEIVED> clicks = Take(EDITOR_NOTIFY_MARGIN_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].line, 2);
  EXPECT_EQ(clicks[0].column, EDITOR_MARKER_BREAKPOINT);
  EXPECT_EQ(Caret(), 1);
  // The line numbers next to the margin still select their line, and say nothing of margins.
  received.clear();
  Mouse(WM_LBUTTONDOWN, 20, 2);
  Mouse(WM_LBUTTONUP, 20, 2);
  EXPECT_TRUE(Take(EDITOR_NOTIFY_MARGIN_CLICK).empty());
  EXPECT_EQ(Anchor(), 0);
  // Without a margin the same click selects the line.
  ASSERT_EQ(editor->SetMarkerMargin(0), S_OK);
  received.clear();
  Mouse(WM_LBUTTONDOWN, 4, 2 * LineHeight() + 2);
  Mouse(WM_LBUTTONUP, 4, 2 * LineHeight() + 2);
  EXPECT_TRUE(Take(EDITOR_NOTIFY_MARGIN_CLICK).empty());
  // 8 is the start of "three", after "one\n" and "two\n".
  EXPECT_EQ(Anchor(), 8);
}

TEST_F(EditorTest, MarkersBelongToTheDocumentAndFollowTypedLines) {
  SetText(L"one\ntwo\nthree");
  ASSERT_EQ(editor->SetLineMarkers(1, EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_CURRENT_LINE), S_OK);
  ASSERT_EQ(editor->SetLineBackground(2, RGB(1, 2, 3)), S_OK);
  editor->SetSelection(0, 0);
  // "new\n" at the start pushes the marked line and the coloured line down by one; the undo moves
  // the markers back.
  Type(L"new\n");
  EXPECT_EQ(editor->GetLineMarkers(1), 0u);
  EXPECT_EQ(editor->GetLineMarkers(2), static_cast<UINT>(EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_CURRENT_LINE));
  EXPECT_EQ(editor->NextMarkerLine(0, EDITOR_MARKER_CURRENT_LINE), 2);
  EXPECT_EQ(editor->NextMarkerLine(3, EDITOR_MARKER_CURRENT_LINE), -1);
  ASSERT_EQ(editor->Undo(), S_OK);
  EXPECT_EQ(editor->NextMarkerLine(0, EDITOR_MARKER_BREAKPOINT), 1);

  // Another document shows none of them; coming back shows them again.
  IEditorDocument* first = editor->GetDocument();
  // The extra reference keeps the first document alive while SetText gives the editor another; ~0u
  // asks for any marker bit.
  first->AddRef();
  ASSERT_EQ(editor->SetText(L"other", 5), S_OK);
  EXPECT_EQ(editor->NextMarkerLine(0, ~0u), -1);
  ASSERT_EQ(editor->SetDocument(first), S_OK);
  first->Release();
  EXPECT_EQ(editor->NextMarkerLine(0, ~0u), 1);

  ASSERT_EQ(editor->ClearMarkers(EDITOR_MARKER_CURRENT_LINE), S_OK);
  EXPECT_EQ(editor->GetLineMarkers(1), static_cast<UINT>(EDITOR_MARKER_BREAKPOINT));
  ASSERT_EQ(editor->SetLineMarkers(1, 0), S_OK);
  EXPECT_EQ(editor->NextMarkerLine(0, ~0u), -1);
}

TEST_F(EditorTest, DecorationCallsRejectBadArguments) {
  SetText(L"ab\ncd");
  EDITOR_INDICATOR backwards = Range(1, 0, 0, 1, nullptr);
  EDITOR_INDICATOR negative = Range(-1, 0, 0, 1, nullptr);
  EDITOR_INDICATOR out = {};
  struct CASE {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"negative margin", editor->SetMarkerMargin(-1)},
      {"huge margin", editor->SetMarkerMargin(100000)},
      {"marker before the first line", editor->SetLineMarkers(-1, 1)},
      {"marker past the last line", editor->SetLineMarkers(2, 1)},
      {"colour past the last line", editor->SetLineBackground(5, RGB(1, 1, 1))},
      {"no indicator", editor->AddIndicator(nullptr)},
      {"indicator ending before it starts", editor->AddIndicator(&backwards)},
      {"indicator on line -1", editor->AddIndicator(&negative)},
      {"no such indicator", editor->GetIndicator(0, &out, nullptr, 0)},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.result, E_INVALIDARG) << c.what;
  EXPECT_EQ(editor->GetIndicatorCount(), 0);
  EXPECT_EQ(editor->GetLineMarkers(99), 0u);
}

TEST_F(EditorTest, IndicatorsClampToTheirLinesAndMoveWithEdits) {
  SetText(L"let x = 1;\nfoo(bar);\n");
  EDITOR_INDICATOR past = Range(0, 8, 0, 400, L"Expected ';'");
  // "let x = 1;" has 10 characters, so end column 400 is clamped to 10.
  ASSERT_EQ(editor->AddIndicator(&past), S_OK);
  EDITOR_INDICATOR bar = Range(1, 4, 1, 7, L"'bar' is not defined");
  ASSERT_EQ(editor->AddIndicator(&bar), S_OK);
  ASSERT_EQ(editor->GetIndicatorCount(), 2);
  EDITOR_INDICATOR now = {};
  wchar_t tip[5] = {};
  // A 5-character buffer takes four characters of the tip and the terminating null.
  ASSERT_EQ(editor->GetIndicator(0, &now, tip, 5), S_OK);
  EXPECT_EQ(now.endColumn, 10);
  EXPECT_STREQ(tip, L"Expe");
  editor->SetSelection(0, 0);
  Type(L"\n");
  ASSERT_EQ(editor->GetIndicator(1, &now, nullptr, 0), S_OK);
  EXPECT_EQ(now.startLine, 2);
  EXPECT_EQ(now.startColumn, 4);
  EXPECT_EQ(now.endColumn, 7);
  ASSERT_EQ(editor->ClearIndicators(), S_OK);
  EXPECT_EQ(editor->GetIndicatorCount(), 0);
}

TEST_F(EditorTest, TipShowsWhileTheMouseRestsOnAnIndicator) {
  SetText(L"call(bar);\nplain");
  EDITOR_INDICATOR bar = Range(0, 5, 0, 8, L"'bar' is not defined");
  ASSERT_EQ(editor->AddIndicator(&bar), S_OK);
  // Offset 6 is inside "bar" (5 to 8); the pump gives the hover timer time to show the tip.
  POINT on = PointAt(6);
  Mouse(WM_MOUSEMOVE, on.x, on.y);
  PumpFor(700);
  EXPECT_EQ(ShownTip(editorWindow), L"'bar' is not defined");
  // Off the range the tip goes and no other comes.
  POINT off = PointAt(12);
  // Offset 12 is on "plain", outside the indicator.
  Mouse(WM_MOUSEMOVE, off.x, off.y);
  PumpFor(700);
  EXPECT_EQ(ShownTip(editorWindow), L"");
}
