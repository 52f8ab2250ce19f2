/*
 * Checks CEditorModel on a CTextDocument with no window: caret moves, typing and deleting,
 * indentation, paste, find and replace, and undo grouping. The fixture's Start loads one document,
 * sets the tab width, attaches the model and selects. RunCases instead builds a fresh document and
 * model for every case, so cases share no text, selection or undo history. It runs the case's
 * action and then compares the whole text, the anchor and the caret. Offsets count char16_t units.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorModel.h"
#include "TextDocument.h"

// Editing behaviour on the model alone: no window, no clipboard, no messages. After an undo
// the caret stands where the earliest edit undone was.

namespace {

// Sizes the string to the storage's length and copies all of it; for an empty text GetRange is
// asked for zero units.
std::u16string TextOf(const CTextDocument& document) {
  const CTextStorage& text = document.Text();
  std::u16string out(static_cast<size_t>(text.Length()), u'\0');
  text.GetRange(0, &out[0], text.Length());
  return out;
}

// Counts up to the first null, so a test text cannot hold an embedded null.
int64_t Length(const char16_t* text) { return static_cast<int64_t>(std::char_traits<char16_t>::length(text)); }

void Type(CEditorModel& model, const char16_t* text) {
  // One call per character, as keys arrive.
  for (const char16_t* c = text; *c; ++c) model.Type(c, 1);
}

// A text, a selection on it, what is done, and the text and selection afterwards.
struct EDIT_CASE {
  const char* name;
  const char16_t* text;
  int64_t anchor;
  int64_t caret;
  std::function<void(CEditorModel&, CTextDocument&)> act;
  const char16_t* expected;
  int64_t expectedAnchor;
  int64_t expectedCaret;
};

class EditorModelTest : public ::testing::Test {
 protected:
  // The selection is made last, after the model holds the loaded document.
  void Start(const char16_t* text, int64_t anchor, int64_t caret, int tabWidth = 4) {
    ASSERT_TRUE(document.Load(text, Length(text)));
    model.SetTabWidth(tabWidth);
    ASSERT_TRUE(model.SetDocument(&document));
    model.SelectRange(anchor, caret);
  }

  // These models keep their default tab width, as SetTabWidth is not called; SCOPED_TRACE labels
  // each failure with the case's name.
  void RunCases(const std::vector<EDIT_CASE>& cases) {
    for (const EDIT_CASE& c : cases) {
      SCOPED_TRACE(c.name);
      CTextDocument caseDocument;
      CEditorModel caseModel;
      ASSERT_TRUE(caseDocument.Load(c.text, Length(c.text)));
      ASSERT_TRUE(caseModel.SetDocument(&caseDocument));
      caseModel.SelectRange(c.anchor, c.caret);
      c.act(caseModel, caseDocument);
      EXPECT_EQ(TextOf(caseDocument), std::u16string(c.expected));
      EXPECT_EQ(caseModel.Anchor(), c.expectedAnchor);
      EXPECT_EQ(caseModel.Caret(), c.expectedCaret);
    }
  }

  CTextDocument document;
  CEditorModel model;
};

TEST_F(EditorModelTest, CaretMovesAndSelections) {
  Start(u"    indented line\nshort\n\tlast one here", 0, 0);
  struct {
    const char* move;
    std::function<void(CEditorModel&)> act;
    int64_t anchor;
    int64_t caret;
  } steps[] = {
      {"end", [](CEditorModel& m) { m.MoveEnd(false, false); }, 17, 17},
      {"home to the first non-blank", [](CEditorModel& m) { m.MoveHome(false, false); }, 4, 4},
      {"home to the line's start", [](CEditorModel& m) { m.MoveHome(false, false); }, 0, 0},
      {"home back to the non-blank", [](CEditorModel& m) { m.MoveHome(false, false); }, 4, 4},
      {"word right", [](CEditorModel& m) { m.MoveRight(true, false); }, 13, 13},
      {"word right stops at the line end", [](CEditorModel& m) { m.MoveRight(true, false); }, 17, 17},
      {"word left", [](CEditorModel& m) { m.MoveLeft(true, false); }, 13, 13},
      {"down to a shorter line", [](CEditorModel& m) { m.MoveLines(1, false); }, 23, 23},
      {"down keeps the wanted column", [](CEditorModel& m) { m.MoveLines(1, false); }, 34, 34},
      {"up", [](CEditorModel& m) { m.MoveLines(-1, false); }, 23, 23},
      {"shift+ctrl+end extends", [](CEditorModel& m) { m.MoveEnd(true, true); }, 23, 38},
      {"left collapses to the start", [](CEditorModel& m) { m.MoveLeft(false, false); }, 23, 23},
      {"ctrl+home", [](CEditorModel& m) { m.MoveHome(true, false); }, 0, 0},
      {"shift+right", [](CEditorModel& m) { m.MoveRight(false, true); }, 0, 1},
      {"right collapses to the end", [](CEditorModel& m) { m.MoveRight(false, false); }, 1, 1},
      {"past the last line", [](CEditorModel& m) { m.MoveLines(100, false); }, 38, 38},
      {"before the first line", [](CEditorModel& m) { m.MoveLines(-100, true); }, 38, 0},
      {"a line with its end", [](CEditorModel& m) { m.SelectLine(1); }, 18, 24},
      {"the last line to the text's end", [](CEditorModel& m) { m.SelectLine(2); }, 24, 38},
      {"out of range is clamped", [](CEditorModel& m) { m.SelectRange(-5, 500); }, 0, 38},
  };
  for (auto& step : steps) {
    step.act(model);
    EXPECT_EQ(model.Anchor(), step.anchor) << step.move;
    EXPECT_EQ(model.Caret(), step.caret) << step.move;
  }
}

TEST_F(EditorModelTest, MovesStepOverSurrogatePairsAndCrLf) {
  // a is 0, CR LF is 1 and 2, b is 3, and the pair is 4 and 5, so right steps give 1, 3, 4, 6 and
  // stop at 6.
  Start(u"a\r\nb\xD83D\xDE00", 0, 0);
  const int64_t rights[] = {1, 3, 4, 6, 6};
  for (int64_t expected : rights) {
    model.MoveRight(false, false);
    EXPECT_EQ(model.Caret(), expected);
  }
  const int64_t lefts[] = {4, 3, 1, 0, 0};
  for (int64_t expected : lefts) {
    model.MoveLeft(false, false);
    EXPECT_EQ(model.Caret(), expected);
  }
  // A view kept from an older text lands on whole characters within this one.
  model.RestoreSelection(5, 2, 7);
  EXPECT_EQ(model.Anchor(), 4);
  EXPECT_EQ(model.Caret(), 1);
  EXPECT_EQ(model.DesiredColumn(), 7);
  model.RestoreSelection(-3, 99, -9);
  EXPECT_EQ(model.Anchor(), 0);
  EXPECT_EQ(model.Caret(), 6);
  EXPECT_EQ(model.DesiredColumn(), -1);
}

TEST_F(EditorModelTest, TypingAndDeletingAcrossLines) {
  using M = CEditorModel;
  using D = CTextDocument;
  // Enter at 5 in "\tif x", which has no line end yet, adds CR LF and one tab, caret 8. With the
  // caret at 1 between two tabs, only one tab is copied, caret 3. The paste of six units into an
  // LF text turns its CR LF and lone CR into LF and leaves the caret at 1 + 5 = 6. Setting three
  // tabs over " ab" replaces one blank with three tabs, moving 2..3 to 4..5.
  RunCases({
      {"backspace takes CR LF as one", u"ab\r\ncd", 4, 4, [](M& m, D&) { m.Backspace(false); }, u"abcd", 2, 2},
      {"delete takes CR LF as one", u"ab\r\ncd", 2, 2, [](M& m, D&) { m.DeleteForward(false); }, u"abcd", 2, 2},
      {"backspace takes a surrogate pair", u"abd\xD83D\xDE00", 5, 5, [](M& m, D&) { m.Backspace(false); }, u"abd", 3, 3},
      {"backspace at the start does nothing", u"ab", 0, 0, [](M& m, D&) { m.Backspace(false); }, u"ab", 0, 0},
      {"delete at the end does nothing", u"ab", 2, 2, [](M& m, D&) { m.DeleteForward(false); }, u"ab", 2, 2},
      {"ctrl+backspace takes a word", u"alpha beta gamma", 10, 10, [](M& m, D&) { m.Backspace(true); },
       u"alpha  gamma", 6, 6},
      {"ctrl+delete takes the blanks to the word", u"alpha  gamma", 6, 6, [](M& m, D&) { m.DeleteForward(true); },
       u"alpha gamma", 6, 6},
      {"backspace takes a selection across lines", u"one\ntwo", 5, 2, [](M& m, D&) { m.Backspace(false); },
       u"onwo", 2, 2},
      {"typing replaces a selection across lines", u"one\ntwo", 2, 5, [](M& m, D&) { Type(m, u"X"); }, u"onXwo",
       3, 3},
      {"enter keeps the indentation in CR LF", u"\tif x", 5, 5, [](M& m, D&) { m.InsertLineBreak(); },
       u"\tif x\r\n\t", 8, 8},
      {"enter in an LF text", u"a\nb", 1, 1, [](M& m, D&) { m.InsertLineBreak(); }, u"a\n\nb", 2, 2},
      {"enter inside the indentation copies only what is before the caret", u"\t\tx\n", 1, 1,
       [](M& m, D&) { m.InsertLineBreak(); }, u"\t\n\t\tx\n", 3, 3},
      {"enter without kept indentation", u"\tx\n", 2, 2,
       [](M& m, D&) {
         // Without kept indentation Enter adds only the line break, which is LF here because the
         // text already uses LF.
         m.SetKeepIndent(false);
         m.InsertLineBreak();
       },
       u"\tx\n\n", 3, 3},
      {"paste takes the text's line ends", u"x\ny", 1, 1, [](M& m, D&) { m.Paste(u"1\r\n2\r3", 6); },
       u"x1\n2\n3\ny", 6, 6},
      {"overwrite stops at the line end", u"abc\nd", 0, 0,
       [](M& m, D&) {
         // "abc" is overwritten; W is inserted before the LF instead of replacing it.
         m.ToggleOverwrite();
         Type(m, u"XYZW");
       },
       u"XYZW\nd", 4, 4},
      {"overwrite replaces a surrogate pair whole", u"\xD83D\xDE00x", 0, 0,
       [](M& m, D&) {
         // One typed unit replaces both halves of the pair, so the caret ends at 1.
         m.ToggleOverwrite();
         Type(m, u"a");
       },
       u"ax", 1, 1},
      {"tab indents a block and selects it", u"one\ntwo\n\nthree\nfour", 1, 15,
       [](M& m, D&) { m.IndentLines(false); }, u"\tone\n\ttwo\n\n\tthree\nfour", 0, 17},
      {"a block selected backwards stays backwards", u"a\nb", 3, 0, [](M& m, D&) { m.IndentLines(false); },
       u"\ta\n\tb", 5, 0},
      {"a block ending at a line's start leaves that line", u"a\nb\nc", 0, 4,
       [](M& m, D&) { m.IndentLines(false); }, u"\ta\n\tb\nc", 0, 5},
      {"tab in one line types a tab", u"ab", 1, 1, [](M& m, D&) { m.IndentLines(false); }, u"a\tb", 2, 2},
      {"shift+tab takes a tab stop of spaces", u"      x", 0, 0, [](M& m, D&) { m.IndentLines(true); }, u"  x",
       0, 0},
      {"set indent puts a caret inside it after it", u"  x", 1, 1,
       [](M& m, D&) { m.SetLineIndent(0, 2, false); }, u"\t\tx", 2, 2},
      {"set indent keeps a caret in the text on its character", u" ab", 2, 3,
       [](M& m, D&) { m.SetLineIndent(0, 3, false); }, u"\t\t\tab", 4, 5},
      {"replace all", u"aXbXc", 0, 0,
       [](M& m, D&) {
         int replaced = 0;
         m.ReplaceAll(u"X", 1, u"--", 2, true, &replaced);
         EXPECT_EQ(replaced, 2);
       },
       u"a--b--c", 0, 0},
      {"replace all ignoring case with a match in the replacement", u"aAa", 0, 0,
       [](M& m, D&) {
         // Ignoring case, "a" matches all three letters; the "a" inside each inserted "ba" is not
         // searched again, so there are 3 replacements.
         int replaced = 0;
         m.ReplaceAll(u"a", 1, u"ba", 2, false, &replaced);
         EXPECT_EQ(replaced, 3);
       },
       u"bababa", 0, 0},
      {"find wraps around", u"ab ab", 4, 4,
       [](M& m, D&) { EXPECT_TRUE(m.FindNext(u"ab", 2, true, true)); }, u"ab ab", 0, 2},
      {"find backwards", u"ab ab", 5, 5,
       [](M& m, D&) { EXPECT_TRUE(m.FindNext(u"ab", 2, true, false)); }, u"ab ab", 3, 5},
      {"find of what is not there keeps the selection", u"ab", 1, 2,
       [](M& m, D&) { EXPECT_FALSE(m.FindNext(u"z", 1, true, true)); }, u"ab", 1, 2},
      {"edits by anyone move the caret along", u"abcd", 1, 3,
       [](M&, D& d) {
         // "xy" at 0 moves the selection 1..3 to 3..5; deleting the two units at 4 leaves "xyab",
         // and the caret at 5 falls back to 4.
         d.Insert(0, u"xy", 2, ECoalesce::None);
         d.Delete(4, 2, ECoalesce::None);
       },
       u"xyab", 3, 4},
  });
}

TEST_F(EditorModelTest, UndoGrouping) {
  using M = CEditorModel;
  using D = CTextDocument;
  RunCases({
      {"typing undoes a word at a time", u"", 0, 0,
       [](M& m, D&) {
         // The blank after "one" stays with the first word when "two" is undone.
         Type(m, u"one two");
         m.Undo();
       },
       u"one ", 4, 4},
      {"and redoes the same way", u"", 0, 0,
       [](M& m, D&) {
         Type(m, u"one two");
         m.Undo();
         m.Undo();
         m.Redo();
         m.Redo();
       },
       u"one two", 7, 7},
      {"a caret move starts a new step", u"", 0, 0,
       [](M& m, D&) {
         // The caret move ends the step, so the undo takes only "c" and leaves the caret at 1,
         // where it was typed.
         Type(m, u"ab");
         m.MoveLeft(false, false);
         Type(m, u"c");
         m.Undo();
       },
       u"ab", 1, 1},
      {"a run of backspaces undoes as one", u"abcd", 4, 4,
       [](M& m, D&) {
         // The three deletions merge into one step, restoring "abcd" with the caret at 4.
         m.Backspace(false);
         m.Backspace(false);
         m.Backspace(false);
         m.Undo();
       },
       u"abcd", 4, 4},
      {"typing over a selection undoes as one", u"abcd", 1, 3,
       [](M& m, D&) {
         Type(m, u"X");
         m.Undo();
       },
       u"abcd", 3, 3},
      {"a block indent undoes as one", u"a\nb", 0, 3,
       [](M& m, D&) {
         m.IndentLines(false);
         m.Undo();
       },
       u"a\nb", 0, 0},
      {"indentation set for a typed character undoes with it", u"\t\t", 2, 2,
       [](M& m, D&) {
         Type(m, u"}");
         // true joins this indentation change to the step of the '}' just typed, so one undo
         // removes both.
         m.SetLineIndent(0, 1, true);
         m.Undo();
       },
       u"\t\t", 2, 2},
      {"replace all undoes as one", u"aXbXc", 0, 0,
       [](M& m, D&) {
         int replaced = 0;
         m.ReplaceAll(u"X", 1, u"Y", 1, true, &replaced);
         m.Undo();
       },
       u"aXbXc", 2, 2},
      {"a paste is a step of its own", u"", 0, 0,
       [](M& m, D&) {
         Type(m, u"ab");
         m.Paste(u"cd", 2);
         Type(m, u"ef");
         // The first undo takes "ef" and the second the paste, so "ab", typed before it, remains.
         m.Undo();
         m.Undo();
       },
       u"ab", 2, 2},
      {"nothing to undo changes nothing", u"ab", 1, 1, [](M& m, D&) { EXPECT_EQ(m.Undo(), EEdit::Nothing); },
       u"ab", 1, 1},
  });
}

}  // namespace
