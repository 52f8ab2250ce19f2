/*
 * Keeps the characters and the line-start index in step. Load and CommitAppend feed the index from
 * the line feeds they scan. Insert and Delete count the feeds in their range, shift the later
 * starts by the change in length, and add or remove starts. Insert takes its text change back when
 * the index cannot grow. Line lookups clamp out-of-range lines to the text's ends.
 */
#include "TextStorage.h"

#include <cstdlib>

namespace {

int64_t CountLineFeeds(const char16_t* characters, int64_t count) {
  int64_t feeds = 0;
  for (int64_t i = 0; i < count; ++i) feeds += characters[i] == u'\n';
  return feeds;
}

}  // namespace

int64_t CTextStorage::LineStart(int64_t line) const {
  if (line <= 0) return 0;
  if (line >= lines.Lines()) return text.Length();
  return lines.LineStart(line);
}

int64_t CTextStorage::LineEnd(int64_t line) const {
  if (line < 0) return 0;
  if (line >= lines.Lines() - 1) return text.Length();
  int64_t end = lines.LineStart(line + 1) - 1;
  // The CR is trimmed only when it lies inside this line. For "ab\r\n" at 0 the next start is 4,
  // so end is 3, and the CR at 2 gives 2.
  if (end > lines.LineStart(line) && text.ValueAt(end - 1) == u'\r') --end;
  return end;
}

int64_t CTextStorage::LineFromPosition(int64_t position) const {
  if (position <= 0) return 0;
  return lines.LineFromPosition(position);
}

bool CTextStorage::Insert(int64_t position, const char16_t* characters, int64_t count) {
  if (count <= 0) return true;
  if (position < 0 || position > text.Length()) return false;
  int64_t feeds = CountLineFeeds(characters, count);
  int64_t few[16];
  // Up to 16 new starts fit on the stack; more take a heap list that is freed at the end.
  int64_t* starts = feeds <= 16 ? few : static_cast<int64_t*>(malloc(static_cast<size_t>(feeds) * sizeof(int64_t)));
  if (!starts) return false;
  bool inserted = text.Insert(position, characters, count);
  if (inserted) {
    int64_t line = lines.LineFromPosition(position);
    int64_t k = 0;
    for (int64_t i = 0; i < count; ++i)
      if (characters[i] == u'\n') starts[k++] = position + i + 1;
    // A position at a line's very start belongs to that line, so the text goes in before the
    // line's following starts; the new starts then follow each line feed.
    if (!lines.ShiftAfter(line, count)) {
      // Each failure restores the text, and an index that was already shifted, so a false return
      // leaves the storage as it was.
      text.Delete(position, count);
      inserted = false;
    } else if (feeds > 0 && !lines.InsertLines(line + 1, starts, feeds)) {
      lines.ShiftAfter(line, -count);
      text.Delete(position, count);
      inserted = false;
    }
  }
  if (starts != few) free(starts);
  return inserted;
}

bool CTextStorage::Delete(int64_t position, int64_t count) {
  if (count <= 0) return true;
  if (position < 0 || count > text.Length() - position) return false;
  int64_t line = lines.LineFromPosition(position);
  int64_t feeds = 0;
  text.ForEachSegment(position, count, [&feeds](const char16_t* run, int64_t runLength) {
    feeds += CountLineFeeds(run, runLength);
  });
  // The `feeds` starts just after the position's line are the ones the deleted line feeds began.
  lines.RemoveLines(line + 1, feeds);
  // A shrink never fails.
  lines.ShiftAfter(line, -count);
  text.Delete(position, count);
  return true;
}

bool CTextStorage::Load(const char16_t* characters, int64_t count) {
  if (count < 0 || (!characters && count > 0)) return false;
  // The starts go straight into the line index, so that loading never holds a second list of them.
  int64_t feeds = CountLineFeeds(characters, count);
  // Starts are recorded as 0, then one after each line feed, and finally the text length. On any
  // failure both halves are emptied.
  bool loaded = text.Load(characters, count) && lines.BeginLoad(feeds + 2) && lines.Append(0);
  for (int64_t i = 0; loaded && i < count; ++i)
    if (characters[i] == u'\n') loaded = lines.Append(i + 1);
  loaded = loaded && lines.Append(count);
  if (!loaded) {
    text.Load(nullptr, 0);
    lines.Reset();
  }
  return loaded;
}

bool CTextStorage::BeginAppend() {
  text.Clear();
  // The number of lines is not known yet: the index takes whole blocks as they fill.
  return lines.BeginLoad(-1) && lines.Append(0);
}

bool CTextStorage::CommitAppend(int64_t count) {
  if (count <= 0) return true;
  int64_t first = text.Length();
  text.CommitAppend(count);
  bool ok = true;
  // `first` advances with each run, so the appended starts stay absolute positions.
  text.ForEachSegment(first, count, [&ok, &first, this](const char16_t* run, int64_t runLength) {
    for (int64_t i = 0; ok && i < runLength; ++i)
      if (run[i] == u'\n') ok = lines.Append(first + i + 1);
    first += runLength;
  });
  return ok;
}

bool CTextStorage::UsesCrLf(bool defaultCrLf) const {
  if (lines.Lines() <= 1) return defaultCrLf;
  // The first line feed sits just before the second line's start; the text is CR LF when the unit
  // before it is a CR.
  int64_t feed = lines.LineStart(1) - 1;
  return feed > 0 && text.ValueAt(feed - 1) == u'\r';
}
