// Errors as the user types: the real parser checks the active file with the unsaved texts of the
// open tabs; its errors become rows of "Problems" and squiggles in the editor, and go when fixed;
// a result for a text that has changed since is never shown.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "ProjectFixture.h"
#include "resource.h"

namespace {

// A stand-in check that holds each call until the test lets it go, and reports one error
// naming the length of the text it was given for the start file.
std::atomic<int> g_calls{0};
HANDLE g_release = nullptr;
HRESULT STDAPICALLTYPE HeldCheck(const wchar_t* startFile, const VpSourceText* texts, unsigned int count,
                                 IVantraCompilerStatus* status) {
  ++g_calls;
  WaitForSingleObject(g_release, 5000);
  unsigned int length = 0;
  for (unsigned int i = 0; i < count; ++i)
    if (_wcsicmp(texts[i].path, startFile) == 0) length = texts[i].length;
  std::wstring message = L"length " + std::to_wstring(length);
  status->ReportError(VP_E_COMPILE, 1, startFile, message.c_str());
  status->EndCompile(VP_E_COMPILE);
  return VP_E_COMPILE;
}

class LiveCheckTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    WriteUtf8(L"main.vantra", "#include \"lib.vantra\"\r\nvar total = helper();\r\nprintln(total);\r\n");
    WriteUtf8(L"lib.vantra", "function helper() {\r\n  return 2;\r\n}\r\n");
    std::wstring path = WriteUtf8(
        L"live.vtproj",
        "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}, {\"path\": \".\\\\lib.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    main = FullPathOf(L".\\main.vantra");
    lib = FullPathOf(L".\\lib.vantra");
  }
  // Types at the start of the line, as the keyboard would.
  void TypeAtLine(INT64 line, const std::wstring& text) {
    IEditorControl* editor = project->Editor();
    INT64 at = editor->GetDocument()->LineStart(line);
    editor->SetSelection(at, at);
    HWND window = EditorWindowOf(editor);
    for (wchar_t c : text) SendMessageW(window, WM_CHAR, c, 1);
  }
  void Backspaces(int count) {
    HWND window = EditorWindow();
    for (int i = 0; i < count; ++i) SendMessageW(window, WM_CHAR, 0x08, 1);
  }
  int Rows() { return project->Pane()->RowCount(project->ProblemsTab()); }
  std::wstring Cell(int row, int column) {
    wchar_t text[300] = {};
    project->Pane()->CellText(project->ProblemsTab(), row, column, text, 300);
    return text;
  }
  // Waits until a check result for the newest text has been shown.
  bool WaitForProblems(int rows) {
    return PumpUntil([&] { return project->Problems() && Rows() == rows; });
  }

  std::wstring main, lib;
};

}  // namespace

TEST_F(LiveCheckTest, ErrorsAppearAsSquigglesAndRowsAndGoWhenFixed) {
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  EXPECT_FALSE(project->Pane()->IsShown());
  TypeAtLine(3, L"var x = ;");
  ASSERT_TRUE(WaitForProblems(1));
  EXPECT_TRUE(project->Pane()->IsShown()) << "the first errors bring up the pane";
  EXPECT_EQ(L"main.vantra", Cell(0, 0));
  EXPECT_EQ(L"4", Cell(0, 1));
  EXPECT_FALSE(Cell(0, 2).empty());

  IEditorControl* editor = project->Editor();
  ASSERT_EQ(1, editor->GetIndicatorCount());
  EDITOR_INDICATOR indicator = {};
  wchar_t tip[300] = {};
  ASSERT_EQ(S_OK, editor->GetIndicator(0, &indicator, tip, 300));
  EXPECT_EQ(3, indicator.startLine);
  EXPECT_EQ(0, indicator.startColumn);
  EXPECT_EQ(9, indicator.endColumn);
  EXPECT_EQ(Cell(0, 2), tip) << "the squiggle's tip is the problem's message";

  // A second error, above the first: both are listed in the order of the text.
  TypeAtLine(0, L"var y = ;\r");
  ASSERT_TRUE(WaitForProblems(2));
  EXPECT_EQ(L"1", Cell(0, 1));
  EXPECT_EQ(L"5", Cell(1, 1));
  EXPECT_EQ(2, editor->GetIndicatorCount());

  // Fixed: the rows and the squiggles go.
  IEditorDocument* document = editor->GetDocument();
  editor->SetSelection(0, document->LineStart(1));
  Backspaces(1);
  editor->SetSelection(document->LineStart(3), document->LineEnd(3));
  Backspaces(1);
  ASSERT_TRUE(WaitForProblems(0));
  EXPECT_EQ(S_OK, project->Problems()->Outcome());
  EXPECT_EQ(0, editor->GetIndicatorCount());
}

// The unsaved text of another tab is what the check reads for that file.
TEST_F(LiveCheckTest, UnsavedIncludedFileIsChecked) {
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\lib.vantra")));
  TypeAtLine(1, L"  unknownName();");
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  ASSERT_TRUE(PumpUntil([&] {
    const CCheckResult* shown = project->Problems();
    return shown && shown->Count() == 1 && _wcsicmp(shown->At(0).file, lib.c_str()) == 0;
  }));
  EXPECT_EQ(L"lib.vantra", Cell(0, 0));
  EXPECT_EQ(L"2", Cell(0, 1));
  // The squiggle belongs to lib.vantra's text, not to the file shown.
  EXPECT_EQ(0, project->Editor()->GetIndicatorCount());
  // Going to the problem opens its tab at its line, where the squiggle now shows.
  ASSERT_EQ(S_OK, project->GoToProblem(0));
  EXPECT_EQ(Entry(L".\\lib.vantra"), project->ActiveEntry());
  EXPECT_EQ(1, project->Editor()->GetIndicatorCount());
  INT64 anchor = 0, caret = 0;
  project->Editor()->GetSelection(&anchor, &caret);
  EXPECT_EQ(1, project->Editor()->GetDocument()->LineFromPosition(caret));
}

TEST_F(LiveCheckTest, AResultForAnOlderTextIsNeverShown) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_calls = 0;
  project->SetChecker(HeldCheck);
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  TypeAtLine(0, L"a");
  ASSERT_TRUE(PumpUntil([] { return g_calls >= 1; }));
  const INT64 older = project->Editor()->GetDocument()->GetLength();
  // Typed while the first check runs: its answer is out of date before it comes.
  TypeAtLine(0, L"b");
  const INT64 newer = project->Editor()->GetDocument()->GetLength();
  SetEvent(g_release);
  ASSERT_TRUE(PumpUntil([&] { return project->Problems() != nullptr; }));
  ASSERT_EQ(1, project->Problems()->Count());
  EXPECT_EQ(L"length " + std::to_wstring(newer), std::wstring(project->Problems()->At(0).message))
      << "older text was " << older;
  CloseProject();
  CloseHandle(g_release);
  g_release = nullptr;
}

// The pane that opens for the first errors takes height from the editor: the line just typed,
// with its squiggle, must still be one of the lines shown.
TEST_F(LiveCheckTest, TheTypedLineStaysInViewWhenThePaneOpens) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "var v" + std::to_string(i) + " = " + std::to_string(i) + ";\r\n";
  WriteUtf8(L"main.vantra", lines.c_str());
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  HWND window = EditorWindow();
  auto view = [&] {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &info);
    return info;
  };
  const SCROLLINFO before = view();
  ASSERT_EQ(0, before.nPos);
  ASSERT_GT(before.nPage, 10u);
  const int line = static_cast<int>(before.nPage) - 1;
  TypeAtLine(line, L"var x = ;");
  ASSERT_TRUE(WaitForProblems(1));
  ASSERT_TRUE(project->Pane()->IsShown());
  ASSERT_TRUE(PumpUntil([&] { return view().nPage < before.nPage; })) << "the pane takes the editor's height";
  const SCROLLINFO after = view();
  EXPECT_LE(after.nPos, line);
  EXPECT_LT(line, after.nPos + static_cast<int>(after.nPage));
}

TEST_F(LiveCheckTest, NextProblemWalksTheRowsAndWraps) {
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  TypeAtLine(3, L"var x = ;");
  TypeAtLine(0, L"var y = ;\r");
  ASSERT_TRUE(WaitForProblems(2));
  auto caretLine = [&] {
    INT64 anchor = 0, caret = 0;
    project->Editor()->GetSelection(&anchor, &caret);
    return project->Editor()->GetDocument()->LineFromPosition(caret);
  };
  std::vector<INT64> visited;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_NEXT_PROBLEM, 0, nullptr, nullptr));
    visited.push_back(caretLine());
  }
  EXPECT_EQ((std::vector<INT64>{0, 4, 0}), visited);
}
