#pragma once
// A function's line table as the compiler keeps it until the byte code is written: each row is
// stored as small deltas from the one before (two bytes for most rows, against twelve for a
// file's row), because a large program holds every function's table at once.
#include <cstdint>
#include <vector>

#include "ByteCodeFormat.h"

namespace vantra {

class PackedLines {
 public:
  void Assign(const std::vector<LineEntry>& rows);
  uint32_t Count() const { return count_; }
  // Calls row(const LineEntry&) for each row, in order.
  template <class F>
  void ForEach(F row) const {
    LineEntry e{0, 0, 0};
    size_t at = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      uint64_t head = Read(&at);
      e.pc = static_cast<uint32_t>(e.pc + Unzig(head >> 1));
      if (head & 1) e.file = static_cast<uint32_t>(Read(&at));
      e.line = static_cast<uint32_t>(e.line + Unzig(Read(&at)));
      row(e);
    }
  }

 private:
  void Write(uint64_t v);
  uint64_t Read(size_t* at) const {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      uint8_t b = bytes_[(*at)++];
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  // Deltas may go either way; zigzag keeps small ones of either sign in one byte.
  static uint64_t Zig(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
  static int64_t Unzig(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
};

}  // namespace vantra
