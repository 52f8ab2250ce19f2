/*
 * Packs a table of pc, file and line rows into bytes as deltas from the previous row, each written
 * as a variable-length number.
 */
#include "PackedLines.h"

namespace vantra {

// Writes 7 bits at a time, low bits first, with the high bit set on every byte except the last:
// 300 becomes 0xAC 0x02.
void PackedLines::Write(uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(static_cast<uint8_t>(v));
}

void PackedLines::Assign(const std::vector<LineEntry>& rows) {
  bytes_.clear();
  // Reserves about three bytes per row; the vector grows if that is not enough.
  bytes_.reserve(rows.size() * 3);
  count_ = static_cast<uint32_t>(rows.size());
  // The first row's deltas are taken from zeros, so a first row in file 0 writes no file number.
  LineEntry prev{0, 0, 0};
  for (const LineEntry& e : rows) {
    bool newFile = e.file != prev.file;
    // The low bit of the pc word flags a change of file, and only then is the file number written.
    Write(Zig(static_cast<int64_t>(e.pc) - prev.pc) << 1 | (newFile ? 1 : 0));
    if (newFile) Write(e.file);
    Write(Zig(static_cast<int64_t>(e.line) - prev.line));
    prev = e;
  }
  bytes_.shrink_to_fit();
}

}  // namespace vantra
