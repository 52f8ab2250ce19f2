/*
 * Drives a real editor window with keys, characters and mouse messages through the fixture and
 * checks its text, caret, anchor, undo history and the notifications its host recorded. Positions
 * are UTF-16 offsets, so CR LF and a surrogate pair each count as two. Where a test clears
 * `received` before an action, the counts after it cover only that action.
 */
#include "EditorFixture.h"

TEST_F(EditorTest, TypingInsertsTextAndReportsCaretAndChange) {
  Type(L"abc");
  EXPECT_EQ(Text(), L"abc");
  EXPECT_EQ(Caret(), 3);
  std::vector<RECEIVED> carets = Take(EDITOR_NOTIFY_CARET);
  ASSERT_EQ(carets.size(), 3u);
  EXPECT_EQ(carets.back().line, 0);
  EXPECT_EQ(carets.back().column, 3);
  std::vector<RECEIVED> changes = Take(EDITOR_COMMAND_CHANGED);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes.back().changed);
  // A caret move alone is reported but changes nothing.
  received.clear();
  Key(VK_LEFT);
  EXPECT_EQ(Take(EDITOR_NOTIFY_CARET).size(), 1u);
  EXPECT_TRUE(Take(EDITOR_COMMAND_CHANGED).empty());
}

TEST_F(EditorTest, EnterTabAndBraceAreReportedForIndentation) {
  Type(L"if x:");
  Type(L"\n");
  Type(L"}");
  std::vector<RECEIVED> chars = Take(EDITOR_NOTIFY_CHAR);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].character, L':');
  EXPECT_EQ(chars[0].line, 0);
  EXPECT_EQ(chars[1].character, L'\n');
  EXPECT_EQ(chars[1].line, 1);  // the new line
  EXPECT_EQ(chars[2].character, L'}');
  EXPECT_EQ(chars[2].line, 1);
  EXPECT_EQ(Text(), L"if x:\r\n}");  // a new document takes CR LF
}

TEST_F(EditorTest, OwnerIndentationJoinsTheTypedCharacterInUndo) {
  // What the project window does: a new line keeps the level of the line above plus one for
  // an opening brace there.
  onChar = [this](EDITOR_CHAR_NOTIFY* n) {
    if (n->character == L'\n') editor->SetLineIndent(n->line, 2);
    if (n->character == L'}') editor->SetLineIndent(n->line, 1);
  };
  // The text is 9 units, so 9 is its end. Enter adds CR LF and two tabs, putting the caret at 9 +
  // 2 + 2 = 13. '}' then drops a tab and the caret stays at 13. Each undo takes a typed character
  // together with the indentation set for it.
  SetText(L"\tif (x) {");
  editor->SetSelection(9, 9);
  Type(L"\n");
  EXPECT_EQ(Text(), L"\tif (x) {\r\n\t\t");
  EXPECT_EQ(Caret(), 13);
  Type(L"}");
  EXPECT_EQ(Text(), L"\tif (x) {\r\n\t}");
  EXPECT_EQ(Caret(), 13);
  Key('Z', true);
  EXPECT_EQ(Text(), L"\tif (x) {\r\n\t\t");
  Key('Z', true);
  EXPECT_EQ(Text(), L"\tif (x) {");
}

TEST_F(EditorTest, BackspaceAndDeleteRemoveCharactersPairsAndLineEnds) {
  SetText(L"ab\r\ncd");
  editor->SetSelection(4, 4);
  // The caret at 4 stands just after CR LF; the key and its backspace character together remove
  // only that line end, leaving the caret at 2, where Delete takes 'c'.
  Key(VK_BACK);
  Char(0x08);
  EXPECT_EQ(Text(), L"abcd");  // CR LF goes as one
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"abd");
  Key(VK_END);
  // The two halves arrive separately and form one pair, so the caret goes to 3 + 2 = 5.
  Char(0xD83D);
  Char(0xDE00);
  EXPECT_EQ(Text(), L"abd\xD83D\xDE00");
  EXPECT_EQ(Caret(), 5);
  Key(VK_LEFT);
  EXPECT_EQ(Caret(), 3);  // over the pair as one character
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"abd");
}

TEST_F(EditorTest, CtrlBackspaceAndCtrlDeleteTakeWords) {
  SetText(L"alpha beta gamma");
  editor->SetSelection(10, 10);
  // The caret at 10 is the end of "beta": the word goes, both blanks stay, and Ctrl+Delete at 6
  // then takes one blank.
  Char(0x7F, true);  // what Ctrl+Backspace types
  EXPECT_EQ(Text(), L"alpha  gamma");
  Key(VK_DELETE, true);
  EXPECT_EQ(Text(), L"alpha gamma");
}

TEST_F(EditorTest, TabIndentsAndShiftTabOutdentsASelectedBlock) {
  SetText(L"one\ntwo\n\nthree\nfour");
  // Offset 15 is the start of "four", so that line stays out of the block, and the empty line gets
  // no tab. Afterwards the selection runs from 0 to 17, the end of "\tthree" before its line feed.
  editor->SetSelection(1, 15);  // from "one" into "three"
  Char(L'\t');
  EXPECT_EQ(Text(), L"\tone\n\ttwo\n\n\tthree\nfour");
  EXPECT_EQ(Anchor(), 0);
  EXPECT_EQ(Caret(), 17);
  Char(L'\t', false, true);
  EXPECT_EQ(Text(), L"one\ntwo\n\nthree\nfour");
  // A Shift+Tab that changes nothing adds no undo step, so the one Ctrl+Z below restores the
  // indented block.
  Char(L'\t', false, true);  // nothing left to take
  EXPECT_EQ(Text(), L"one\ntwo\n\nthree\nfour");
  Key('Z', true);
  EXPECT_EQ(Text(), L"\tone\n\ttwo\n\n\tthree\nfour");
  // Without a block selection Tab types a tab and Shift+Tab takes one from the line.
  editor->SetSelection(0, 0);
  Char(L'\t');
  EXPECT_EQ(Text(), L"\t\tone\n\ttwo\n\n\tthree\nfour");
  Char(L'\t', false, true);
  Char(L'\t', false, true);
  EXPECT_EQ(Text(), L"one\n\ttwo\n\n\tthree\nfour");
}

TEST_F(EditorTest, OverwriteModeReplacesButNotTheLineEnd) {
  SetText(L"abc\nd");
  Key(VK_INSERT);
  // "abc" is overwritten and the fourth character is inserted before the line feed.
  Type(L"XYZW");
  EXPECT_EQ(Text(), L"XYZW\nd");
  Key(VK_INSERT);
  Key(VK_HOME);
  Type(L"_");
  EXPECT_EQ(Text(), L"_XYZW\nd");
}

TEST_F(EditorTest, UndoRedoByWordsWithEveryShortcut) {
  Type(L"one two");
  Key('Z', true);
  EXPECT_EQ(Text(), L"one ");
  Key('Z', true);
  EXPECT_EQ(Text(), L"");
  Key('Y', true);
  EXPECT_EQ(Text(), L"one ");
  Key('Z', true, true);
  EXPECT_EQ(Text(), L"one two");
  EXPECT_EQ(Caret(), 7);
  Key('Z', true, true);  // nothing more to redo
  EXPECT_EQ(Text(), L"one two");
}

TEST_F(EditorTest, ModifiedFollowsTheUndoHistory) {
  SetText(L"text");
  IEditorDocument* document = editor->GetDocument();
  EXPECT_FALSE(document->IsModified());
  Key(VK_END);
  Type(L" more");
  EXPECT_TRUE(document->IsModified());
  // IsModified follows the place in the undo history where MarkSaved was called: undoing back to
  // it reads as unmodified, undoing past it as modified.
  document->MarkSaved();
  EXPECT_FALSE(document->IsModified());
  Type(L"x");
  EXPECT_TRUE(document->IsModified());
  Key('Z', true);
  EXPECT_FALSE(document->IsModified());
  Key('Z', true);
  EXPECT_TRUE(document->IsModified());
  Key('Y', true);
  EXPECT_FALSE(document->IsModified());
  Type(L"y");
  editor->ClearModified();
  EXPECT_FALSE(document->IsModified());
}

TEST_F(EditorTest, NavigationKeys) {
  SetText(L"    indented line\nshort\n\tlast one here");
  // From column 13, Down stops at 23, the end of "short", and the next Down returns to column 13
  // on the line starting at 24; with its tab four columns wide that is offset 34. The text ends at
  // 38.
  struct {
    UINT key;
    bool control;
    bool shift;
    INT64 anchor;
    INT64 caret;
  } steps[] = {
      {VK_END, false, false, 17, 17},       {VK_HOME, false, false, 4, 4},   // first non-blank
      {VK_HOME, false, false, 0, 0},        {VK_HOME, false, false, 4, 4},   // and back
      {VK_RIGHT, true, false, 13, 13},      {VK_RIGHT, true, false, 17, 17}, // by word
      {VK_LEFT, true, false, 13, 13},       {VK_DOWN, false, false, 23, 23}, // down keeps the column
      {VK_DOWN, false, false, 34, 34},      {VK_UP, false, false, 23, 23},
      {VK_END, true, true, 23, 38},         {VK_LEFT, false, false, 23, 23}, // left collapses to the start
      {VK_HOME, true, false, 0, 0},         {VK_RIGHT, false, true, 0, 1},
      {VK_NEXT, false, false, 38, 38},      {VK_PRIOR, false, false, 0, 0},
  };
  for (auto& step : steps) {
    Key(step.key, step.control, step.shift);
    EXPECT_EQ(Anchor(), step.anchor) << "key " << step.key;
    EXPECT_EQ(Caret(), step.caret) << "key " << step.key;
  }
}

TEST_F(EditorTest, ClipboardRoundTripsKeepCrLf) {
  SetText(L"first\r\nsecond");
  Key('A', true);
  Key('C', true);
  ASSERT_TRUE(OpenClipboard(host));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), L"first\r\nsecond");
  GlobalUnlock(data);
  CloseClipboard();
  Key(VK_END, true);
  Key('V', true);
  EXPECT_EQ(Text(), L"first\r\nsecondfirst\r\nsecond");
  // Cut takes the selection away; pasting text with lone line feeds into a CR LF document
  // gives CR LF.
  editor->SetSelection(0, 7);
  Key('X', true);
  EXPECT_EQ(Text(), L"secondfirst\r\nsecond");
  ASSERT_TRUE(OpenClipboard(host));
  EmptyClipboard();
  // sizeof counts the terminating null CF_UNICODETEXT needs; after SetClipboardData the clipboard
  // owns the memory.
  const wchar_t pasted[] = L"a\nb\rc";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(pasted));
  memcpy(GlobalLock(memory), pasted, sizeof(pasted));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  editor->SetSelection(0, 0);
  // Shift+Insert pastes as well; the lone LF and the lone CR both become CR LF, and one undo takes
  // the whole paste.
  Key(VK_INSERT, false, true);
  EXPECT_EQ(Text(), L"a\r\nb\r\ncsecondfirst\r\nsecond");
  Key('Z', true);
  EXPECT_EQ(Text(), L"secondfirst\r\nsecond");
}

TEST_F(EditorTest, PastingIntoAnLfDocumentKeepsLf) {
  SetText(L"x\ny");
  ASSERT_TRUE(OpenClipboard(host));
  EmptyClipboard();
  const wchar_t pasted[] = L"1\r\n2";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(pasted));
  memcpy(GlobalLock(memory), pasted, sizeof(pasted));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  Key('V', true);
  EXPECT_EQ(Text(), L"1\n2x\ny");
  Type(L"\n");
  EXPECT_EQ(Text(), L"1\n2\nx\ny");
}

TEST_F(EditorTest, ImeResultAndUnicodeCharactersAreTyped) {
  // A code point above 0xFFFF arrives whole and is stored as its two UTF-16 units.
  SendMessageW(editorWindow, WM_UNICHAR, 0x1F600, 0);
  EXPECT_EQ(Text(), L"\xD83D\xDE00");
  // TRUE for UNICODE_NOCHAR is how a window says it accepts WM_UNICHAR.
  EXPECT_EQ(SendMessageW(editorWindow, WM_UNICHAR, UNICODE_NOCHAR, 0), TRUE);
  // A lone low surrogate (a broken pair) is dropped rather than typed.
  Char(0xDE00);
  EXPECT_EQ(Text(), L"\xD83D\xDE00");
}

TEST_F(EditorTest, DisabledEditorRefusesInput) {
  SetText(L"fixed");
  ASSERT_EQ(editor->Enable(false), S_OK);
  EXPECT_FALSE(IsWindowEnabled(editorWindow));
  // While disabled none of these change text or caret; after Enable(true) typing inserts at the
  // unchanged caret 0.
  Type(L"typed");
  Key(VK_DELETE);
  Key('V', true);
  Mouse(WM_LBUTTONDOWN, 100, 5);
  EXPECT_EQ(Text(), L"fixed");
  EXPECT_EQ(Caret(), 0);
  ASSERT_EQ(editor->Enable(true), S_OK);
  Type(L"!");
  EXPECT_EQ(Text(), L"!fixed");
}

TEST_F(EditorTest, TypingOverASelectionReplacesItInOneUndoStep) {
  SetText(L"abcd");
  editor->SetSelection(1, 3);
  Type(L"X");
  EXPECT_EQ(Text(), L"aXd");
  EXPECT_EQ(Caret(), 2);
  Key('Z', true);
  EXPECT_EQ(Text(), L"abcd");
  Key(VK_INSERT);  // overwrite, undone as one step too
  editor->SetSelection(0, 0);
  Type(L"zz");
  EXPECT_EQ(Text(), L"zzcd");
  Key('Z', true);
  Key('Z', true);
  EXPECT_EQ(Text(), L"abcd");
}
