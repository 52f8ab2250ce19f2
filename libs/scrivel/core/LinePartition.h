#pragma once
#include <cstdint>

// The start positions of the lines of a text, with one extra entry at the end that holds the
// text's length. The starts sit in blocks of a few thousand, each kept as 32-bit offsets from
// the block's own 64-bit base, so that a line costs four bytes. Text typed into a line moves the
// offsets after it in that one block and the bases of the blocks after it; finding a line is a
// binary search over the blocks, then within one. Every change either completes or, out of
// memory, changes nothing and returns false.
class CLinePartition {
 public:
  // Blocks of 4 K starts (16 KB): a shift touches at most twice that many offsets.
  static const int64_t kDefaultBlockSize = 4096;

  explicit CLinePartition(int64_t blockSize = kDefaultBlockSize);
  CLinePartition(const CLinePartition&) = delete;
  CLinePartition& operator=(const CLinePartition&) = delete;
  ~CLinePartition();

  int64_t Lines() const { return entryCount - 1; }
  int64_t AllocatedBytes() const;

  // For 0 <= line <= Lines().
  int64_t LineStart(int64_t line) const {
    const LINE_BLOCK& block = blocks[BlockOfEntry(line)];
    return block.base + block.offsets[line - block.first];
  }

  // The line holding `position`; positions past the end give the last line.
  int64_t LineFromPosition(int64_t position) const;

  // New lines start at the given ascending positions, as entries from `line` on
  // (1 <= line <= Lines()).
  bool InsertLines(int64_t line, const int64_t* positions, int64_t count);
  // Removes the starts of the lines [line, line + count), 1 <= line, line + count <= Lines().
  void RemoveLines(int64_t line, int64_t count);
  void RemoveLine(int64_t line) { RemoveLines(line, 1); }

  // Every start after `line` moves by delta. Only a growth can fail (a block whose offsets would
  // no longer fit in 32 bits is split); a shrink always succeeds.
  bool ShiftAfter(int64_t line, int64_t delta);

  // Back to one empty line.
  void Reset();
  // Every line's start in ascending order, then the text's length (count = lines + 1).
  bool Load(const int64_t* entries, int64_t count);

  // Loading straight from a text, without a list of every start: BeginLoad with the number of
  // entries to come (negative when not known), then Append each start in ascending order (0 first, the text's length
  // last). A failure leaves a partition that the caller must Reset.
  bool BeginLoad(int64_t expectedEntries);
  bool Append(int64_t position);

 private:
  struct LINE_BLOCK {
    int64_t base;
    int64_t first;  // the entry number of offsets[0]
    uint32_t* offsets;
    int64_t count;
    int64_t capacity;
  };

  int64_t BlockOfEntry(int64_t entry) const;
  bool Reserve(LINE_BLOCK& block, int64_t total);
  bool GrowBlockArray(int64_t total);
  // Moves the entries from `at` on into a new block right after it.
  bool SplitBlock(int64_t block, int64_t at);
  bool InsertAsNewBlocks(int64_t block, int64_t at, const int64_t* positions, int64_t count);
  void Renumber(int64_t from);
  void FreeBlocks();

  int64_t blockSize;
  LINE_BLOCK* blocks = nullptr;
  int64_t blockCount = 0;
  int64_t blockCapacity = 0;
  int64_t entryCount = 0;
  int64_t expected = 0;
  // Runs of look-ups mostly stay in one block.
  mutable int64_t lastBlock = 0;
};
