/*
 * Tests how line decorations and indicator ranges in CTextDocument follow inserts, deletes, undo
 * and reloading. Each case loads a fresh document, places a marker or an indicator, applies one
 * edit through Apply, then reads back the marked lines or the indicator's start and end. The
 * helpers assert inside void functions, so a failed assertion there ends only the helper, and the
 * test still runs its own checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextDocument.h"

namespace {

// One edit: text inserted at `at`, or (text empty) `deleted` characters removed there.
struct EDIT {
  int64_t at;
  // Must point to a terminated string; an empty one makes Apply delete `deleted` characters
  // instead of inserting.
  const char16_t* inserted;
  int64_t deleted;
};

void Apply(CTextDocument& document, const EDIT& edit) {
  std::u16string text(edit.inserted);
  if (!text.empty())
    ASSERT_EQ(document.Insert(edit.at, text.data(), static_cast<int64_t>(text.size()), ECoalesce::None), EEdit::Done);
  else
    ASSERT_EQ(document.Delete(edit.at, edit.deleted, ECoalesce::None), EEdit::Done);
}

void Load(CTextDocument& document, const std::u16string& text) {
  ASSERT_TRUE(document.Load(text.data(), static_cast<int64_t>(text.size())));
}

// The line of every decorated entry, in order.
std::vector<int64_t> MarkedLines(const CTextDocument& document) {
  std::vector<int64_t> lines;
  // Each entry keeps a position rather than a line, so its line is looked up again after every
  // edit.
  for (const LINE_DECORATION& entry : document.Decorations().Lines())
    lines.push_back(document.Text().LineFromPosition(entry.anchor));
  return lines;
}

void Mark(CTextDocument& document, int64_t line, uint32_t markers) {
  // At(..., true) is relied on to create the line's entry when it has none; |= lets several marker
  // bits share one entry.
  document.Decorations().At(document.Text().LineStart(line), true)->markers |= markers;
}

}  // namespace

TEST(LineDecorations, MarkerFollowsItsLineThroughEdits) {
  struct CASE {
    const char* what;
    EDIT edit;
    int64_t line;
  } cases[] = {
      {"a line inserted above", {0, u"x\n", 0}, 2},
      {"typing at the marked line's start", {2, u"x", 0}, 1},
      {"Enter at the marked line's start", {2, u"\n", 0}, 2},
      {"Enter at the marked line's end", {3, u"\n", 0}, 1},
      {"text inserted below", {4, u"zz\n", 0}, 1},
      {"the line above deleted", {0, u"", 2}, 0},
      {"the line break above deleted", {1, u"", 1}, 0},
      {"the marked line deleted with its end", {2, u"", 2}, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    CTextDocument document;
    Load(document, u"a\nb\nc\n");
    Mark(document, 1, 1);
    Apply(document, c.edit);
    EXPECT_EQ(MarkedLines(document), std::vector<int64_t>{c.line});
    // No case may drop or split the mark: exactly one entry, still holding bit 1.
    EXPECT_EQ(document.Decorations().Lines()[0].markers, 1u);
  }
}

TEST(LineDecorations, MarkersMeetingOnOneLineMergeAndUndoKeepsThem) {
  CTextDocument document;
  Load(document, u"one\ntwo\nthree\n");
  Mark(document, 0, 1);
  Mark(document, 1, 2);
  Mark(document, 2, 4);
  // Joining lines 0 and 1 puts both marks on line 0.
  Apply(document, {3, u"", 1});
  EXPECT_EQ(MarkedLines(document), (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(document.Decorations().Lines()[0].markers, 3u);
  int64_t caret = 0;
  ASSERT_EQ(document.UndoStep(&caret), EEdit::Done);
  // The line break comes back in front of "two": line 0 keeps the merged mark, the third
  // line's mark moved down with it.
  EXPECT_EQ(MarkedLines(document), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(document.Decorations().Lines()[1].markers, 4u);
}

TEST(LineDecorations, IndicatorRangeMovesAndShrinksWithEdits) {
  // "bar" sits at 15..18 on the second line.
  const std::u16string text = u"let x = 1;\nfoo(bar);\n";
  struct CASE {
    const char* what;
    EDIT edit;
    int64_t start;
    int64_t end;
  } cases[] = {
      {"insert on the line above", {0, u"zz", 0}, 17, 20},
      {"insert at the range's start", {15, u"q", 0}, 16, 19},
      {"insert right after the range", {18, u"q", 0}, 15, 18},
      {"insert inside", {16, u"q", 0}, 15, 19},
      {"delete inside", {16, u"", 1}, 15, 17},
      {"delete over the whole range", {14, u"", 5}, 14, 14},
      {"delete the line above", {0, u"", 11}, 4, 7},
      {"delete after", {19, u"", 2}, 15, 18},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    CTextDocument document;
    Load(document, text);
    // The range is half-open: an insert at 15 shifts it to 16..19, one at 18 leaves it alone, and
    // deleting 14..19 collapses it to 14..14 without removing it.
    ASSERT_TRUE(document.Decorations().AddIndicator(15, 18, 0xFF, u"tip"));
    Apply(document, c.edit);
    ASSERT_EQ(document.Decorations().Indicators().size(), 1u);
    EXPECT_EQ(document.Decorations().Indicators()[0].start, c.start);
    EXPECT_EQ(document.Decorations().Indicators()[0].end, c.end);
  }
}

TEST(LineDecorations, LookupsFindTheRightEntry) {
  CTextDocument document;
  Load(document, u"aa\nbb\ncc\ndd\n");
  CLineDecorations& decorations = document.Decorations();
  Mark(document, 1, 1);
  Mark(document, 3, 2);
  decorations.At(document.Text().LineStart(2), true)->background = 0x00FF00;
  // Line starts are 0, 3, 6, 9. From 4 with mask 3, the entry at 6 has only a background and is
  // skipped, so 9 is found; with mask 1 nothing after 4 qualifies, giving -1.
  EXPECT_EQ(decorations.NextWithMarkers(0, 1), 3);
  EXPECT_EQ(decorations.NextWithMarkers(4, 3), 9);
  EXPECT_EQ(decorations.NextWithMarkers(4, 1), -1);
  decorations.ClearMarkers(1);
  EXPECT_EQ(MarkedLines(document), (std::vector<int64_t>{2, 3}));
  decorations.ClearBackgrounds();
  EXPECT_EQ(MarkedLines(document), std::vector<int64_t>{3});

  ASSERT_TRUE(decorations.AddIndicator(0, 2, 1, u"first"));
  ASSERT_TRUE(decorations.AddIndicator(1, 1, 2, u"point"));
  EXPECT_FALSE(decorations.AddIndicator(5, 4, 3, u"backwards"));
  EXPECT_EQ(decorations.IndicatorAt(0)->tip, u"first");
  // At 1 both ranges cover the position and the empty one is reported; 2 is the end of 0..2 and
  // finds nothing.
  EXPECT_EQ(decorations.IndicatorAt(1)->tip, u"point");
  EXPECT_EQ(decorations.IndicatorAt(2), nullptr);
  // A new text drops everything that belonged to the old one.
  Load(document, u"new");
  EXPECT_TRUE(decorations.Lines().empty());
  EXPECT_TRUE(decorations.Indicators().empty());
}
