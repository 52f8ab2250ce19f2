// Completion and signature help in the project's editor, with the real parser: keys and
// characters go to the editor window as the keyboard sends them, and the list and the tip answer.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "CallAtCaret.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {

// Builds a two-file project in which main.vantra includes lib.vantra, whose CShape class has one
// field and two methods. It opens main.vantra, puts the caret at the end of the document and gives
// the editor window focus, so every test types onto the empty last line.
class CompletionTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The text ends with "\r\n", so the document's last line is empty and the caret placed at its
    // end starts there.
    WriteUtf8(L"main.vantra", "#include \"lib.vantra\"\r\nvar shape = new CShape();\r\n");
    WriteUtf8(L"lib.vantra",
              "class CShape {\r\n  var width;\r\n  function area(scale, offset) { return width * scale + offset; }\r\n"
              "  function describe() { return \"shape\"; }\r\n}\r\n");
    std::wstring path = WriteUtf8(
        L"complete.vtproj",
        "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}, {\"path\": \".\\\\lib.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
    completion = project->Completion();
    ASSERT_NE(nullptr, completion);
    IEditorDocument* document = project->Editor()->GetDocument();
    // Anchor and caret are both the document length, so nothing is selected and typed text is
    // appended.
    project->Editor()->SetSelection(document->GetLength(), document->GetLength());
    // Sending messages does not need focus, but the list test checks that focus stays on this
    // window after the list opens.
    SetFocus(EditorWindow());
  }
  void Type(const std::wstring& text) {
    // One WM_CHAR per character, with a repeat count of 1, so "\r", "\b" and "\x1B" reach the
    // editor as Return, Backspace and Escape do from the keyboard.
    for (wchar_t c : text) SendMessageW(EditorWindow(), WM_CHAR, c, 1);
  }
  // Only WM_KEYDOWN is sent. Arrow keys produce no characters, so they cannot go through Type.
  void Key(UINT key) { SendMessageW(EditorWindow(), WM_KEYDOWN, key, 1); }
  // The editor's last line, where the tests type.
  std::wstring LastLine() {
    IEditorDocument* document = project->Editor()->GetDocument();
    const INT64 line = document->GetLineCount() - 1;
    wchar_t text[200] = {};
    INT64 copied = 0;
    // Passes 199 for a 200-character buffer. The string is built from the copied count rather than
    // from the terminator.
    document->GetLine(line, text, 199, &copied);
    return std::wstring(text, static_cast<size_t>(copied));
  }
  std::wstring Row(int row) { return completion->Filter().Name(row); }

  CCodeCompletion* completion = nullptr;
};

TEST_F(CompletionTest, DotListsTheMembersAndReturnInsertsTheChosenOne) {
  Type(L"shape.");
  ASSERT_TRUE(completion->IsListShown());
  EXPECT_EQ(EditorWindow(), GetFocus()) << "the list never takes the keys from the editor";
  // CShape's members are listed in alphabetical order: area, describe, width.
  ASSERT_EQ(3, completion->Filter().Count());
  EXPECT_EQ(L"area", Row(0));
  EXPECT_EQ(L"describe", Row(1));
  EXPECT_EQ(L"width", Row(2));
  EXPECT_EQ(std::wstring(L"method"), completion->Filter().Kind(0));
  Key(VK_DOWN);
  Key(VK_DOWN);
  // From row 0, three downs would reach row 3, but with a count of 3 the selection ends on row 2.
  Key(VK_DOWN);  // stays on the last row
  EXPECT_EQ(2, completion->Filter().Selected());
  Key(VK_UP);
  EXPECT_EQ(1, completion->Filter().Selected());
  // Row 1 is selected, so Return inserts "describe".
  Type(L"\r");
  EXPECT_FALSE(completion->IsListShown());
  EXPECT_EQ(L"shape.describe", LastLine()) << "Return inserts, and no line break is typed";
}

TEST_F(CompletionTest, CtrlSpaceListsVisibleNamesAndTypingFiltersPrefixFirst) {
  Type(L"sh");
  // The same command as Ctrl+Space. With "sh" typed, "shape" is the first match.
  ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_COMPLETE_WORD, 0, nullptr, nullptr));
  ASSERT_TRUE(completion->IsListShown());
  EXPECT_EQ(L"shape", Row(0));
  // Backspace widens the list again: names that start with "s" first, then those that only hold it.
  Type(L"\b");
  ASSERT_TRUE(completion->IsListShown());
  const CCompletionFilter& filter = completion->Filter();
  int firstContaining = -1;
  for (int row = 0; row < filter.Count(); ++row) {
    const bool starts = towlower(filter.Name(row)[0]) == L's';
    if (!starts && firstContaining < 0) firstContaining = row;
    if (firstContaining >= 0) {
      EXPECT_FALSE(starts) << "row " << row << " " << filter.Name(row);
    }
  }
  // Greater than 0 means at least one prefix match came before the first row that only contains
  // the letter.
  ASSERT_GT(firstContaining, 0);
  EXPECT_TRUE(wcschr(filter.Name(firstContaining), L's') || wcschr(filter.Name(firstContaining), L'S'));
  // Back to an empty name every name is offered; Escape, then a name that only appears inside one.
  Type(L"\b");
  ASSERT_TRUE(completion->IsListShown());
  EXPECT_GT(filter.Count(), 100);
  // Escape closes the list, and the line becomes "hap". No name starts with it, so both rows are
  // matches that contain it, with "CShape" ahead of "shape".
  Type(L"\x1B");
  Type(L"hap");
  ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_COMPLETE_WORD, 0, nullptr, nullptr));
  ASSERT_TRUE(completion->IsListShown());
  ASSERT_EQ(2, filter.Count());
  EXPECT_EQ(L"CShape", Row(0));
  EXPECT_EQ(L"shape", Row(1));
  Key(VK_DOWN);
  // The line held "hap". Tab puts "shape" in its place rather than adding to it.
  Type(L"\t");
  EXPECT_EQ(L"shape", LastLine()) << "Tab replaces the whole word typed so far";
  // Nothing left to offer closes the list.
  ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_COMPLETE_WORD, 0, nullptr, nullptr));
  Type(L"zzq");
  EXPECT_FALSE(completion->IsListShown());
}

TEST_F(CompletionTest, ADotInAStringOrACommentOpensNoList) {
  const struct {
    const wchar_t* typed;
    bool opens;
  } cases[] = {
      {L"println(\"shape.", false},
      {L"// shape.", false},
      {L"/* shape.", false},
      {L"/* note */ shape.", true},
      {L"println(\"a\\\"b\", shape.", true},  // an escaped quote does not end the string early
  };
  // Return starts each case on a new line. Escape afterwards closes any list so that the next case
  // begins with none shown.
  for (const auto& c : cases) {
    Type(L"\r");
    Type(c.typed);
    EXPECT_EQ(c.opens, completion->IsListShown()) << testing::PrintToString(std::wstring(c.typed));
    Type(L"\x1B");
  }
}

TEST_F(CompletionTest, EscapeAndAClickElsewhereClose) {
  Type(L"shape.");
  ASSERT_TRUE(completion->IsListShown());
  Type(L"\x1B");
  EXPECT_FALSE(completion->IsListShown());
  EXPECT_EQ(L"shape.", LastLine());
  Type(L"w");
  EXPECT_FALSE(completion->IsListShown()) << "a closed list stays closed while typing";

  ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_COMPLETE_WORD, 0, nullptr, nullptr));
  ASSERT_TRUE(completion->IsListShown());
  EXPECT_EQ(L"width", Row(0));
  SendMessageW(EditorWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(EditorWindow(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(completion->IsListShown());
}

TEST_F(CompletionTest, SignatureTipBoldsTheParameterBeingWritten) {
  Type(L"shape.area(");
  ASSERT_TRUE(completion->IsTipShown());
  EXPECT_EQ(std::wstring(L"area(scale, offset)"), completion->Tip()->Text());
  EXPECT_EQ(0, completion->Tip()->BoldParameter());
  // After "2, " the caret is in the second argument, index 1.
  Type(L"2, ");
  EXPECT_EQ(1, completion->Tip()->BoldParameter());
  // A nested call has its own tip; its ")" brings the outer call back.
  Type(L"len(");
  ASSERT_TRUE(completion->IsTipShown());
  EXPECT_EQ(std::wstring(L"len(x)"), completion->Tip()->Text());
  EXPECT_EQ(0, completion->Tip()->BoldParameter());
  // The string's comma is skipped, and ")" ends len(), so the tip returns to area with argument 1
  // still bold.
  Type(L"\"a,b\")");
  ASSERT_TRUE(completion->IsTipShown());
  EXPECT_EQ(std::wstring(L"area(scale, offset)"), completion->Tip()->Text());
  EXPECT_EQ(1, completion->Tip()->BoldParameter()) << "the comma in the string is no argument's end";
  // The second ")" closes the area call itself.
  Type(L")");
  EXPECT_FALSE(completion->IsTipShown());
  // Escape closes it too.
  Type(L";\r\nprintln(");
  ASSERT_TRUE(completion->IsTipShown());
  EXPECT_EQ(std::wstring(L"println(values...)"), completion->Tip()->Text());
  Type(L"1, 2, ");
  EXPECT_EQ(0, completion->Tip()->BoldParameter()) << "the rest parameter takes every later argument";
  // Escape hides the tip and leaves the typed text unchanged, as the check on the last line shows.
  Type(L"\x1B");
  EXPECT_FALSE(completion->IsTipShown());
  EXPECT_EQ(L"println(1, 2, ", LastLine());
}

}  // namespace

namespace {

// The colour the window shows one pixel inside its client area's top-left corner.
COLORREF CornerColour(HWND window) {
  // Paints any pending update first, so the pixel read shows the current state rather than stale
  // contents.
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, 1, 1);
  ReleaseDC(window, dc);
  return colour;
}

TEST_F(CompletionTest, ListAndTipFollowTheTheme) {
  // Runs in light mode, then dark. The theme is set before typing so that the list opened next
  // follows it.
  for (BYTE dark : {0, 1}) {
    SCOPED_TRACE(dark);
    theme.isDark = dark;
    Type(L"shape.");
    ASSERT_TRUE(completion->IsListShown());
    // Pixel (1, 1) falls inside the first row, which opens selected, so it shows the selection
    // colour.
    const COLORREF selected = dark ? RGB(9, 71, 113) : GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(selected, CornerColour(completion->ListWindow())) << "the first row is selected";
    Type(L"area(");
    ASSERT_TRUE(completion->IsTipShown());
    EXPECT_EQ(dark ? RGB(37, 37, 38) : GetSysColor(COLOR_WINDOW), CornerColour(completion->TipWindow()));
    // ")" closes the call, and Return moves the next pass onto a fresh line.
    Type(L");\r");
  }
}

}  // namespace

namespace {

// Where the call around a caret (marked "|") is found: the callee's name and the argument.
TEST_F(CompletionTest, CallAroundTheCaretSkipsStringsCommentsAndInnerBrackets) {
  // In each case "|" marks the caret and is removed before the text is set. A null callee means no
  // call is expected. Commas inside strings, comments, inner calls, brackets, function bodies and
  // braces are not counted.
  const struct {
    const wchar_t* text;
    const wchar_t* callee;  // null: no call
    int argument;
  } cases[] = {
      {L"f(|", L"f", 0},
      {L"f(a, b|", L"f", 1},
      {L"obj.method (1, 2, |", L"method", 2},
      {L"f(g(1, 2), |", L"f", 1},
      {L"f(g(1, |", L"g", 1},
      {L"f(\"a, (b\", |", L"f", 1},
      {L"f('(', |", L"f", 1},
      {L"f(1, // a, b\r\n  2, |", L"f", 2},
      {L"f([1, 2, |", L"f", 0},
      {L"f(function (x) { var y = x; |", nullptr, 0},
      {L"f({a: 1, |", nullptr, 0},
      {L"(1 + |", nullptr, 0},
      {L"f(1)|", nullptr, 0},
      {L"f(1))) + g(|", L"g", 0},
      {L"|", nullptr, 0},
  };
  IEditorControl* editor = project->Editor();
  for (const auto& c : cases) {
    std::wstring text = c.text;
    // The first "|" gives the caret offset in the text once that character is erased.
    const size_t caret = text.find(L'|');
    text.erase(caret, 1);
    ASSERT_EQ(S_OK, editor->SetText(text.c_str(), static_cast<INT64>(text.size())));
    INT64 nameEnd = -1;
    int argument = -1;
    const bool found = FindCallAtCaret(editor->GetDocument(), static_cast<INT64>(caret), &nameEnd, &argument);
    const std::string what = testing::PrintToString(std::wstring(c.text));
    ASSERT_EQ(c.callee != nullptr, found) << what;
    if (!found) continue;
    const std::wstring callee = c.callee;
    // nameEnd is the offset just past the callee's name. In "obj.method (1, 2, ", nameEnd is 10
    // and the substring from 4 to 10 is "method", so the space before "(" is skipped.
    EXPECT_EQ(callee, text.substr(static_cast<size_t>(nameEnd) - callee.size(), callee.size())) << what;
    EXPECT_EQ(c.argument, argument) << what;
  }
}

}  // namespace
