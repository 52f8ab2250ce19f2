// The search commands with the real parser and files on disk: F12 goes to a local's own
// declaration, Shift+F12 lists the uses of the symbol at the caret in "References", Ctrl+Shift+F
// searches the project's files (an open tab's unsaved text in place of its file) into "Find
// Results", and Return or a double-click on a row shows its file at its line.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "DialogDriver.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {

const char kMain[] =
    "#include \"lib.vantra\"\r\n"          // 1
    "var total = 1;\r\n"                  // 2
    "function sum(items) {\r\n"           // 3
    "  var total = helper(items);\r\n"    // 4
    "  return total + helper(0);\r\n"     // 5
    "}\r\n"                               // 6
    "println(total);\r\n";                // 7

const char kLib[] =
    "function helper(n) {\r\n"
    "  return n * 2;  // Helper, helpers\r\n"
    "}\r\n";

class SearchCommandsTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    WriteUtf8(L"main.vantra", kMain);
    WriteUtf8(L"lib.vantra", kLib);
    std::wstring path = WriteUtf8(
        L"search.vtproj",
        "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}, {\"path\": \".\\\\lib.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  }

  // Puts the caret at line and column (both from 1) of the file shown.
  void CaretAt(INT64 line, INT64 column) {
    INT64 at = project->Editor()->GetDocument()->LineStart(line - 1) + column - 1;
    project->Editor()->SetSelection(at, at);
  }
  HRESULT Command(DWORD id) { return project->Exec(nullptr, id, 0, nullptr, nullptr); }
  std::vector<std::wstring> Rows(int tab) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < project->Pane()->RowCount(tab); ++i) {
      wchar_t text[400] = {};
      project->Pane()->CellText(tab, i, 0, text, 400);
      rows.push_back(text);
    }
    return rows;
  }
  std::vector<std::wstring> Search(const wchar_t* text, bool wholeWord, bool matchCase) {
    EXPECT_EQ(S_OK, project->StartSearch(text, wholeWord, matchCase));
    EXPECT_TRUE(PumpUntil([&] { return !project->IsSearching(); }));
    return Rows(project->FindResultsTab());
  }
  // Return on a row of a results tab, as the keyboard gives it to the list.
  void PressReturnOn(int tab, int row) {
    HWND list = project->Pane()->List(tab);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
  }
  CProjectTab* Active() { return project->ActiveEntry(); }
  void Caret(INT64* line, INT64* column) {
    INT64 anchor = 0, caret = 0;
    project->Editor()->GetSelection(&anchor, &caret);
    IEditorDocument* document = project->Editor()->GetDocument();
    *line = document->LineFromPosition(caret);
    *column = caret - document->LineStart(*line);
  }
};

TEST_F(SearchCommandsTest, F12GoesToTheLocalThatHidesTheGlobal) {
  struct Case {
    INT64 line, column;      // the caret, from 1
    INT64 expectedLine;      // the editor's line, from 0
    const wchar_t* file;
  } cases[] = {
      {5, 11, 3, L".\\main.vantra"},  // total in sum: its own var on line 4
      {7, 10, 1, L".\\main.vantra"},  // total outside: the global on line 2
      {5, 19, 0, L".\\lib.vantra"},   // helper: in the included file, which opens in its tab
      {4, 23, 2, L".\\main.vantra"},  // the parameter items
  };
  for (const Case& c : cases) {
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
    CaretAt(c.line, c.column);
    EXPECT_EQ(S_OK, Command(IDM_GO_TO_DEFINITION)) << c.line << ":" << c.column;
    INT64 line = 0, column = 0;
    Caret(&line, &column);
    EXPECT_EQ(Entry(c.file), Active()) << c.line << ":" << c.column;
    EXPECT_EQ(c.expectedLine, line) << c.line << ":" << c.column;
  }
}

TEST_F(SearchCommandsTest, ShiftF12ListsTheReferencesAndReturnOpensOne) {
  CaretAt(4, 17);  // helper
  ASSERT_EQ(S_OK, Command(IDM_FIND_REFERENCES));
  const int tab = project->ReferencesTab();
  EXPECT_TRUE(project->Pane()->IsShown());
  EXPECT_EQ((std::vector<std::wstring>{L"main.vantra(4): var total = helper(items);",
                                       L"main.vantra(5): return total + helper(0);",
                                       L"lib.vantra(1): function helper(n) {"}),
            Rows(tab));

  // The local total: its own three places, not the global's.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  CaretAt(5, 12);
  ASSERT_EQ(S_OK, Command(IDM_FIND_REFERENCES));
  EXPECT_EQ((std::vector<std::wstring>{L"main.vantra(4): var total = helper(items);",
                                       L"main.vantra(5): return total + helper(0);"}),
            Rows(tab));

  // A use typed and not saved counts.
  CaretAt(7, 1);
  for (wchar_t c : std::wstring(L"helper(3);\r")) SendMessageW(EditorWindow(), WM_CHAR, c, 1);
  CaretAt(7, 2);
  ASSERT_EQ(S_OK, Command(IDM_FIND_REFERENCES));
  std::vector<std::wstring> rows = Rows(tab);
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ(L"main.vantra(7): helper(3);", rows[2]);

  PressReturnOn(tab, 3);
  EXPECT_EQ(Entry(L".\\lib.vantra"), Active());
  INT64 line = 0, column = 0;
  Caret(&line, &column);
  EXPECT_EQ(0, line);
  EXPECT_EQ(9, column) << "the caret stands on the name";
}

TEST_F(SearchCommandsTest, NothingAtTheCaretSaysSoInTheTab) {
  CaretAt(6, 1);  // "}"
  ASSERT_EQ(S_OK, Command(IDM_FIND_REFERENCES));
  EXPECT_EQ((std::vector<std::wstring>{L"No references found at the caret"}), Rows(project->ReferencesTab()));
  PressReturnOn(project->ReferencesTab(), 0);
  EXPECT_EQ(Entry(L".\\main.vantra"), Active()) << "a note leads nowhere";
}

TEST_F(SearchCommandsTest, FindInFilesReadsTheUnsavedTabAndHonoursTheOptions) {
  // lib.vantra gets a line in its tab that its file does not have.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\lib.vantra")));
  CaretAt(3, 2);
  for (wchar_t c : std::wstring(L"\r// unsaved Needle")) SendMessageW(EditorWindow(), WM_CHAR, c, 1);
  struct Case {
    const wchar_t* text;
    bool wholeWord, matchCase;
    std::vector<std::wstring> rows;
  } cases[] = {
      {L"needle", false, false,
       {L"1 matching line in 1 file (2 files searched)", L"lib.vantra(4): // unsaved Needle"}},
      {L"needle", false, true, {L"0 matching lines in 0 files (2 files searched)"}},
      {L"helper", false, false,
       {L"4 matching lines in 2 files (2 files searched)", L"lib.vantra(1): function helper(n) {",
        L"lib.vantra(2): return n * 2;  // Helper, helpers", L"main.vantra(4): var total = helper(items);",
        L"main.vantra(5): return total + helper(0);"}},
      {L"Helper", true, true,
       {L"1 matching line in 1 file (2 files searched)", L"lib.vantra(2): return n * 2;  // Helper, helpers"}},
      {L"helpers", true, false,
       {L"1 matching line in 1 file (2 files searched)", L"lib.vantra(2): return n * 2;  // Helper, helpers"}},
  };
  // The files in the project's own order.
  for (const Case& c : cases) EXPECT_EQ(Search(c.text, c.wholeWord, c.matchCase), c.rows) << c.text;

  // Return on a row shows its file at the line, with the caret on the match.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\lib.vantra")));
  Search(L"total +", false, false);
  PressReturnOn(project->FindResultsTab(), 1);
  EXPECT_EQ(Entry(L".\\main.vantra"), Active());
  INT64 line = 0, column = 0;
  Caret(&line, &column);
  EXPECT_EQ(4, line);
  EXPECT_EQ(9, column);
}

TEST_F(SearchCommandsTest, CtrlShiftFAsksInItsDialogFromTheKeyboard) {
  CaretAt(4, 17);  // helper: the dialog offers it
  std::wstring offered;
  bool emptyRefused = false;
  HRESULT hr;
  {
    DialogDriver driver(L"Find in Files", [&](HWND dialog) {
      offered = DialogDriver::Text(dialog, IDC_FIND_TEXT);
      // An empty text is not searched for: the dialog stays.
      DialogDriver::SetText(dialog, IDC_FIND_TEXT, L"");
      emptyRefused = DialogDriver::Press(dialog, IDOK);
      DialogDriver::SetText(dialog, IDC_FIND_TEXT, L"TOTAL");
      SendMessageW(GetDlgItem(dialog, IDC_FIND_WHOLE_WORD), BM_CLICK, 0, 0);
      DialogDriver::Press(dialog, IDOK);
    });
    hr = Command(IDM_FIND_IN_FILES);
  }
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(L"helper", offered);
  EXPECT_TRUE(emptyRefused);
  ASSERT_TRUE(PumpUntil([&] { return !project->IsSearching(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"4 matching lines in 1 file (2 files searched)",
                                       L"main.vantra(2): var total = 1;", L"main.vantra(4): var total = helper(items);",
                                       L"main.vantra(5): return total + helper(0);", L"main.vantra(7): println(total);"}),
            Rows(project->FindResultsTab()));

  // Cancel (Escape) searches nothing.
  DialogDriver cancel(L"Find in Files", [](HWND dialog) { DialogDriver::Press(dialog, IDCANCEL); });
  EXPECT_EQ(E_ABORT, Command(IDM_FIND_IN_FILES));
  EXPECT_FALSE(project->IsSearching());
}

}  // namespace
