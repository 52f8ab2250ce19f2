#include "LinePartition.h"

CLinePartition::CLinePartition(int64_t blockSize) : starts(blockSize) { Reset(); }

void CLinePartition::Reset() {
  static const int64_t empty[2] = {0, 0};
  // Two entries fit in the smallest allocation; without memory the partition stays empty and
  // every later insertion reports the failure.
  starts.Load(empty, 2);
  stepEntry = 0;
  stepLength = 0;
}

bool CLinePartition::Load(const int64_t* entries, int64_t count) {
  if (count < 2 || !starts.Load(entries, count)) {
    Reset();
    return false;
  }
  stepEntry = Lines();
  stepLength = 0;
  return true;
}

int64_t CLinePartition::LineFromPosition(int64_t position) const {
  int64_t lines = Lines();
  if (lines <= 1) return 0;
  if (position >= LineStart(lines)) return lines - 1;
  int64_t lower = 0;
  int64_t upper = lines;
  while (lower < upper) {
    int64_t middle = (lower + upper + 1) / 2;
    if (position < LineStart(middle))
      upper = middle - 1;
    else
      lower = middle;
  }
  return lower;
}

void CLinePartition::ApplyStepUpTo(int64_t entry) {
  if (stepLength != 0) starts.AddDelta(stepEntry + 1, entry - stepEntry, stepLength);
  stepEntry = entry;
  if (stepEntry >= Lines()) {
    stepEntry = Lines();
    stepLength = 0;
  }
}

void CLinePartition::ApplyStepBackTo(int64_t entry) {
  if (stepLength != 0) starts.AddDelta(entry + 1, stepEntry - entry, -stepLength);
  stepEntry = entry;
}

bool CLinePartition::InsertLines(int64_t line, const int64_t* positions, int64_t count) {
  // With the step at or beyond `line`, the new entries land among the entries that already
  // hold their true positions, and moving the step along keeps it that way.
  if (stepEntry < line) ApplyStepUpTo(line);
  if (!starts.Insert(line, positions, count)) return false;
  stepEntry += count;
  return true;
}

void CLinePartition::RemoveLine(int64_t line) {
  if (line > stepEntry) ApplyStepUpTo(line);
  --stepEntry;
  starts.Delete(line, 1);
}

void CLinePartition::ShiftAfter(int64_t line, int64_t delta) {
  if (stepLength == 0) {
    stepEntry = line;
    stepLength = delta;
    return;
  }
  if (line >= stepEntry) {
    ApplyStepUpTo(line);
    stepLength += delta;
  } else if (line >= stepEntry - starts.Length() / 10) {
    // Close behind the step: undoing a little of it is cheaper than applying all of it.
    ApplyStepBackTo(line);
    stepLength += delta;
  } else {
    ApplyStepUpTo(Lines());
    stepEntry = line;
    stepLength = delta;
  }
  if (stepLength == 0) stepEntry = Lines();
}

