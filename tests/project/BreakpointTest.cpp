// Breakpoints in the editor: F9 on the caret's line and a click in the marker margin toggle them;
// they follow their lines as text is inserted, and stay with their file across tab switches and
// a closed and reopened tab while the project is open.
#include <gtest/gtest.h>
#include <windows.h>
#include <windowsx.h>
#include <string>
#include <vector>
#include "Breakpoints.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {

constexpr UINT kOn = EDITOR_MARKER_BREAKPOINT, kOff = EDITOR_MARKER_BREAKPOINT_DISABLED,
               kHere = EDITOR_MARKER_CURRENT_LINE;

class BreakpointTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    WriteUtf8(L"main.vantra", "var a = 1;\r\nvar b = 2;\r\nprintln(a + b);\r\n");
    WriteUtf8(L"lib.vantra", "function helper() {\r\n  return 2;\r\n}\r\n");
    std::wstring path = WriteUtf8(
        L"bp.vtproj", "{\"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true}, {\"path\": \".\\\\lib.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  }
  IEditorControl* Editor() { return project->Editor(); }
  void PutCaretOnLine(INT64 line, INT64 column = 2) {
    INT64 at = Editor()->GetDocument()->LineStart(line) + column;
    Editor()->SetSelection(at, at);
  }
  HRESULT PressF9() { return project->Exec(nullptr, IDM_TOGGLE_BREAKPOINT, 0, nullptr, nullptr); }
  // The lines of the shown document that carry a breakpoint, enabled or not.
  std::vector<INT64> BreakpointLines() {
    std::vector<INT64> lines;
    for (INT64 line = Editor()->NextMarkerLine(0, kBreakpointMarkers); line >= 0;
         line = Editor()->NextMarkerLine(line + 1, kBreakpointMarkers))
      lines.push_back(line);
    return lines;
  }
  DWORD ToggleStatus() {
    OLECMD command{IDM_TOGGLE_BREAKPOINT, 0};
    project->QueryStatus(nullptr, 1, &command, nullptr);
    return command.cmdf;
  }
  int64_t TabOf(const wchar_t* relative) { return project->TabStrip()->IndexOf(Entry(relative)); }
};

TEST_F(BreakpointTest, F9TogglesABreakpointOnTheCaretLineOnly) {
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), ToggleStatus());
  PutCaretOnLine(1);
  ASSERT_EQ(S_OK, PressF9());
  EXPECT_EQ(kOn, Editor()->GetLineMarkers(1));
  EXPECT_EQ(std::vector<INT64>{1}, BreakpointLines());
  PutCaretOnLine(2, 0);
  ASSERT_EQ(S_OK, PressF9());
  EXPECT_EQ((std::vector<INT64>{1, 2}), BreakpointLines());
  PutCaretOnLine(1, 5);
  ASSERT_EQ(S_OK, PressF9());
  EXPECT_EQ(std::vector<INT64>{2}, BreakpointLines());
  // The caret stays where it was: toggling is not an edit.
  INT64 anchor = 0, caret = 0;
  Editor()->GetSelection(&anchor, &caret);
  EXPECT_EQ(Editor()->GetDocument()->LineStart(1) + 5, caret);
  EXPECT_FALSE(project->IsTabModified(TabOf(L".\\main.vantra")));
}

TEST_F(BreakpointTest, ToggleChangesOnlyTheBreakpointBits) {
  const struct {
    UINT before, after;
  } cases[] = {
      {0, kOn},          {kOn, 0},          {kOff, 0},    {kOn | kOff, 0},
      {kHere, kHere | kOn}, {kHere | kOn, kHere}, {kHere | kOff, kHere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.before);
    ASSERT_EQ(S_OK, Editor()->SetLineMarkers(0, c.before));
    ASSERT_EQ(S_OK, ToggleBreakpoint(Editor(), 0));
    EXPECT_EQ(c.after, Editor()->GetLineMarkers(0));
  }
  INT64 lines = Editor()->GetDocument()->GetLineCount();
  for (INT64 bad : {INT64{-1}, lines, INT64{1} << 40}) EXPECT_EQ(E_INVALIDARG, ToggleBreakpoint(Editor(), bad)) << bad;
  EXPECT_EQ(E_INVALIDARG, ToggleBreakpoint(nullptr, 0));
}

TEST_F(BreakpointTest, AClickInTheMarkerMarginTogglesItsLineAndLeavesTheCaret) {
  PutCaretOnLine(2);
  HWND window = EditorWindow();
  ASSERT_NE(nullptr, window);
  const LPARAM inMargin = MAKELPARAM(kMarkerMarginWidth / 2, 3);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, inMargin);
  SendMessageW(window, WM_LBUTTONUP, 0, inMargin);
  EXPECT_EQ(std::vector<INT64>{0}, BreakpointLines());
  INT64 anchor = 0, caret = 0;
  Editor()->GetSelection(&anchor, &caret);
  EXPECT_EQ(Editor()->GetDocument()->LineStart(2) + 2, caret);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, inMargin);
  SendMessageW(window, WM_LBUTTONUP, 0, inMargin);
  EXPECT_TRUE(BreakpointLines().empty());
}

TEST_F(BreakpointTest, BreakpointsFollowTheirLinesAndStayWithTheirFile) {
  PutCaretOnLine(2);
  ASSERT_EQ(S_OK, PressF9());
  // A line inserted above moves the breakpoint down with its line.
  Editor()->SetSelection(0, 0);
  SendMessageW(EditorWindow(), WM_CHAR, L'\r', 1);
  EXPECT_EQ(std::vector<INT64>{3}, BreakpointLines());

  // Another file shows none of them, and they are back when their file is shown again.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\lib.vantra")));
  EXPECT_TRUE(BreakpointLines().empty());
  PutCaretOnLine(1);
  ASSERT_EQ(S_OK, PressF9());
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  EXPECT_EQ(std::vector<INT64>{3}, BreakpointLines());
  PutCaretOnLine(0, 0);  // the empty line typed above
  ASSERT_EQ(S_OK, PressF9());

  // A closed tab reads its file again when reopened, and its breakpoints come back with it.
  ASSERT_EQ(S_OK, project->SaveTab(TabOf(L".\\main.vantra")));
  ASSERT_TRUE(project->CloseTab(TabOf(L".\\main.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  EXPECT_EQ((std::vector<INT64>{0, 3}), BreakpointLines());
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\lib.vantra")));
  EXPECT_EQ(std::vector<INT64>{1}, BreakpointLines());
}

TEST_F(BreakpointTest, AFileShortenedWhileClosedKeepsOnlyTheLinesItStillHas) {
  PutCaretOnLine(0);
  ASSERT_EQ(S_OK, PressF9());
  PutCaretOnLine(2);
  ASSERT_EQ(S_OK, PressF9());
  ASSERT_TRUE(project->CloseTab(TabOf(L".\\main.vantra")));
  WriteUtf8(L"main.vantra", "println(1);");
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  EXPECT_EQ(std::vector<INT64>{0}, BreakpointLines());
}

TEST_F(BreakpointTest, WithoutAFileShownThereIsNothingToToggle) {
  ASSERT_TRUE(project->CloseTab(TabOf(L".\\main.vantra")));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), ToggleStatus());
  EXPECT_EQ(S_FALSE, PressF9());
  EXPECT_TRUE(BreakpointLines().empty());
}

}  // namespace
