/*
 * Checks CColumnIndex, which answers column questions for one prepared line, against the full-scan
 * helpers ColumnOfPosition and PositionOfColumn. One test edits a long line at random, calls
 * Update after every edit and expects the answers to still match a scan. The other checks which
 * edits make the index drop its line, which PreparedLine then reports as -1. Each Update receives
 * the edit position, the counts inserted and deleted, and the next version number.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ColumnIndex.h"
#include "TextSearch.h"
#include "TextStorage.h"

namespace {

// The index against a full scan of the line from its start, at positions and columns spread
// over the whole line.
void ExpectAgreesWithScan(const CColumnIndex& index, const CTextStorage& text, int64_t line, int tabWidth) {
  int64_t start = text.LineStart(line);
  int64_t end = text.LineEnd(line);
  ASSERT_EQ(index.Columns(), ColumnOfPosition(text, start, end, tabWidth));
  for (int64_t p = start; p <= end; p += 211) {
    int64_t column = ColumnOfPosition(text, start, p, tabWidth);
    ASSERT_EQ(index.ColumnOf(text, p), column) << p;
    ASSERT_EQ(index.PositionOf(text, column), PositionOfColumn(text, start, end, column, tabWidth)) << column;
  }
  // The loop reaches end only when the line length is a multiple of 211, so the end position is
  // checked on its own.
  ASSERT_EQ(index.ColumnOf(text, end), index.Columns());
}

std::u16string LongLine(std::mt19937& random, size_t length) {
  std::u16string line;
  while (line.size() < length) {
    // About one pick in twelve is a tab and one a surrogate pair; the rest are letters 'c' to 'l'.
    // The line can overshoot length by one when a pair comes last.
    uint32_t pick = random() % 12;
    if (pick == 0)
      line += u'\t';
    else if (pick == 1)
      line += u"\xD83D\xDE00";
    else
      line += static_cast<char16_t>(u'a' + pick);
  }
  return line;
}

}  // namespace

TEST(ColumnIndex, FollowsEditsInsideTheLineWithoutScanningItAgain) {
  // Edits before, inside and across checkpoints, with and without tabs (a tab after the edit
  // rounds the shift to a tab stop), for several tab widths and for a line without any tab.
  const char16_t* pieces[] = {u"x", u"\t", u"ab\tc", u"\xD83D\xDE00", u"\t\t\t"};
  for (int tabWidth : {1, 3, 4, 8}) {
    for (bool withTabs : {true, false}) {
      SCOPED_TRACE(testing::Message() << "tab width " << tabWidth << (withTabs ? " with tabs" : " no tabs"));
      // Seeded by tab width, so the runs with and without tabs at one width replay the same edit
      // sequence.
      std::mt19937 random(static_cast<uint32_t>(tabWidth));
      std::u16string line = LongLine(random, 4 * CColumnIndex::kColumnStep + 100);
      // Tabs become 'q', so the line keeps its length and only the tab stops disappear.
      if (!withTabs) std::replace(line.begin(), line.end(), u'\t', u'q');
      std::u16string all = u"first\r\n" + line + u"\r\nlast";
      CTextStorage text;
      ASSERT_TRUE(text.Load(all.data(), static_cast<int64_t>(all.size())));
      CColumnIndex index;
      uint64_t version = 1;
      ASSERT_TRUE(index.Prepare(text, 1, version, tabWidth));
      for (int step = 0; step < 120; ++step) {
        int64_t start = text.LineStart(1);
        int64_t length = text.LineEnd(1) - start;
        // Any position from the line start to its end inclusive, so appends at the end are
        // covered.
        int64_t at = start + static_cast<int64_t>(random() % static_cast<uint32_t>(length + 1));
        int64_t inserted = 0;
        int64_t deleted = 0;
        if (random() % 3 == 0 && at < start + length) {
          deleted = 1 + static_cast<int64_t>(random() % (step % 10 == 0 ? 9000u : 5u));
          if (deleted > start + length - at) deleted = start + length - at;
          ASSERT_TRUE(text.Delete(at, deleted));
        } else {
          // Every fifteenth step inserts 5000 units at once, a large shift for the positions after
          // the edit.
          std::u16string piece = step % 15 == 0 ? std::u16string(5000, u'y') : pieces[random() % 5];
          if (!withTabs) std::replace(piece.begin(), piece.end(), u'\t', u'q');
          inserted = static_cast<int64_t>(piece.size());
          ASSERT_TRUE(text.Insert(at, piece.data(), inserted));
        }
        // Versions rise by exactly one per edit, so each Update follows the version the index last
        // saw.
        index.Update(text, at, inserted, deleted, ++version);
        ASSERT_EQ(index.PreparedLine(), 1) << "step " << step;
        ExpectAgreesWithScan(index, text, 1, tabWidth);
      }
      // Prepare finds the index current and keeps it.
      ASSERT_TRUE(index.Prepare(text, 1, version, tabWidth));
      ExpectAgreesWithScan(index, text, 1, tabWidth);
    }
  }
}

TEST(ColumnIndex, ForgetsTheLineWhenItsBoundsMayHaveMoved) {
  struct FORGET_CASE {
    const char* what;
    int64_t at;  // from the long line's start; negative: before it
    const char16_t* insert;
    int64_t deleteCount;
    bool kept;
  };
  const int64_t length = 2 * CColumnIndex::kColumnStep;
  // Offsets are from the line start: offset length is the line's CR, and length + 3 lies one unit
  // into the last line, after the CR LF.
  const FORGET_CASE cases[] = {
      {"a line feed typed inside", 10, u"\n", 0, false},
      {"a carriage return typed inside", 10, u"\r", 0, false},
      {"the line end deleted", length, nullptr, 1, false},
      {"a deletion reaching past the end", length - 2, nullptr, 4, false},
      {"an edit in the line before", -3, u"x", 0, false},
      {"an edit in the line after", length + 3, u"x", 0, true},
      {"a deletion in the line after", length + 3, nullptr, 2, true},
      {"a plain character inside", 10, u"x", 0, true},
  };
  for (const FORGET_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string all = u"first\n" + std::u16string(static_cast<size_t>(length), u'a') + u"\r\nlast line";
    CTextStorage text;
    ASSERT_TRUE(text.Load(all.data(), static_cast<int64_t>(all.size())));
    CColumnIndex index;
    ASSERT_TRUE(index.Prepare(text, 1, 1, 4));
    int64_t at = text.LineStart(1) + c.at;
    int64_t inserted = c.insert ? static_cast<int64_t>(std::char_traits<char16_t>::length(c.insert)) : 0;
    if (c.insert)
      ASSERT_TRUE(text.Insert(at, c.insert, inserted));
    else
      ASSERT_TRUE(text.Delete(at, c.deleteCount));
    // A deletion is passed with nothing inserted; every case prepares at version 1 and reports
    // version 2.
    index.Update(text, at, inserted, c.insert ? 0 : c.deleteCount, 2);
    EXPECT_EQ(index.PreparedLine(), c.kept ? 1 : -1);
    if (c.kept) ExpectAgreesWithScan(index, text, 1, 4);
  }
  // A change the index was not told of: the next one finds it stale.
  std::u16string all = u"first\n" + std::u16string(static_cast<size_t>(length), u'a');
  CTextStorage text;
  ASSERT_TRUE(text.Load(all.data(), static_cast<int64_t>(all.size())));
  CColumnIndex index;
  ASSERT_TRUE(index.Prepare(text, 1, 1, 4));
  ASSERT_TRUE(text.Insert(10, u"x", 1));
  index.Update(text, 10, 1, 0, 3);
  EXPECT_EQ(index.PreparedLine(), -1);
}
