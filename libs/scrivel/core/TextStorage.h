#pragma once
#include <cstdint>
#include "BlockBuffer.h"
#include "LinePartition.h"

// UTF-16 text in a block buffer of gap buffers together with the start of every line. A line ends after each
// line feed; a carriage return just before it belongs to the line end, so both LF and CR LF
// files keep their bytes exactly while lines are found the same way. Every operation either
// completes or, out of memory, changes nothing and returns false.
class CTextStorage {
 public:
  // Smaller blocks than the defaults serve tests that want many of them.
  explicit CTextStorage(int64_t textBlockSize = TBlockBuffer<char16_t>::kDefaultBlockSize,
                        int64_t lineBlockSize = CLinePartition::kDefaultBlockSize)
      : text(textBlockSize), lines(lineBlockSize) {}

  int64_t Length() const { return text.Length(); }
  int64_t Lines() const { return lines.Lines(); }
  int64_t AllocatedBytes() const { return text.AllocatedBytes() + lines.AllocatedBytes(); }

  // Lines below 0 start at 0; lines past the last start at the end of the text.
  int64_t LineStart(int64_t line) const;
  // The position of the line's end, before its CR LF or LF.
  int64_t LineEnd(int64_t line) const;
  int64_t LineFromPosition(int64_t position) const;

  char16_t CharAt(int64_t position) const {
    return position >= 0 && position < text.Length() ? text.ValueAt(position) : 0;
  }
  // The range must lie within the text.
  void GetRange(int64_t position, char16_t* out, int64_t count) const { text.GetRange(position, out, count); }
  // Calls visit(pointer, count) for each run of the range as it lies in memory.
  template <class Visit>
  void ForEachSegment(int64_t position, int64_t count, Visit visit) const {
    text.ForEachSegment(position, count, visit);
  }

  bool Insert(int64_t position, const char16_t* characters, int64_t count);
  bool Delete(int64_t position, int64_t count);

  // Replaces everything, allocating close to the text's own size.
  bool Load(const char16_t* characters, int64_t count);

  // Loading piece by piece: BeginAppend empties the storage; AppendSpace gives room for at
  // least `minimum` characters at the end, CommitAppend takes the first `count` of them, and
  // EndAppend completes the line index. A failure leaves a storage to be emptied with Load.
  bool BeginAppend();
  char16_t* AppendSpace(int64_t minimum, int64_t* available) { return text.AppendSpace(minimum, available); }
  bool CommitAppend(int64_t count);
  bool EndAppend() { return (text.Length() > 0 || text.Load(nullptr, 0)) && lines.Append(text.Length()); }

  // Whether the first line end is CR LF (or, without line ends, the default given).
  bool UsesCrLf(bool defaultCrLf) const;

 private:
  TBlockBuffer<char16_t> text;
  CLinePartition lines;
};
