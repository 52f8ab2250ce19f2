/*
 * Keeps UTF-16 text as an array of gap-buffer blocks, each paired with the position where it
 * begins in the whole text. An edit finds its block through FindBlock, changes that buffer, and
 * then Renumber recomputes the starts of every later block. A block that grows past twice
 * blockSize is cut up by SplitLarge, and Delete removes a block it empties unless that block is
 * the only one. The array owns every block's buffer and deletes it along with its entry, while
 * lastBlock caches the last search's answer.
 */
#include "BlockText.h"

#include <cstdlib>
#include <cstring>
#include <new>

CBlockText::~CBlockText() { FreeBlocks(); }

// Resets every count along with the array, so the object reads as empty text and Load can refill
// it.
void CBlockText::FreeBlocks() {
  for (int64_t i = 0; i < blockCount; ++i) delete blocks[i].text;
  free(blocks);
  blocks = nullptr;
  blockCount = 0;
  blockCapacity = 0;
  length = 0;
  lastBlock = 0;
}

// Counts the whole capacity of the block array, not just the entries in use, plus each buffer's
// storage and the buffer object itself.
int64_t CBlockText::AllocatedBytes() const {
  int64_t bytes = blockCapacity * static_cast<int64_t>(sizeof(BLOCK));
  for (int64_t i = 0; i < blockCount; ++i) bytes += blocks[i].text->AllocatedBytes() + sizeof(TGapBuffer<char16_t>);
  return bytes;
}

// Tries the cached block first. A position exactly at a block's end misses the cache, and the
// search then gives it to the following block, or to the last block at the text's end. Example:
// starts 0, 100, 250 give block 2 for position 250 and block 0 for 99.
int64_t CBlockText::FindBlock(int64_t position) const {
  if (blockCount == 0) return 0;
  const BLOCK& cached = blocks[lastBlock < blockCount ? lastBlock : 0];
  if (lastBlock < blockCount && position >= cached.start && position < cached.start + cached.text->Length())
    return lastBlock;
  int64_t low = 0;
  int64_t high = blockCount - 1;
  while (low < high) {
    int64_t middle = (low + high + 1) / 2;
    if (blocks[middle].start <= position)
      low = middle;
    else
      high = middle - 1;
  }
  lastBlock = low;
  return low;
}

void CBlockText::Renumber(int64_t fromIndex) {
  // Starts from the previous block's end, so the starts before fromIndex must already be right.
  int64_t start = fromIndex > 0 ? blocks[fromIndex - 1].start + blocks[fromIndex - 1].text->Length() : 0;
  for (int64_t i = fromIndex; i < blockCount; ++i) {
    blocks[i].start = start;
    start += blocks[i].text->Length();
  }
}

bool CBlockText::InsertBlock(int64_t index, TGapBuffer<char16_t>* text) {
  if (blockCount == blockCapacity) {
    // The array starts at 16 entries and doubles after that. If realloc fails, the old array stays
    // and nothing is inserted.
    int64_t grown = blockCapacity ? blockCapacity * 2 : 16;
    BLOCK* buffer = static_cast<BLOCK*>(realloc(blocks, static_cast<size_t>(grown) * sizeof(BLOCK)));
    if (!buffer) return false;
    blocks = buffer;
    blockCapacity = grown;
  }
  memmove(blocks + index + 1, blocks + index, static_cast<size_t>(blockCount - index) * sizeof(BLOCK));
  // The start of 0 only holds the place; callers renumber afterwards.
  blocks[index] = {text, 0};
  ++blockCount;
  return true;
}

void CBlockText::RemoveBlock(int64_t index) {
  delete blocks[index].text;
  memmove(blocks + index, blocks + index + 1, static_cast<size_t>(blockCount - index - 1) * sizeof(BLOCK));
  --blockCount;
  // Indices after the removed block shift down, so the cached index is reset.
  lastBlock = 0;
}

void CBlockText::SplitLarge(int64_t index) {
  // Cut the block's tail off into new blocks until it is back under twice the block size. A
  // failure leaves a larger block, which is slower to edit but still correct.
  TGapBuffer<char16_t>* source = blocks[index].text;
  while (source->Length() > 2 * blockSize) {
    TGapBuffer<char16_t>* tail = new (std::nothrow) TGapBuffer<char16_t>();
    if (!tail) return;
    // Asks for a sixty-fourth of slack before taking blockSize characters; with 524288 that
    // reserves 532480.
    char16_t* space = tail->Reserve(blockSize + blockSize / 64) ? tail->AppendSpace(blockSize) : nullptr;
    if (!space || !InsertBlock(index + 1, tail)) {
      delete tail;
      return;
    }
    // Each round takes the source's last blockSize characters. A new tail is inserted at index +
    // 1, ahead of earlier tails, so the text keeps its order. Example: 1,200,000 characters with
    // blockSize 524288 need one cut, which leaves 675712.
    source->GetRange(source->Length() - blockSize, space, blockSize);
    source->Delete(source->Length() - blockSize, blockSize);
  }
  Renumber(index);
}

bool CBlockText::Insert(int64_t position, const char16_t* characters, int64_t count) {
  if (count <= 0) return true;
  if (position < 0 || position > length) return false;
  if (blockCount == 0) {
    TGapBuffer<char16_t>* first = new (std::nothrow) TGapBuffer<char16_t>();
    if (!first) return false;
    if (!InsertBlock(0, first)) {
      delete first;
      return false;
    }
  }
  int64_t index = FindBlock(position);
  BLOCK& block = blocks[index];
  // If the buffer refuses the insert, nothing has changed yet.
  if (!block.text->Insert(position - block.start, characters, count)) return false;
  length += count;
  // Only the blocks after the edited one change their start.
  Renumber(index + 1);
  if (block.text->Length() > 2 * blockSize) SplitLarge(index);
  return true;
}

void CBlockText::Delete(int64_t position, int64_t count) {
  if (count <= 0) return;
  int64_t first = FindBlock(position);
  int64_t index = first;
  while (count > 0 && index < blockCount) {
    BLOCK& block = blocks[index];
    int64_t inBlock = position - block.start;
    int64_t take = block.text->Length() - inBlock;
    if (take > count) take = count;
    block.text->Delete(inBlock, take);
    count -= take;
    length -= take;
    // An emptied block goes; what followed it now starts where it started.
    if (block.text->Length() == 0 && blockCount > 1) {
      RemoveBlock(index);
    } else {
      position = block.start + block.text->Length();
      ++index;
    }
    // The next block starts wherever the deletion goes on.
    if (index < blockCount) blocks[index].start = position;
  }
  Renumber(first < blockCount ? first : blockCount);
}

bool CBlockText::Load(const char16_t* characters, int64_t count) {
  FreeBlocks();
  // Sized for the loop below, plus one entry. Example: 1048576 characters at 524288 reserve 3
  // entries and fill 2.
  int64_t blocksNeeded = count / blockSize + 1;
  blocks = static_cast<BLOCK*>(malloc(static_cast<size_t>(blocksNeeded) * sizeof(BLOCK)));
  if (!blocks) return false;
  blockCapacity = blocksNeeded;
  for (int64_t done = 0; done < count || blockCount == 0; done += blockSize) {
    int64_t take = count - done < blockSize ? count - done : blockSize;
    TGapBuffer<char16_t>* text = new (std::nothrow) TGapBuffer<char16_t>();
    // A sixty-fourth of slack lets the first edits in a block go in without growing it.
    char16_t* space = text && text->Reserve(take + take / 64 + 64) ? text->AppendSpace(take) : nullptr;
    if (!space) {
      delete text;
      FreeBlocks();
      return false;
    }
    if (take > 0) memcpy(space, characters + done, static_cast<size_t>(take) * sizeof(char16_t));
    blocks[blockCount++] = {text, done};
    // Empty text still gets one empty block, so Insert and FindBlock always have a block to use.
    if (take == 0) break;
  }
  length = count;
  return true;
}

void CBlockText::GetRange(int64_t position, char16_t* out, int64_t count) const {
  ForEachSegment(position, count, [&out](const char16_t* run, int64_t runLength) {
    memcpy(out, run, static_cast<size_t>(runLength) * sizeof(char16_t));
    out += runLength;
  });
}
