#include "LinePartition.h"

CLinePartition::CLinePartition() { Reset(); }

void CLinePartition::Reset() {
  starts.Clear();
  int64_t empty[2] = {0, 0};
  // Two entries fit in the first allocation; without memory the partition stays empty and
  // every later insertion reports the failure.
  starts.Insert(0, empty, 2);
  stepEntry = 0;
  stepLength = 0;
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

bool CLinePartition::InsertLine(int64_t line, int64_t position) {
  // With the step at or beyond `line`, the new entry lands among the entries that already hold
  // their true positions, and moving the step along by one keeps it that way.
  if (stepEntry < line) ApplyStepUpTo(line);
  if (!starts.InsertValue(line, position)) return false;
  ++stepEntry;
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

bool CLinePartition::AppendLine(int64_t start) {
  ApplyStepUpTo(Lines());
  // The old end entry becomes the new line's start and a new end entry follows it.
  if (!starts.InsertValue(starts.Length(), start)) return false;
  starts.SetValueAt(starts.Length() - 2, start);
  stepEntry = Lines();
  return true;
}

void CLinePartition::SetEnd(int64_t length) {
  ApplyStepUpTo(Lines());
  starts.SetValueAt(Lines(), length);
}
