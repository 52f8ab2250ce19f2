#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BlockSearch.h"
#include "GapBuffer.h"

// A long array as a row of blocks of about half a million elements, each a gap buffer. An edit
// moves at most one block's gap, so the first edit far from the last one costs as little as the
// next, whatever the array's size; finding a block is a binary search over the block starts.
// Every change either completes or, out of memory, changes nothing and returns false.
template <class T>
class TBlockBuffer {
 public:
  static const int64_t kDefaultBlockSize = int64_t{1} << 19;

  explicit TBlockBuffer(int64_t blockSize = kDefaultBlockSize) : blockSize(blockSize) {}
  TBlockBuffer(const TBlockBuffer&) = delete;
  TBlockBuffer& operator=(const TBlockBuffer&) = delete;
  ~TBlockBuffer() { FreeBlocks(); }

  int64_t Length() const { return length; }

  int64_t AllocatedBytes() const {
    int64_t bytes = blockCapacity * static_cast<int64_t>(sizeof(BLOCK));
    for (int64_t i = 0; i < blockCount; ++i) bytes += blocks[i].data->AllocatedBytes() + sizeof(TGapBuffer<T>);
    return bytes;
  }

  // Indexes within [0, Length()).
  T ValueAt(int64_t index) const {
    const BLOCK& block = blocks[FindBlock(index)];
    return block.data->ValueAt(index - block.start);
  }

  void SetValueAt(int64_t index, T value) {
    BLOCK& block = blocks[FindBlock(index)];
    block.data->SetValueAt(index - block.start, value);
  }

  bool Insert(int64_t index, const T* values, int64_t count) {
    if (count <= 0) return true;
    if (index < 0 || index > length) return false;
    if (blockCount == 0 && !AddEmptyBlock()) return false;
    int64_t at = FindBlock(index);
    BLOCK& block = blocks[at];
    if (!block.data->Insert(index - block.start, values, count)) return false;
    length += count;
    Renumber(at + 1);
    if (block.data->Length() > 2 * blockSize) SplitLarge(at);
    return true;
  }

  void Delete(int64_t index, int64_t count) {
    if (count <= 0) return;
    int64_t first = FindBlock(index);
    int64_t at = first;
    while (count > 0 && at < blockCount) {
      BLOCK& block = blocks[at];
      int64_t inBlock = index - block.start;
      int64_t take = block.data->Length() - inBlock;
      if (take > count) take = count;
      block.data->Delete(inBlock, take);
      count -= take;
      length -= take;
      // An emptied block goes; what followed it now starts where it started.
      if (block.data->Length() == 0 && blockCount > 1) {
        RemoveBlock(at);
      } else {
        index = block.start + block.data->Length();
        ++at;
      }
      if (at < blockCount) blocks[at].start = index;
    }
    Renumber(first < blockCount ? first : blockCount);
  }

  // Adds delta to the elements [index, index + count).
  void AddDelta(int64_t index, int64_t count, T delta) {
    for (int64_t at = FindBlock(index); count > 0 && at < blockCount; ++at) {
      BLOCK& block = blocks[at];
      int64_t inBlock = index - block.start;
      int64_t take = block.data->Length() - inBlock;
      if (take > count) take = count;
      block.data->AddDelta(inBlock, take, delta);
      index += take;
      count -= take;
    }
  }

  // Everything goes, memory included.
  void Clear() { FreeBlocks(); }

  // Replaces everything with a copy of the values, allocating close to their size.
  bool Load(const T* values, int64_t count) {
    FreeBlocks();
    int64_t needed = count / blockSize + 1;
    blocks = static_cast<BLOCK*>(malloc(static_cast<size_t>(needed) * sizeof(BLOCK)));
    if (!blocks) return false;
    blockCapacity = needed;
    int64_t done = 0;
    do {
      int64_t take = count - done < blockSize ? count - done : blockSize;
      TGapBuffer<T>* data = new (std::nothrow) TGapBuffer<T>();
      // A sixty-fourth of slack lets the first edits in a block go in without growing it.
      T* space = data && data->Reserve(take + take / 64 + 16) ? data->AppendSpace(take) : nullptr;
      if (!space) {
        delete data;
        FreeBlocks();
        return false;
      }
      if (take > 0) memcpy(static_cast<void*>(space), values + done, static_cast<size_t>(take) * sizeof(T));
      blocks[blockCount++] = {data, done};
      done += take;
    } while (done < count);
    length = count;
    return true;
  }

  // Room for at least `minimum` elements after the last one, within one block, which the caller
  // fills and takes with CommitAppend; a full block leaves its slack free for later edits and
  // a new block begins. Null when out of memory.
  T* AppendSpace(int64_t minimum, int64_t* available) {
    BLOCK* last = blockCount > 0 ? &blocks[blockCount - 1] : nullptr;
    int64_t room = last ? blockSize - last->data->Length() : 0;
    if (!last || room < minimum) {
      int64_t size = minimum > blockSize ? minimum : blockSize;
      TGapBuffer<T>* data = new (std::nothrow) TGapBuffer<T>();
      if (!data || !data->Reserve(size + size / 64 + 16) || !InsertBlock(blockCount, data)) {
        delete data;
        return nullptr;
      }
      blocks[blockCount - 1].start = length;
      last = &blocks[blockCount - 1];
      room = size;
    }
    int64_t free = 0;
    T* space = last->data->SpaceAtEnd(&free);
    if (free < minimum) {
      if (!last->data->Reserve(last->data->Length() + room + room / 64)) return nullptr;
      space = last->data->SpaceAtEnd(&free);
    }
    *available = room < free ? room : free;
    return space;
  }

  void CommitAppend(int64_t count) {
    if (count <= 0 || blockCount == 0) return;
    blocks[blockCount - 1].data->CommitAtEnd(count);
    length += count;
  }

  void GetRange(int64_t index, T* out, int64_t count) const {
    ForEachSegment(index, count, [&out](const T* run, int64_t runLength) {
      memcpy(static_cast<void*>(out), run, static_cast<size_t>(runLength) * sizeof(T));
      out += runLength;
    });
  }

  // Calls visit(pointer, count) for each run of [index, index + count) as it lies in memory.
  template <class Visit>
  void ForEachSegment(int64_t index, int64_t count, Visit visit) const {
    for (int64_t at = count > 0 ? FindBlock(index) : blockCount; count > 0 && at < blockCount; ++at) {
      const BLOCK& block = blocks[at];
      int64_t inBlock = index - block.start;
      int64_t take = block.data->Length() - inBlock;
      if (take > count) take = count;
      const T* first;
      const T* second;
      int64_t firstCount;
      int64_t secondCount;
      block.data->Segments(inBlock, take, &first, &firstCount, &second, &secondCount);
      if (firstCount > 0) visit(first, firstCount);
      if (secondCount > 0) visit(second, secondCount);
      index += take;
      count -= take;
    }
  }

 private:
  struct BLOCK {
    TGapBuffer<T>* data;
    int64_t start;
  };

  // The block holding the index; the end of the array belongs to the last block.
  int64_t FindBlock(int64_t index) const {
    if (blockCount == 0) return 0;
    if (lastBlock < blockCount) {
      const BLOCK& cached = blocks[lastBlock];
      if (index >= cached.start && index < cached.start + cached.data->Length()) return lastBlock;
    }
    lastBlock = LastAtOrBefore(blockCount, index, [this](int64_t i) { return blocks[i].start; });
    return lastBlock;
  }

  bool AddEmptyBlock() {
    TGapBuffer<T>* data = new (std::nothrow) TGapBuffer<T>();
    if (data && InsertBlock(blockCount, data)) return true;
    delete data;
    return false;
  }

  bool InsertBlock(int64_t at, TGapBuffer<T>* data) {
    if (blockCount == blockCapacity) {
      int64_t grown = blockCapacity ? blockCapacity * 2 : 16;
      BLOCK* buffer = static_cast<BLOCK*>(realloc(blocks, static_cast<size_t>(grown) * sizeof(BLOCK)));
      if (!buffer) return false;
      blocks = buffer;
      blockCapacity = grown;
    }
    memmove(static_cast<void*>(blocks + at + 1), blocks + at, static_cast<size_t>(blockCount - at) * sizeof(BLOCK));
    blocks[at] = {data, 0};
    ++blockCount;
    return true;
  }

  void RemoveBlock(int64_t at) {
    delete blocks[at].data;
    memmove(static_cast<void*>(blocks + at), blocks + at + 1, static_cast<size_t>(blockCount - at - 1) * sizeof(BLOCK));
    --blockCount;
    lastBlock = 0;
  }

  void Renumber(int64_t from) {
    int64_t start = from > 0 ? blocks[from - 1].start + blocks[from - 1].data->Length() : 0;
    for (int64_t i = from; i < blockCount; ++i) {
      blocks[i].start = start;
      start += blocks[i].data->Length();
    }
  }

  // Cuts the block's tail off into new blocks until it is back under twice the block size. A
  // failure leaves a larger block, which is slower to edit but still correct.
  void SplitLarge(int64_t at) {
    TGapBuffer<T>* source = blocks[at].data;
    while (source->Length() > 2 * blockSize) {
      TGapBuffer<T>* tail = new (std::nothrow) TGapBuffer<T>();
      T* space = tail && tail->Reserve(blockSize + blockSize / 64) ? tail->AppendSpace(blockSize) : nullptr;
      if (!space || !InsertBlock(at + 1, tail)) {
        delete tail;
        break;
      }
      source->GetRange(source->Length() - blockSize, space, blockSize);
      source->Delete(source->Length() - blockSize, blockSize);
    }
    Renumber(at);
  }

  void FreeBlocks() {
    for (int64_t i = 0; i < blockCount; ++i) delete blocks[i].data;
    free(blocks);
    blocks = nullptr;
    blockCount = 0;
    blockCapacity = 0;
    length = 0;
    lastBlock = 0;
  }

  int64_t blockSize;
  BLOCK* blocks = nullptr;
  int64_t blockCount = 0;
  int64_t blockCapacity = 0;
  int64_t length = 0;
  // Runs of look-ups mostly stay in one block.
  mutable int64_t lastBlock = 0;
};
