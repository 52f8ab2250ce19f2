#include "ColumnIndex.h"

#include <cstdlib>
#include <cstring>

#include "BlockSearch.h"
#include "TextSearch.h"

CColumnIndex::~CColumnIndex() { free(checkpoints); }

bool CColumnIndex::Reserve(int64_t total) {
  if (total <= capacity) return true;
  int64_t grown = capacity + capacity / 2 > total ? capacity + capacity / 2 : total;
  CHECKPOINT* buffer = static_cast<CHECKPOINT*>(realloc(checkpoints, static_cast<size_t>(grown) * sizeof(CHECKPOINT)));
  if (!buffer) return false;
  checkpoints = buffer;
  capacity = grown;
  return true;
}

int64_t CColumnIndex::Scan(const CTextStorage& text, int64_t from, int64_t to, int64_t column, CHECKPOINT* out) const {
  for (int64_t at = from; at < to; at += kColumnStep, ++out) {
    int64_t stop = at + kColumnStep < to ? at + kColumnStep : to;
    out->offset = at;
    out->column = column;
    column = ColumnOfPositionSeeingTabs(text, start + at, start + stop, tabWidth, column, &out->tabAhead);
  }
  return column;
}

bool CColumnIndex::Prepare(const CTextStorage& text, int64_t wanted, uint64_t textVersion, int tabs) {
  if (line == wanted && version == textVersion && tabWidth == tabs) return true;
  line = -1;
  tabWidth = tabs;
  start = text.LineStart(wanted);
  end = text.LineEnd(wanted);
  int64_t pieces = PiecesOf(end - start);
  if (!Reserve(pieces > 0 ? pieces : 1)) return false;
  checkpoints[0] = {0, 0, false};
  columns = Scan(text, 0, end - start, 0, checkpoints);
  count = pieces > 0 ? pieces : 1;
  line = wanted;
  version = textVersion;
  return true;
}

int64_t CColumnIndex::CheckpointBefore(int64_t offset) const {
  return LastAtOrBefore(count, offset, [this](int64_t i) { return checkpoints[i].offset; });
}

void CColumnIndex::Update(const CTextStorage& text, int64_t position, int64_t inserted, int64_t deleted,
                          uint64_t newVersion) {
  if (line < 0) return;
  bool kept = version + 1 == newVersion;
  if (kept && line + 1 < text.Lines() && position >= text.LineStart(line + 1)) {
    // After the line: nothing of it moved.
  } else if (kept && position >= start && position + deleted <= end) {
    for (int64_t p = position; kept && p < position + inserted; ++p) {
      char16_t c = text.CharAt(p);
      kept = c != u'\n' && c != u'\r';
    }
    kept = kept && UpdateWithin(text, position - start, inserted, deleted);
    end += inserted - deleted;
    // A carriage return that the edit brought next to the line feed joins the line's end.
    kept = kept && text.LineStart(line) == start && text.LineEnd(line) == end;
  } else {
    kept = false;
  }
  if (kept)
    version = newVersion;
  else
    Forget();
}

bool CColumnIndex::UpdateWithin(const CTextStorage& text, int64_t offset, int64_t inserted, int64_t deleted) {
  int64_t delta = inserted - deleted;
  int64_t oldLength = end - start;
  int64_t newLength = oldLength + delta;
  // Checkpoints [first, next) lie where the text changed; they are made again from `first`,
  // whose column the edit did not change, to where `next` now stands.
  int64_t first = CheckpointBefore(offset);
  int64_t next = first + 1;
  while (next < count && (checkpoints[next].offset <= offset || checkpoints[next].offset < offset + deleted)) ++next;
  int64_t from = checkpoints[first].offset;
  int64_t to = next < count ? checkpoints[next].offset + delta : newLength;
  int64_t made = PiecesOf(to - from);
  if (made == 0 && next == count) made = 1;  // the line's first checkpoint stays
  int64_t total = count - (next - first) + made;
  if (!Reserve(total)) return false;
  int64_t fromColumn = checkpoints[first].column;
  memmove(static_cast<void*>(checkpoints + first + made), checkpoints + next,
          static_cast<size_t>(count - next) * sizeof(CHECKPOINT));
  count = total;
  int64_t later = first + made;
  for (int64_t i = later; i < count; ++i) checkpoints[i].offset += delta;
  if (made > 0) checkpoints[first] = {from, fromColumn, false};
  int64_t column = Scan(text, from, to, fromColumn, checkpoints + first);
  if (later == count) {
    columns = column;
    return true;
  }
  // The checkpoints after the edit keep their text; their columns move by `shift`, which a tab
  // rounds to a tab stop, after which it stays the same to the line's end.
  int64_t shift = column - checkpoints[later].column;
  for (int64_t i = later; i < count; ++i) {
    if (shift % tabWidth == 0) {
      for (int64_t k = i; k < count; ++k) checkpoints[k].column += shift;
      columns += shift;
      return true;
    }
    checkpoints[i].column += shift;
    if (!checkpoints[i].tabAhead) continue;
    int64_t segmentEnd = i + 1 < count ? checkpoints[i + 1].offset : newLength;
    bool tab = false;
    int64_t after = ColumnOfPositionSeeingTabs(text, start + checkpoints[i].offset, start + segmentEnd, tabWidth,
                                               checkpoints[i].column, &tab);
    shift = after - (i + 1 < count ? checkpoints[i + 1].column : columns);
  }
  columns += shift;
  return true;
}

int64_t CColumnIndex::ColumnOf(const CTextStorage& text, int64_t position) const {
  if (position <= start) return 0;
  if (position > end) position = end;
  const CHECKPOINT& point = checkpoints[CheckpointBefore(position - start)];
  return ColumnOfPosition(text, start + point.offset, position, tabWidth, point.column);
}

int64_t CColumnIndex::PositionOf(const CTextStorage& text, int64_t column) const {
  // The last checkpoint at or before the column, then a scan of at most one step.
  int64_t low = LastAtOrBefore(count, column, [this](int64_t i) { return checkpoints[i].column; });
  return PositionOfColumn(text, start + checkpoints[low].offset, end, column, tabWidth, checkpoints[low].column);
}
