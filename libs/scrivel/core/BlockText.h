#pragma once
#include <cstdint>
#include "GapBuffer.h"

// UTF-16 text as a row of blocks of about half a million characters, each a gap buffer. An edit
// moves at most one block's gap, so the first keystroke far from the last one costs as little
// as the next, whatever the text's size; finding a block is a binary search over their starts.
class CBlockText {
 public:
  static const int64_t kDefaultBlockSize = int64_t{1} << 19;

  explicit CBlockText(int64_t blockSize = kDefaultBlockSize) : blockSize(blockSize) {}
  CBlockText(const CBlockText&) = delete;
  CBlockText& operator=(const CBlockText&) = delete;
  ~CBlockText();

  int64_t Length() const { return length; }
  int64_t AllocatedBytes() const;

  // Positions within [0, Length()).
  char16_t ValueAt(int64_t position) const {
    const BLOCK* block = blocks + FindBlock(position);
    return block->text->ValueAt(position - block->start);
  }

  // Out of memory nothing changes and the result is false.
  bool Insert(int64_t position, const char16_t* characters, int64_t count);
  void Delete(int64_t position, int64_t count);
  // Replaces everything with a copy of the characters, allocating close to their size.
  bool Load(const char16_t* characters, int64_t count);

  void GetRange(int64_t position, char16_t* out, int64_t count) const;

  // Calls visit(pointer, count) for each run of [position, position + count) as it lies in memory.
  template <class Visit>
  void ForEachSegment(int64_t position, int64_t count, Visit visit) const {
    if (count <= 0) return;
    for (int64_t index = FindBlock(position); count > 0 && index < blockCount; ++index) {
      const BLOCK& block = blocks[index];
      int64_t inBlock = position - block.start;
      int64_t take = block.text->Length() - inBlock;
      if (take > count) take = count;
      const char16_t* first;
      const char16_t* second;
      int64_t firstCount;
      int64_t secondCount;
      block.text->Segments(inBlock, take, &first, &firstCount, &second, &secondCount);
      if (firstCount > 0) visit(first, firstCount);
      if (secondCount > 0) visit(second, secondCount);
      position += take;
      count -= take;
    }
  }

 private:
  struct BLOCK {
    TGapBuffer<char16_t>* text;
    int64_t start;
  };

  // The block holding the position; the end of the text belongs to the last block.
  int64_t FindBlock(int64_t position) const;
  bool InsertBlock(int64_t index, TGapBuffer<char16_t>* text);
  void RemoveBlock(int64_t index);
  void Renumber(int64_t fromIndex);
  void SplitLarge(int64_t index);
  void FreeBlocks();

  int64_t blockSize;
  BLOCK* blocks = nullptr;
  int64_t blockCount = 0;
  int64_t blockCapacity = 0;
  int64_t length = 0;
  // Runs of look-ups mostly stay in one block.
  mutable int64_t lastBlock = 0;
};
