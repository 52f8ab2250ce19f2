#pragma once
#include <cstdint>
#include "BlockBuffer.h"

// The start positions of the lines of a text, kept sorted in a block buffer with one extra entry
// at the end that holds the text's length. Inserting text shifts every later start; instead of
// touching them all, the shift is remembered as a pending step (stepLength applies to every
// entry after stepEntry) and only moved along as edits move, so typing anywhere costs amortised
// O(1) and finding a line is a binary search.
class CLinePartition {
 public:
  // Blocks of 64 K starts (512 KB) keep the first new line far from the last edit cheap.
  static const int64_t kDefaultBlockSize = int64_t{1} << 16;

  explicit CLinePartition(int64_t blockSize = kDefaultBlockSize);

  int64_t Lines() const { return starts.Length() - 1; }
  int64_t AllocatedBytes() const { return starts.AllocatedBytes(); }

  int64_t LineStart(int64_t line) const {
    int64_t position = starts.ValueAt(line);
    return line > stepEntry ? position + stepLength : position;
  }

  // The line holding `position`; positions past the end give the last line.
  int64_t LineFromPosition(int64_t position) const;

  // New lines start at the given ascending positions, as entries from `line` on
  // (1 <= line <= Lines()); false, with nothing changed, when out of memory.
  bool InsertLines(int64_t line, const int64_t* positions, int64_t count);
  void RemoveLine(int64_t line);

  // Every start after `line` moves by delta.
  void ShiftAfter(int64_t line, int64_t delta);

  // Back to one empty line.
  void Reset();
  // Every line's start in ascending order, then the text's length (count = lines + 1).
  bool Load(const int64_t* entries, int64_t count);

 private:
  void ApplyStepUpTo(int64_t entry);
  void ApplyStepBackTo(int64_t entry);

  TBlockBuffer<int64_t> starts;
  int64_t stepEntry = 0;
  int64_t stepLength = 0;
};
