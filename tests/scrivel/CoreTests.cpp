/*
 * Tests the text core: the gap and block buffers, CTextStorage with its line partition, the undo
 * history, and the search and column helpers. Storage tests compare against a plain std::u16string
 * model, and ExpectConsistent checks contents, line count, every line start and the line of every
 * position. CModel plays the document's part for CUndoHistory: it edits a string, records each
 * edit, and on undo or redo keeps walking actions while they are marked as joining the previous
 * one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlockBuffer.h"
#include "CharClass.h"
#include "ColumnIndex.h"
#include "GapBuffer.h"
#include "LinePartition.h"
#include "TextSearch.h"
#include "TextStorage.h"
#include "UndoHistory.h"

namespace {

// Built by concatenation: GCC 12 warns falsely (-Wrestrict) about std::u16string::insert.
void InsertAt(std::u16string& s, int64_t at, const std::u16string& piece) {
  s = s.substr(0, static_cast<size_t>(at)) + piece + s.substr(static_cast<size_t>(at));
}

std::u16string Contents(const CTextStorage& text) {
  std::u16string out(static_cast<size_t>(text.Length()), u'\0');
  text.GetRange(0, out.data(), text.Length());
  return out;
}

// The line starts that a text with these characters must have.
std::vector<int64_t> ExpectedStarts(const std::u16string& s) {
  std::vector<int64_t> starts{0};
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == u'\n') starts.push_back(static_cast<int64_t>(i + 1));
  return starts;
}

void ExpectConsistent(const CTextStorage& text, const std::u16string& model) {
  ASSERT_EQ(Contents(text), model);
  std::vector<int64_t> starts = ExpectedStarts(model);
  ASSERT_EQ(text.Lines(), static_cast<int64_t>(starts.size()));
  for (size_t line = 0; line < starts.size(); ++line) {
    ASSERT_EQ(text.LineStart(static_cast<int64_t>(line)), starts[line]) << "line " << line;
  }
  // p runs to the length inclusive, so the position after the last character is checked too.
  for (int64_t p = 0; p <= static_cast<int64_t>(model.size()); ++p) {
    int64_t expected = static_cast<int64_t>(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
    ASSERT_EQ(text.LineFromPosition(p), expected) << "position " << p;
  }
}

}  // namespace

TEST(GapBuffer, InsertsDeletesAndReadsAcrossTheGap) {
  TGapBuffer<char16_t> buffer;
  // After these four edits the text is "Hello, world": the comma goes in at 5, the lowercase h is
  // deleted and H inserted at 0.
  ASSERT_TRUE(buffer.Insert(0, u"hello world", 11));
  ASSERT_TRUE(buffer.Insert(5, u",", 1));
  buffer.Delete(0, 1);
  ASSERT_TRUE(buffer.InsertValue(0, u'H'));
  char16_t out[16] = {};
  buffer.GetRange(0, out, buffer.Length());
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(buffer.Length())), u"Hello, world");
  // A count of 0 changes nothing, so index 7 still holds the w.
  buffer.AddDelta(0, 0, 1);
  EXPECT_EQ(buffer.ValueAt(7), u'w');
}

TEST(GapBuffer, AddDeltaSpansBothSidesOfTheGap) {
  TGapBuffer<int64_t> buffer;
  for (int64_t i = 0; i < 10; ++i) ASSERT_TRUE(buffer.InsertValue(i, i));
  // Values 0 to 9 stay as they were, but the gap now sits mid-buffer, so the AddDelta range that
  // follows straddles it.
  ASSERT_TRUE(buffer.InsertValue(5, 100));  // the gap now sits after index 5
  buffer.Delete(5, 1);
  // Adds 10 to the five values from index 3, that is indices 3 to 7.
  buffer.AddDelta(3, 5, 10);
  std::vector<int64_t> expected = {0, 1, 2, 13, 14, 15, 16, 17, 8, 9};
  for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(buffer.ValueAt(i), expected[static_cast<size_t>(i)]) << i;
}

TEST(TextStorage, LoadFindsEveryLine) {
  CTextStorage text;
  std::u16string model = u"first\r\nsecond\n\nlast";
  ASSERT_TRUE(text.Load(model.data(), static_cast<int64_t>(model.size())));
  ExpectConsistent(text, model);
  EXPECT_EQ(text.LineEnd(0), 5);  // before CR LF
  EXPECT_EQ(text.LineEnd(1), 13);
  EXPECT_EQ(text.LineEnd(2), 14);
  EXPECT_EQ(text.LineEnd(3), static_cast<int64_t>(model.size()));
  EXPECT_TRUE(text.UsesCrLf(false));
  // Out-of-range line numbers clamp: below 0 gives 0, past the last line gives the text length.
  EXPECT_EQ(text.LineStart(-1), 0);
  EXPECT_EQ(text.LineStart(99), text.Length());
}

TEST(TextStorage, LfTextAndEmptyTextKnowTheirLineEnds) {
  CTextStorage text;
  ASSERT_TRUE(text.Load(u"a\nb", 3));
  // LF-only text reports false even when true is passed.
  EXPECT_FALSE(text.UsesCrLf(true));
  ASSERT_TRUE(text.Load(nullptr, 0));
  EXPECT_EQ(text.Lines(), 1);
  // Empty text has no line end to go by, so UsesCrLf returns its argument.
  EXPECT_TRUE(text.UsesCrLf(true));
  EXPECT_FALSE(text.UsesCrLf(false));
}

TEST(TextStorage, RandomEditsKeepLinesConsistent) {
  // Edits scattered over the text move the pending step back and forth, and with small blocks
  // they split, empty and remove blocks; the model says what every line start must be.
  for (int64_t blockSize : {int64_t{8}, int64_t{64}, TBlockBuffer<char16_t>::kDefaultBlockSize}) {
    SCOPED_TRACE(blockSize);
    std::mt19937 random(1234);
    CTextStorage text(blockSize, blockSize);
    std::u16string model;
    const char16_t* pieces[] = {u"a", u"\n", u"xy\nz", u"\r\n", u"\n\n\n", u"longer piece of text", u"\t"};
    for (int step = 0; step < 1500; ++step) {
      int64_t length = static_cast<int64_t>(model.size());
      // About one step in three deletes when there is text; every hundredth step may delete up to
      // 200 units, clamped to the text end.
      if (length > 0 && random() % 3 == 0) {
        int64_t at = static_cast<int64_t>(random() % static_cast<uint32_t>(length));
        int64_t count = 1 + static_cast<int64_t>(random() % (step % 100 == 0 ? 200 : 6));
        if (count > length - at) count = length - at;
        ASSERT_TRUE(text.Delete(at, count));
        model.erase(static_cast<size_t>(at), static_cast<size_t>(count));
      } else {
        int64_t at = static_cast<int64_t>(random() % static_cast<uint32_t>(length + 1));
        std::u16string piece = pieces[random() % 7];
        ASSERT_TRUE(text.Insert(at, piece.data(), static_cast<int64_t>(piece.size())));
        InsertAt(model, at, piece);
      }
      if (step % 50 == 0) ExpectConsistent(text, model);
    }
    ExpectConsistent(text, model);
  }
}

TEST(BlockBuffer, LargeInsertsSplitAndDeletesAcrossBlocksJoin) {
  TBlockBuffer<char16_t> text(16);
  std::u16string model;
  // 500 letters in blocks of 16; inserting 300 at 250 makes 800, and deleting 700 from 10 leaves
  // 100 units on both sides of the former insert.
  for (int i = 0; i < 500; ++i) model += static_cast<char16_t>(u'a' + i % 26);
  ASSERT_TRUE(text.Load(model.data(), static_cast<int64_t>(model.size())));
  std::u16string big(300, u'#');
  ASSERT_TRUE(text.Insert(250, big.data(), 300));
  InsertAt(model, 250, big);
  text.Delete(10, 700);
  model.erase(10, 700);
  ASSERT_EQ(text.Length(), static_cast<int64_t>(model.size()));
  std::u16string out(model.size(), u'\0');
  text.GetRange(0, out.data(), text.Length());
  EXPECT_EQ(out, model);
  for (int64_t i = 0; i < text.Length(); ++i) ASSERT_EQ(text.ValueAt(i), model[static_cast<size_t>(i)]) << i;
  // Emptying the whole buffer must leave it usable for a fresh insert.
  text.Delete(0, text.Length());
  EXPECT_EQ(text.Length(), 0);
  ASSERT_TRUE(text.Insert(0, u"again", 5));
  EXPECT_EQ(text.ValueAt(4), u'n');
}

TEST(TextStorage, RejectsRangesOutsideTheText) {
  CTextStorage text;
  ASSERT_TRUE(text.Load(u"abc", 3));
  // Inserting at 3, the length, is allowed; 4 lies past it. Delete(2, 2) would need position 3,
  // which does not exist.
  EXPECT_FALSE(text.Insert(4, u"x", 1));
  EXPECT_FALSE(text.Insert(-1, u"x", 1));
  EXPECT_FALSE(text.Delete(2, 2));
  EXPECT_FALSE(text.Delete(-1, 1));
  // The failed calls left the text and its lines unchanged.
  ExpectConsistent(text, u"abc");
}

TEST(TextStorage, TypingInTheMiddleOfManyLinesStaysCheapAndCorrect) {
  std::u16string model;
  for (int i = 0; i < 20000; ++i) model += u"line of text\n";
  CTextStorage text;
  ASSERT_TRUE(text.Load(model.data(), static_cast<int64_t>(model.size())));
  int64_t middle = text.LineStart(10000) + 4;
  for (int i = 0; i < 200; ++i) {
    // Units 19, 39 and so on are line feeds, ten among the 200, so new lines appear mid-text.
    char16_t c = i % 20 == 19 ? u'\n' : u'k';
    ASSERT_TRUE(text.Insert(middle + i, &c, 1));
    InsertAt(model, middle + i, std::u16string(1, c));
  }
  ExpectConsistent(text, model);
}

TEST(LinePartition, FindsLinesAroundAPendingStep) {
  CLinePartition lines;
  const int64_t entries[] = {0, 10, 20, 30};
  ASSERT_TRUE(lines.Load(entries, 4));
  lines.ShiftAfter(0, 5);  // text inserted in the first line
  EXPECT_EQ(lines.LineStart(1), 15);
  EXPECT_EQ(lines.LineStart(2), 25);
  EXPECT_EQ(lines.LineFromPosition(14), 0);
  EXPECT_EQ(lines.LineFromPosition(15), 1);
  EXPECT_EQ(lines.LineFromPosition(35), 2);
  const int64_t added[] = {18, 21};
  ASSERT_TRUE(lines.InsertLines(2, added, 2));
  EXPECT_EQ(lines.Lines(), 5);
  EXPECT_EQ(lines.LineStart(2), 18);
  EXPECT_EQ(lines.LineStart(4), 25);
  lines.RemoveLine(1);
  EXPECT_EQ(lines.Lines(), 4);
  EXPECT_EQ(lines.LineStart(1), 18);
  EXPECT_EQ(lines.LineStart(3), 25);
  // A single entry is rejected, and the partition is left with one line.
  EXPECT_FALSE(lines.Load(entries, 1));
  EXPECT_EQ(lines.Lines(), 1);
}

TEST(BlockBuffer, AddDeltaAndValuesAcrossBlocks) {
  TBlockBuffer<int64_t> values(4);
  int64_t initial[20];
  for (int64_t i = 0; i < 20; ++i) initial[i] = i;
  ASSERT_TRUE(values.Load(initial, 20));
  // Adds 100 to indices 3 to 12, which span four of the five blocks of 4.
  values.AddDelta(3, 10, 100);
  values.SetValueAt(19, -1);
  for (int64_t i = 0; i < 20; ++i) {
    int64_t expected = i == 19 ? -1 : (i >= 3 && i < 13 ? i + 100 : i);
    ASSERT_EQ(values.ValueAt(i), expected) << i;
  }
}

namespace {

// Applies the history's undo and redo to a model string, as the document does to its text.
struct CModel {
  std::u16string text;
  CUndoHistory history;

  // The model string changes first; Erase copies the removed text before erasing so the history
  // can hold it for undo.
  void Insert(int64_t at, const std::u16string& s, ECoalesce coalesce) {
    InsertAt(text, at, s);
    history.RecordInsert(at, s.data(), static_cast<int64_t>(s.size()), coalesce);
  }
  void Erase(int64_t at, int64_t count, ECoalesce coalesce) {
    std::u16string removed = text.substr(static_cast<size_t>(at), static_cast<size_t>(count));
    text.erase(static_cast<size_t>(at), static_cast<size_t>(count));
    history.RecordDelete(at, removed.data(), count, coalesce);
  }
  void Type(const std::u16string& s) {
    for (char16_t c : s) Insert(static_cast<int64_t>(text.size()), std::u16string(1, c), ECoalesce::Typing);
  }
  // Undoes one action, then keeps going while the action just undone joins the one before it, so a
  // joined run comes back as a unit. An insert is undone by erasing its range, a delete by
  // reinserting its text.
  bool Undo() {
    if (!history.CanUndo()) return false;
    bool more;
    do {
      const UNDO_ACTION& a = history.ActionToUndo();
      if (a.isInsert)
        text.erase(static_cast<size_t>(a.position), static_cast<size_t>(a.length));
      else
        InsertAt(text, a.position, std::u16string(a.text, static_cast<size_t>(a.length)));
      history.StepBack();
      more = a.joinsPrevious && history.CanUndo();
    } while (more);
    return true;
  }
  // The mirror of Undo: applies the next action and keeps going while the following one joins it.
  bool Redo() {
    if (!history.CanRedo()) return false;
    do {
      const UNDO_ACTION& a = history.ActionToRedo();
      if (a.isInsert)
        InsertAt(text, a.position, std::u16string(a.text, static_cast<size_t>(a.length)));
      else
        text.erase(static_cast<size_t>(a.position), static_cast<size_t>(a.length));
      history.StepForward();
    } while (history.CanRedo() && history.ActionToRedo().joinsPrevious);
    return true;
  }
};

}  // namespace

TEST(UndoHistory, TypingUndoesAWordAtATime) {
  CModel model;
  // Undo removes "three", then "two ", then "one ": each word with the space after it is one step.
  model.Type(u"one two three");
  ASSERT_TRUE(model.Undo());
  EXPECT_EQ(model.text, u"one two ");
  ASSERT_TRUE(model.Undo());
  EXPECT_EQ(model.text, u"one ");
  ASSERT_TRUE(model.Undo());
  EXPECT_EQ(model.text, u"");
  EXPECT_FALSE(model.Undo());
  ASSERT_TRUE(model.Redo());
  // Two redos restore two steps, "one " and "two ", not the whole text.
  ASSERT_TRUE(model.Redo());
  EXPECT_EQ(model.text, u"one two ");
}

TEST(UndoHistory, BackspaceAndDeleteRunsUndoAsOne) {
  CModel model;
  model.Insert(0, u"abcdef", ECoalesce::None);
  // Three backspaces at the end and then two forward deletes at 0 form two steps, one per kind,
  // undone in reverse order.
  for (int i = 0; i < 3; ++i) model.Erase(static_cast<int64_t>(model.text.size()) - 1, 1, ECoalesce::Backspace);
  EXPECT_EQ(model.text, u"abc");
  for (int i = 0; i < 2; ++i) model.Erase(0, 1, ECoalesce::DeleteForward);
  EXPECT_EQ(model.text, u"c");
  model.Undo();
  EXPECT_EQ(model.text, u"abc");
  model.Undo();
  EXPECT_EQ(model.text, u"abcdef");
}

TEST(UndoHistory, GroupsAndJoinsUndoTogether) {
  CModel model;
  model.Type(u"x");
  // The bracket pair forms one group, and JoinNext attaches the "!" insert to it, so one undo
  // removes all three edits but keeps the x typed before them.
  model.history.BeginGroup();
  model.Insert(0, u"[", ECoalesce::None);
  model.Insert(2, u"]", ECoalesce::None);
  model.history.EndGroup();
  model.history.JoinNext();
  model.Insert(3, u"!", ECoalesce::None);
  EXPECT_EQ(model.text, u"[x]!");
  model.Undo();
  EXPECT_EQ(model.text, u"x");
  model.Redo();
  EXPECT_EQ(model.text, u"[x]!");
}

TEST(UndoHistory, SavePointFollowsUndoAndRedo) {
  CModel model;
  model.Type(u"saved");
  model.history.SetSavePoint();
  EXPECT_TRUE(model.history.AtSavePoint());
  // Typing right after a save starts a new step, so undo comes back to the saved text.
  model.Type(u"more");
  EXPECT_FALSE(model.history.AtSavePoint());
  model.Undo();
  EXPECT_EQ(model.text, u"saved");
  EXPECT_TRUE(model.history.AtSavePoint());
  model.Undo();
  EXPECT_FALSE(model.history.AtSavePoint());
  // A new edit after undoing past the save point makes the saved state unreachable.
  model.Type(u"other");
  EXPECT_FALSE(model.history.AtSavePoint());
  model.Undo();
  EXPECT_FALSE(model.history.AtSavePoint());
}

TEST(UndoHistory, CaretMovesBreakTyping) {
  CModel model;
  model.Type(u"ab");
  // The break makes "cd" a step of its own, separate from "ab".
  model.history.BreakCoalescing();
  model.Type(u"cd");
  model.Undo();
  EXPECT_EQ(model.text, u"ab");
}

TEST(TextSearch, ColumnsFollowTabStopsAndSurrogates) {
  CTextStorage text;
  // Tab width 4: the tab takes column 0 to 4, "ab" reach 6, the second tab jumps to 8, c gives 9,
  // the surrogate pair counts as one column to 10 and x ends at 11.
  std::u16string line = u"\tab\tc\xD83D\xDE00x";
  ASSERT_TRUE(text.Load(line.data(), static_cast<int64_t>(line.size())));
  struct {
    int64_t position;
    int64_t column;
  } cases[] = {{0, 0}, {1, 4}, {3, 6}, {4, 8}, {5, 9}, {7, 10}, {8, 11}};
  for (auto& c : cases) EXPECT_EQ(ColumnOfPosition(text, 0, c.position, 4), c.column) << c.position;
  // A column inside a tab maps to the tab's position; a column past the line clamps to its end.
  EXPECT_EQ(PositionOfColumn(text, 0, text.Length(), 2, 4), 0);  // inside the first tab
  EXPECT_EQ(PositionOfColumn(text, 0, text.Length(), 9, 4), 5);
  EXPECT_EQ(PositionOfColumn(text, 0, text.Length(), 99, 4), text.Length());
  // Position 6 falls between the two halves of the pair; false moves back to 5, true forward to 7.
  EXPECT_EQ(AdjustToCharacter(text, 6, false), 5);
  EXPECT_EQ(AdjustToCharacter(text, 6, true), 7);
}

TEST(TextSearch, WordMovesStopAtClassChangesAndLineEnds) {
  CTextStorage text;
  // foo is 0 to 2, the dot 3, bar 4 to 6, two spaces 7 and 8, baz 9 to 11, CR 12, LF 13, and next
  // starts at 14.
  std::u16string s = u"foo.bar  baz\r\nnext";
  ASSERT_TRUE(text.Load(s.data(), static_cast<int64_t>(s.size())));
  // A change of character class ends each move, the run of spaces is skipped to the next word, and
  // WordAround(5) gives bar as [4, 7).
  EXPECT_EQ(NextWordStart(text, 0), 3);
  EXPECT_EQ(NextWordStart(text, 3), 4);
  EXPECT_EQ(NextWordStart(text, 4), 9);
  EXPECT_EQ(NextWordStart(text, 12), 14);  // over CR LF as one
  EXPECT_EQ(PreviousWordStart(text, 14), 12);
  EXPECT_EQ(PreviousWordStart(text, 9), 4);
  int64_t start = 0;
  int64_t end = 0;
  WordAround(text, 5, &start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
}

TEST(TextSearch, FindsForwardBackwardAndWraps) {
  CTextStorage text;
  // Matches: Alpha at 0, ALPHA at 11, alpha at 23. The two flags after the length are match case
  // and search forward.
  std::u16string s = u"Alpha beta ALPHA gamma alpha";
  ASSERT_TRUE(text.Load(s.data(), static_cast<int64_t>(s.size())));
  // Matching case from 1 skips ALPHA and finds 23; ignoring case finds 11.
  EXPECT_EQ(FindText(text, 1, u"alpha", 5, true, true), 23);
  EXPECT_EQ(FindText(text, 1, u"alpha", 5, false, true), 11);
  EXPECT_EQ(FindText(text, 24, u"alpha", 5, true, true), 23);  // wraps to the start
  // Searching backward from 11 does not count the match that starts at 11 and finds 0.
  EXPECT_EQ(FindText(text, 11, u"alpha", 5, false, false), 0);
  EXPECT_EQ(FindText(text, 0, u"alpha", 5, false, false), 23);  // wraps to the end
  EXPECT_EQ(FindText(text, 0, u"delta", 5, false, true), -1);
  EXPECT_EQ(FindText(text, 0, u"", 0, false, true), -1);
}

TEST(ColumnIndex, AgreesWithAFullScanOnALongLine) {
  // Tabs and surrogate pairs scattered over a line several checkpoints long.
  std::mt19937 random(99);
  std::u16string line;
  // About one pick in ten is a tab and one a surrogate pair, over a line of three column steps and
  // more.
  while (line.size() < 3 * CColumnIndex::kColumnStep + 123) {
    uint32_t pick = random() % 10;
    if (pick == 0)
      line += u'\t';
    else if (pick == 1)
      line += u"\xD83D\xDE00";
    else
      line += static_cast<char16_t>(u'a' + pick);
  }
  std::u16string text = u"first\n" + line + u"\nlast";
  CTextStorage storage;
  ASSERT_TRUE(storage.Load(text.data(), static_cast<int64_t>(text.size())));
  CColumnIndex index;
  // Version 7 is arbitrary, since no edits follow.
  ASSERT_TRUE(index.Prepare(storage, 1, 7, 4));
  int64_t start = storage.LineStart(1);
  int64_t end = storage.LineEnd(1);
  EXPECT_EQ(index.Columns(), ColumnOfPosition(storage, start, end, 4));
  for (int64_t p = start; p <= end; p += 97) {
    // p may land between the halves of a pair, so it is first moved back to a character start.
    int64_t position = AdjustToCharacter(storage, p, false);
    int64_t column = ColumnOfPosition(storage, start, position, 4);
    ASSERT_EQ(index.ColumnOf(storage, position), column) << position;
    ASSERT_EQ(index.PositionOf(storage, column), PositionOfColumn(storage, start, end, column, 4))
        << column;
  }
  // A column past the line's width clamps to the line end.
  EXPECT_EQ(index.PositionOf(storage, index.Columns() + 10), end);
}
