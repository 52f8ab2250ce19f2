#include "TextStorage.h"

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
  if (!lines.Reserve(lines.Lines() + feeds)) return false;
  if (!text.Insert(position, characters, count)) return false;
  int64_t line = lines.LineFromPosition(position);
  // A position at a line's very start belongs to that line, so the text goes in before the
  // line's following starts; the new starts then follow each line feed.
  lines.ShiftAfter(line, count);
  for (int64_t i = 0; i < count; ++i) {
    if (characters[i] == u'\n') lines.InsertLine(++line, position + i + 1);
  }
  return true;
}

bool CTextStorage::Delete(int64_t position, int64_t count) {
  if (count <= 0) return true;
  if (position < 0 || count > text.Length() - position) return false;
  int64_t line = lines.LineFromPosition(position);
  int64_t feeds = 0;
  text.ForEachSegment(position, count, [&feeds](const char16_t* run, int64_t runLength) {
    feeds += CountLineFeeds(run, runLength);
  });
  for (int64_t i = 0; i < feeds; ++i) lines.RemoveLine(line + 1);
  lines.ShiftAfter(line, -count);
  text.Delete(position, count);
  return true;
}

bool CTextStorage::Load(const char16_t* characters, int64_t count) {
  if (count < 0) return false;
  int64_t feeds = CountLineFeeds(characters, count);
  lines.Reset();
  if (!lines.Reserve(feeds + 1 + feeds / 64 + 16) || !text.Load(characters, count)) {
    lines.Reset();
    text.Load(nullptr, 0);
    return false;
  }
  for (int64_t i = 0; i < count; ++i) {
    if (characters[i] == u'\n') lines.AppendLine(i + 1);
  }
  lines.SetEnd(count);
  return true;
}

bool CTextStorage::UsesCrLf(bool defaultCrLf) const {
  if (lines.Lines() <= 1) return defaultCrLf;
  int64_t feed = lines.LineStart(1) - 1;
  return feed > 0 && text.ValueAt(feed - 1) == u'\r';
}
