/*
 * Keeps the line starts in an array of blocks, each holding up to a few thousand 32-bit offsets
 * from its own 64-bit base and the entry number of its first offset. Loading fills the blocks in
 * order through BeginLoad and Append. Edits go through InsertLines, RemoveLines and ShiftAfter,
 * which split, add or drop blocks and then renumber the blocks after them. Look-ups find a block
 * by binary search on those numbers or on the blocks' first starts, and lastBlock keeps the last
 * block found so that runs of look-ups skip the search.
 */
#include "LinePartition.h"

#include <cstdlib>
#include <cstring>

#include "BlockSearch.h"

namespace {

// The farthest a start may lie from its block's base and still fit in a 32-bit offset; a start
// beyond it begins a new block.
const int64_t kMaxOffset = int64_t{0xFFFFFFFF};

}  // namespace

// A size below 2 is raised to 2. Reset then loads the two entries 0 and 0, which is one empty
// line.
CLinePartition::CLinePartition(int64_t size) : blockSize(size > 1 ? size : 2) { Reset(); }

CLinePartition::~CLinePartition() { FreeBlocks(); }

int64_t CLinePartition::AllocatedBytes() const {
  int64_t bytes = blockCapacity * static_cast<int64_t>(sizeof(LINE_BLOCK));
  for (int64_t i = 0; i < blockCount; ++i) bytes += blocks[i].capacity * static_cast<int64_t>(sizeof(uint32_t));
  return bytes;
}

void CLinePartition::FreeBlocks() {
  for (int64_t i = 0; i < blockCount; ++i) free(blocks[i].offsets);
  free(blocks);
  blocks = nullptr;
  blockCount = 0;
  blockCapacity = 0;
  entryCount = 0;
  lastBlock = 0;
}

void CLinePartition::Reset() {
  // Without memory the partition stays empty and every later insertion reports the failure.
  if (BeginLoad(2) && Append(0) && Append(0)) return;
  FreeBlocks();
}

bool CLinePartition::Load(const int64_t* entries, int64_t count) {
  // Fewer than two entries cannot hold a line start and the text's length, so they are refused;
  // any failure falls back to Reset.
  bool loaded = count >= 2 && BeginLoad(count);
  for (int64_t i = 0; loaded && i < count; ++i) loaded = Append(entries[i]);
  if (!loaded) Reset();
  return loaded;
}

bool CLinePartition::BeginLoad(int64_t expectedEntries) {
  FreeBlocks();
  // Unknown (negative): every block is made whole.
  expected = expectedEntries;
  // The block array is sized for the expected load: 10000 entries with 4096 per block ask for
  // 10000 / 4096 + 1 = 3 slots; an unknown count starts with 16.
  return GrowBlockArray(expected > 0 ? expected / blockSize + 1 : 16);
}

bool CLinePartition::Append(int64_t position) {
  LINE_BLOCK* last = blockCount > 0 ? &blocks[blockCount - 1] : nullptr;
  // A new block starts when there is none yet, when the last one is full, or when the position is
  // too far from its base for an offset.
  if (!last || last->count >= blockSize || position - last->base > kMaxOffset) {
    if (!GrowBlockArray(blockCount + 1)) return false;
    // A block is sized for what is still to come, with a sixty-fourth of slack for the first
    // new lines.
    int64_t coming = expected < 0 ? blockSize : expected - entryCount;
    // With 5000 entries expected, 4096 already appended and blocks of 4096, coming is 904 and the
    // block reserves 904 + 14 + 2 = 920 offsets.
    if (coming > blockSize) coming = blockSize;
    if (coming < 1) coming = 1;
    LINE_BLOCK block = {position, entryCount, nullptr, 0, 0};
    if (!Reserve(block, coming + coming / 64 + 2)) return false;
    blocks[blockCount++] = block;
    last = &blocks[blockCount - 1];
  }
  last->offsets[last->count++] = static_cast<uint32_t>(position - last->base);
  ++entryCount;
  return true;
}

bool CLinePartition::Reserve(LINE_BLOCK& block, int64_t total) {
  if (total <= block.capacity) return true;
  uint32_t* grown = static_cast<uint32_t*>(realloc(block.offsets, static_cast<size_t>(total) * sizeof(uint32_t)));
  if (!grown) return false;
  block.offsets = grown;
  block.capacity = total;
  return true;
}

bool CLinePartition::GrowBlockArray(int64_t total) {
  if (total <= blockCapacity) return true;
  // Doubling keeps repeated growth by one block amortised.
  int64_t grown = blockCapacity * 2 > total ? blockCapacity * 2 : total;
  LINE_BLOCK* buffer = static_cast<LINE_BLOCK*>(realloc(blocks, static_cast<size_t>(grown) * sizeof(LINE_BLOCK)));
  if (!buffer) return false;
  blocks = buffer;
  blockCapacity = grown;
  return true;
}

int64_t CLinePartition::BlockOfEntry(int64_t entry) const {
  // Checks the cached block before searching; the cache can be out of range after blocks were
  // freed.
  if (lastBlock < blockCount) {
    const LINE_BLOCK& cached = blocks[lastBlock];
    if (entry >= cached.first && entry < cached.first + cached.count) return lastBlock;
  }
  lastBlock = LastAtOrBefore(blockCount, entry, [this](int64_t i) { return blocks[i].first; });
  return lastBlock;
}

int64_t CLinePartition::LineFromPosition(int64_t position) const {
  int64_t lines = Lines();
  if (lines <= 1) return 0;
  // The final entry is the text's length, so a position at or past it belongs to the last line
  // without a search.
  if (position >= LineStart(lines)) return lines - 1;
  // The last block whose first start is at or before the position, then the last start in it.
  int64_t found = LastAtOrBefore(blockCount, position,
                                 [this](int64_t i) { return blocks[i].base + blocks[i].offsets[0]; });
  const LINE_BLOCK& block = blocks[found];
  int64_t relative = position - block.base;
  int64_t line = block.first + LastAtOrBefore(block.count, relative, [&block](int64_t i) {
                   return static_cast<int64_t>(block.offsets[i]);
                 });
  return line < lines ? line : lines - 1;
}

void CLinePartition::Renumber(int64_t from) {
  // The numbering carries on from the block before `from`. The cache is reset because block
  // indexes may have moved.
  int64_t first = from > 0 ? blocks[from - 1].first + blocks[from - 1].count : 0;
  for (int64_t i = from; i < blockCount; ++i) {
    blocks[i].first = first;
    first += blocks[i].count;
  }
  lastBlock = 0;
}

// Both allocations happen before anything moves, so a failure leaves the blocks as they were.
bool CLinePartition::SplitBlock(int64_t index, int64_t at) {
  if (!GrowBlockArray(blockCount + 1)) return false;
  LINE_BLOCK& source = blocks[index];
  int64_t moved = source.count - at;
  LINE_BLOCK tail = {source.base + source.offsets[at], source.first + at, nullptr, 0, 0};
  if (!Reserve(tail, moved + moved / 64 + 2)) return false;
  uint32_t origin = source.offsets[at];
  // The tail's offsets are rebased on the split entry: offsets 0, 10, 25, 40 split at 2 give a
  // tail based at base + 25 with offsets 0 and 15.
  for (int64_t i = 0; i < moved; ++i) tail.offsets[i] = source.offsets[at + i] - origin;
  tail.count = moved;
  source.count = at;
  memmove(static_cast<void*>(blocks + index + 2), blocks + index + 1,
          static_cast<size_t>(blockCount - index - 1) * sizeof(LINE_BLOCK));
  blocks[index + 1] = tail;
  ++blockCount;
  lastBlock = 0;
  return true;
}

bool CLinePartition::ShiftAfter(int64_t line, int64_t delta) {
  int64_t entry = line + 1;
  if (delta == 0 || entry >= entryCount) return true;
  int64_t index = BlockOfEntry(entry);
  int64_t at = entry - blocks[index].first;
  // Only the block's last offset is tested, since the offsets ascend. If it would pass 32 bits,
  // the shifted entries move to a block of their own, where only the base changes.
  if (at > 0 && delta > 0 && blocks[index].offsets[blocks[index].count - 1] + delta > kMaxOffset) {
    if (!SplitBlock(index, at)) return false;
    ++index;
    at = 0;
  }
  if (at > 0) {
    LINE_BLOCK& block = blocks[index];
    // The starts stay ascending, so a shrink never takes an offset below the one before it.
    uint32_t step = static_cast<uint32_t>(delta);
    // A negative delta wraps when cast to 32 bits, and the unsigned addition then subtracts its
    // magnitude.
    for (int64_t i = at; i < block.count; ++i) block.offsets[i] += step;
    ++index;
  }
  // Later blocks keep their offsets; only their bases move.
  for (int64_t i = index; i < blockCount; ++i) blocks[i].base += delta;
  return true;
}

bool CLinePartition::InsertLines(int64_t line, const int64_t* positions, int64_t count) {
  if (count <= 0) return true;
  // Entry 0 always starts at 0, so nothing is inserted before it.
  if (line < 1 || line > Lines() || blockCount == 0) return false;
  // The new starts follow the entry before them, in its block.
  int64_t index = BlockOfEntry(line - 1);
  LINE_BLOCK& block = blocks[index];
  int64_t at = line - block.first;
  // Too many entries for one block, or starts that are too far from its base, go into fresh blocks
  // instead.
  if (block.count + count > 2 * blockSize || positions[count - 1] - block.base > kMaxOffset)
    return InsertAsNewBlocks(index, at, positions, count);
  if (block.count + count > block.capacity) {
    // Capacity grows by half, at least to what is needed and at most to twice the block size.
    int64_t grown = block.capacity + block.capacity / 2;
    if (grown < block.count + count) grown = block.count + count;
    if (grown > 2 * blockSize) grown = 2 * blockSize;
    if (!Reserve(block, grown)) return false;
  }
  memmove(block.offsets + at + count, block.offsets + at, static_cast<size_t>(block.count - at) * sizeof(uint32_t));
  for (int64_t i = 0; i < count; ++i) block.offsets[at + i] = static_cast<uint32_t>(positions[i] - block.base);
  block.count += count;
  entryCount += count;
  // The later blocks' starts are unchanged here; only their entry numbers move up.
  for (int64_t i = index + 1; i < blockCount; ++i) blocks[i].first += count;
  return true;
}

// Many new lines (a large paste), or starts too far from the block's base: the entries after
// the insertion point move to a block of their own and the new starts go into fresh blocks
// between, all allocated before anything changes.
bool CLinePartition::InsertAsNewBlocks(int64_t index, int64_t at, const int64_t* positions, int64_t count) {
  int64_t pieces = 0;
  // The first pass splits the starts by the same rule as the filling loop below, so `made` is
  // sized exactly.
  for (int64_t i = 0, size = 0, base = 0; i < count; ++i, ++size) {
    if (i == 0 || size == blockSize || positions[i] - base > kMaxOffset) {
      ++pieces;
      size = 0;
      base = positions[i];
    }
  }
  LINE_BLOCK* made = static_cast<LINE_BLOCK*>(calloc(static_cast<size_t>(pieces), sizeof(LINE_BLOCK)));
  // One slot more than the pieces leaves room for the tail that SplitBlock may add.
  bool ok = made != nullptr && GrowBlockArray(blockCount + pieces + 1);
  int64_t piece = -1;
  for (int64_t i = 0; ok && i < count; ++i) {
    LINE_BLOCK* current = piece >= 0 ? &made[piece] : nullptr;
    if (!current || current->count == blockSize || positions[i] - current->base > kMaxOffset) {
      current = &made[++piece];
      current->base = positions[i];
      int64_t size = count - i < blockSize ? count - i : blockSize;
      ok = Reserve(*current, size + size / 64 + 2);
      if (!ok) break;
    }
    current->offsets[current->count++] = static_cast<uint32_t>(positions[i] - current->base);
  }
  // The split comes last, so a failure before it has changed nothing in the blocks.
  if (ok && at < blocks[index].count) ok = SplitBlock(index, at);
  if (!ok) {
    for (int64_t i = 0; made && i < pieces; ++i) free(made[i].offsets);
    free(made);
    return false;
  }
  // After a split, the tail sits at index + 1 and moves along with the blocks after it, so the new
  // pieces land between the head and the tail.
  memmove(static_cast<void*>(blocks + index + 1 + pieces), blocks + index + 1,
          static_cast<size_t>(blockCount - index - 1) * sizeof(LINE_BLOCK));
  memcpy(static_cast<void*>(blocks + index + 1), made, static_cast<size_t>(pieces) * sizeof(LINE_BLOCK));
  blockCount += pieces;
  entryCount += count;
  free(made);
  Renumber(index + 1);
  return true;
}

void CLinePartition::RemoveLines(int64_t line, int64_t count) {
  // The first entry, which is 0, and the final entry, which is the text's length, are never
  // removed.
  if (count <= 0 || line < 1 || line + count > entryCount - 1) return;
  int64_t index = BlockOfEntry(line);
  int64_t from = index;
  int64_t at = line - blocks[index].first;
  entryCount -= count;
  while (count > 0 && index < blockCount) {
    LINE_BLOCK& block = blocks[index];
    int64_t take = block.count - at < count ? block.count - at : count;
    memmove(block.offsets + at, block.offsets + at + take,
            static_cast<size_t>(block.count - at - take) * sizeof(uint32_t));
    block.count -= take;
    count -= take;
    // An emptied block is dropped unless it is the only one; the next block then slides into the
    // same index, so the index does not advance.
    if (block.count == 0 && blockCount > 1) {
      free(block.offsets);
      memmove(static_cast<void*>(blocks + index), blocks + index + 1,
              static_cast<size_t>(blockCount - index - 1) * sizeof(LINE_BLOCK));
      --blockCount;
    } else {
      ++index;
    }
    at = 0;
  }
  // Renumbering starts at the first block touched, clamped when the blocks after it were all
  // dropped.
  Renumber(from < blockCount ? from : blockCount);
}
