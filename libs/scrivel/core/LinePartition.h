#pragma once
#include <cstdint>
#include "GapBuffer.h"

// The start positions of the lines of a text, kept sorted in a gap buffer with one extra entry
// at the end that holds the text's length. Inserting text shifts every later start; instead of
// touching them all, the shift is remembered as a pending step (stepLength applies to every
// entry after stepEntry) and only moved along as edits move, so typing anywhere costs amortised
// O(1) and finding a line is a binary search.
class CLinePartition {
 public:
  CLinePartition();

  int64_t Lines() const { return starts.Length() - 1; }
  int64_t AllocatedBytes() const { return starts.AllocatedBytes(); }

  int64_t LineStart(int64_t line) const {
    int64_t position = starts.ValueAt(line);
    return line > stepEntry ? position + stepLength : position;
  }

  // The line holding `position`; positions past the end give the last line.
  int64_t LineFromPosition(int64_t position) const;

  // A new line starts at `position` as entry `line` (1 <= line <= Lines()).
  bool InsertLine(int64_t line, int64_t position);
  void RemoveLine(int64_t line);

  // Every start after `line` moves by delta.
  void ShiftAfter(int64_t line, int64_t delta);

  // Back to one empty line.
  void Reset();

  // Room for `lines` lines in all, so that inserting up to that many cannot fail.
  bool Reserve(int64_t lines) { return starts.Reserve(lines + 1); }

  // Bulk loading into a fresh partition: each further line's start in ascending order, then
  // the text's length.
  bool AppendLine(int64_t start);
  void SetEnd(int64_t length);

 private:
  void ApplyStepUpTo(int64_t entry);
  void ApplyStepBackTo(int64_t entry);

  TGapBuffer<int64_t> starts;
  int64_t stepEntry = 0;
  int64_t stepLength = 0;
};
