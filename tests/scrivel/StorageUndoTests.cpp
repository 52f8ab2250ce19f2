#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BlockBuffer.h"
#include "LinePartition.h"
#include "TextStorage.h"
#include "UndoHistory.h"

namespace {

std::u16string Contents(const CTextStorage& text) {
  std::u16string out(static_cast<size_t>(text.Length()), u'\0');
  text.GetRange(0, out.data(), text.Length());
  return out;
}

// Every line start, and the line of every position (of every `stride`-th one in long texts).
void ExpectLines(const CTextStorage& text, const std::u16string& model, int64_t stride) {
  ASSERT_EQ(Contents(text), model);
  std::vector<int64_t> starts{0};
  for (size_t i = 0; i < model.size(); ++i)
    if (model[i] == u'\n') starts.push_back(static_cast<int64_t>(i + 1));
  ASSERT_EQ(text.Lines(), static_cast<int64_t>(starts.size()));
  for (size_t line = 0; line < starts.size(); ++line)
    ASSERT_EQ(text.LineStart(static_cast<int64_t>(line)), starts[line]) << "line " << line;
  for (int64_t p = 0; p <= static_cast<int64_t>(model.size()); p += stride) {
    int64_t expected = static_cast<int64_t>(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
    ASSERT_EQ(text.LineFromPosition(p), expected) << "position " << p;
  }
}

struct EDIT {
  bool insert;
  int64_t position;
  std::u16string text;
};

// Undoes or redoes one recorded action on the storage, as the document does.
void Apply(CTextStorage& text, const UNDO_ACTION& action, bool undo) {
  bool remove = action.isInsert == undo;
  if (remove)
    ASSERT_TRUE(text.Delete(action.position, action.length));
  else
    ASSERT_TRUE(text.Insert(action.position, action.text, action.length));
}

void ApplyToModel(std::u16string& model, const EDIT& edit, bool undo) {
  size_t at = static_cast<size_t>(edit.position);
  if (edit.insert == undo)
    model.erase(at, edit.text.size());
  else
    model = model.substr(0, at) + edit.text + model.substr(at);
}

struct STORAGE_CASE {
  int64_t textBlock;
  int64_t lineBlock;
  int64_t initialLines;
  int steps;
};

}  // namespace

TEST(TextStorage, RandomEditsUndoAndRedoAcrossBlocks) {
  // Small blocks split, empty and go away under a few hundred edits; at the default sizes a text
  // of a few blocks sees edits on both sides of every boundary and deletions across them.
  const STORAGE_CASE cases[] = {
      {8, 4, 30, 400},
      {64, 16, 200, 400},
      {TBlockBuffer<char16_t>::kDefaultBlockSize, CLinePartition::kDefaultBlockSize, 80000, 150},
  };
  const char16_t* pieces[] = {u"a", u"\n", u"xy\nz", u"\r\n", u"\n\n\n", u"longer piece of text", u"\t"};
  for (const STORAGE_CASE& c : cases) {
    SCOPED_TRACE(c.textBlock);
    std::mt19937 random(77);
    std::u16string model;
    for (int64_t i = 0; i < c.initialLines; ++i) model += u"line " + std::u16string(1, u'a' + i % 26) + u" of text\r\n";
    CTextStorage text(c.textBlock, c.lineBlock);
    ASSERT_TRUE(text.Load(model.data(), static_cast<int64_t>(model.size())));
    const std::u16string initial = model;
    CUndoHistory history;
    std::vector<EDIT> log;
    int64_t reach = 3 * c.textBlock;
    for (int step = 0; step < c.steps; ++step) {
      int64_t length = static_cast<int64_t>(model.size());
      // Edits gather near a few places, so that they come back to the same blocks.
      int64_t at = static_cast<int64_t>(random() % static_cast<uint32_t>(length + 1));
      EDIT edit;
      if (length > 0 && random() % 3 == 0) {
        int64_t count = 1 + static_cast<int64_t>(random() % static_cast<uint32_t>(step % 40 == 0 ? reach : 8));
        if (at == length) --at;
        if (count > length - at) count = length - at;
        edit = {false, at, model.substr(static_cast<size_t>(at), static_cast<size_t>(count))};
        ASSERT_TRUE(text.Delete(at, count));
        history.RecordDelete(at, edit.text.data(), count, ECoalesce::None);
      } else {
        std::u16string piece = pieces[random() % 7];
        // Now and then a paste of many lines, more than a line block holds.
        if (step % 50 == 7) {
          piece.clear();
          for (int64_t i = 0; i < 3 * c.lineBlock; ++i) piece += u"pasted\n";
        }
        edit = {true, at, piece};
        ASSERT_TRUE(text.Insert(at, piece.data(), static_cast<int64_t>(piece.size())));
        history.RecordInsert(at, piece.data(), static_cast<int64_t>(piece.size()), ECoalesce::None);
      }
      history.BreakCoalescing();
      ApplyToModel(model, edit, false);
      log.push_back(edit);
      if (step % 100 == 0) ExpectLines(text, model, c.textBlock > 1000 ? 997 : 1);
    }
    ExpectLines(text, model, c.textBlock > 1000 ? 331 : 1);
    const std::u16string edited = model;

    // Back to the loaded text one step at a time, then forward again to the edited one.
    for (size_t undone = 0; undone < log.size(); ++undone) {
      ASSERT_TRUE(history.CanUndo());
      Apply(text, history.ActionToUndo(), true);
      history.StepBack();
      ApplyToModel(model, log[log.size() - 1 - undone], true);
      if (undone % 37 == 0) ExpectLines(text, model, c.textBlock > 1000 ? 997 : 1);
    }
    EXPECT_FALSE(history.CanUndo());
    ExpectLines(text, initial, c.textBlock > 1000 ? 331 : 1);
    for (size_t redone = 0; redone < log.size(); ++redone) {
      ASSERT_TRUE(history.CanRedo());
      Apply(text, history.ActionToRedo(), false);
      history.StepForward();
    }
    ExpectLines(text, edited, c.textBlock > 1000 ? 331 : 1);
  }
}

TEST(TextStorage, EmptyLinesCostAboutEightBytesEach) {
  // Four bytes of text (CR LF) and four of line index for each line, plus a little slack.
  std::u16string model;
  for (int i = 0; i < 200000; ++i) model += u"\r\n";
  CTextStorage text;
  ASSERT_TRUE(text.Load(model.data(), static_cast<int64_t>(model.size())));
  ASSERT_EQ(text.Lines(), 200001);
  double perLine = static_cast<double>(text.AllocatedBytes()) / static_cast<double>(text.Lines());
  EXPECT_LE(perLine, 8.3);
  EXPECT_GE(perLine, 8.0);
  // Typing into such a text keeps it exact.
  ASSERT_TRUE(text.Insert(2 * 100000, u"abc", 3));
  EXPECT_EQ(text.LineEnd(100000), 2 * 100000 + 3);
  EXPECT_EQ(text.LineStart(100001), 2 * 100000 + 5);
  EXPECT_EQ(text.LineFromPosition(2 * 100000 + 4), 100000);
}

TEST(LinePartition, StartsFarApartStayExactThroughEveryChange) {
  // Starts more than 4 G characters apart do not fit one block's 32-bit offsets: blocks split
  // and new ones begin, and every start stays what a plain list of them says.
  const int64_t far = int64_t{5} << 30;
  std::vector<int64_t> model = {0, 100, far, far + 100, 2 * far, 2 * far + 7};
  CLinePartition lines(4);
  ASSERT_TRUE(lines.Load(model.data(), static_cast<int64_t>(model.size())));
  std::mt19937_64 random(5);
  auto check = [&]() {
    ASSERT_EQ(lines.Lines(), static_cast<int64_t>(model.size()) - 1);
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(lines.LineStart(static_cast<int64_t>(i)), model[i]) << i;
    for (size_t i = 0; i + 1 < model.size(); ++i) {
      if (model[i] == model[i + 1]) continue;
      ASSERT_EQ(lines.LineFromPosition(model[i]), static_cast<int64_t>(i));
      ASSERT_EQ(lines.LineFromPosition(model[i + 1] - 1), static_cast<int64_t>(i));
    }
  };
  check();
  for (int step = 0; step < 600; ++step) {
    int64_t lineCount = static_cast<int64_t>(model.size()) - 1;
    uint64_t pick = random() % 3;
    if (pick == 0) {
      // Text typed into (or taken out of) a line: a huge growth now and then.
      int64_t line = static_cast<int64_t>(random() % static_cast<uint64_t>(lineCount));
      int64_t room = model[static_cast<size_t>(line) + 1] - model[static_cast<size_t>(line)];
      int64_t delta = random() % 2 ? static_cast<int64_t>(random() % (step % 10 == 0 ? far : 1000)) + 1
                                   : -static_cast<int64_t>(random() % static_cast<uint64_t>(room + 1));
      ASSERT_TRUE(lines.ShiftAfter(line, delta));
      for (size_t i = static_cast<size_t>(line) + 1; i < model.size(); ++i) model[i] += delta;
    } else if (pick == 1 || lineCount < 3) {
      // New lines inside a line, sometimes many, sometimes spread over more than 4 G.
      int64_t line = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(lineCount));
      int64_t low = model[static_cast<size_t>(line) - 1];
      int64_t high = model[static_cast<size_t>(line)];
      int64_t count = 1 + static_cast<int64_t>(random() % (step % 25 == 0 ? 20 : 3));
      std::vector<int64_t> added;
      for (int64_t i = 0; i < count; ++i) added.push_back(low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1)));
      std::sort(added.begin(), added.end());
      ASSERT_TRUE(lines.InsertLines(line, added.data(), count));
      model.insert(model.begin() + line, added.begin(), added.end());
    } else {
      int64_t line = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(lineCount - 1));
      int64_t count = 1 + static_cast<int64_t>(random() % 6);
      if (count > lineCount - line) count = lineCount - line;
      lines.RemoveLines(line, count);
      model.erase(model.begin() + line, model.begin() + line + count);
    }
    check();
  }
}
