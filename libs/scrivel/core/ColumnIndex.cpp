#include "ColumnIndex.h"

#include <cstdlib>

#include "CharClass.h"
#include "TextSearch.h"

CColumnIndex::~CColumnIndex() { free(checkpoints); }

bool CColumnIndex::Prepare(const CTextStorage& text, int64_t wanted, uint64_t textVersion, int tabs) {
  if (line == wanted && version == textVersion && tabWidth == tabs) return true;
  line = -1;
  start = text.LineStart(wanted);
  end = text.LineEnd(wanted);
  int64_t needed = (end - start) / kColumnStep + 1;
  if (needed > capacity) {
    int64_t* grown = static_cast<int64_t*>(realloc(checkpoints, static_cast<size_t>(needed) * sizeof(int64_t)));
    if (!grown) return false;
    checkpoints = grown;
    capacity = needed;
  }
  count = 0;
  int64_t column = 0;
  for (int64_t from = start; from <= end; from += kColumnStep) {
    checkpoints[count++] = column;
    int64_t to = from + kColumnStep < end ? from + kColumnStep : end;
    column = ColumnOfPosition(text, from, to, tabs, column);
    if (to == end) break;
  }
  columns = column;
  line = wanted;
  version = textVersion;
  tabWidth = tabs;
  return true;
}

int64_t CColumnIndex::ColumnOf(const CTextStorage& text, int64_t position) const {
  if (position <= start) return 0;
  if (position > end) position = end;
  int64_t k = (position - start) / kColumnStep;
  if (k >= count) k = count - 1;
  return ColumnOfPosition(text, start + k * kColumnStep, position, tabWidth, checkpoints[k]);
}

int64_t CColumnIndex::PositionOf(const CTextStorage& text, int64_t column) const {
  // The last checkpoint at or before the column, then a scan of at most one step.
  int64_t low = 0;
  int64_t high = count - 1;
  while (low < high) {
    int64_t middle = (low + high + 1) / 2;
    if (checkpoints[middle] <= column)
      low = middle;
    else
      high = middle - 1;
  }
  return PositionOfColumn(text, start + low * kColumnStep, end, column, tabWidth, checkpoints[low]);
}
