#pragma once
// Bump allocation for the parser: the nodes of one parse (scalars with their text, containers
// with their entries) are carved from a few large chunks, and each chunk counts the nodes still
// alive in it and is freed with the last. While the parser fills a chunk it holds it and counts locally, so that no atomic
// operation is spent per node.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dovrix {

struct JsonChunk {
  std::atomic<uint32_t> live;
  uint32_t spare;
  uint64_t spare2;
};
static_assert(sizeof(JsonChunk) == 16, "allocations after the header stay 16-byte aligned");

// Gives back one allocation made in a chunk; `offset` is its distance from the chunk's start.
void JsonChunkFree(void* allocation, uint32_t offset);
// Gives back `count` allocations made in the chunk that starts at `chunk`, in one step.
void JsonChunkFreeMany(void* chunk, uint32_t count);

class JsonChunkAllocator {
 public:
  JsonChunkAllocator() = default;
  JsonChunkAllocator(const JsonChunkAllocator&) = delete;
  JsonChunkAllocator& operator=(const JsonChunkAllocator&) = delete;
  ~JsonChunkAllocator() { Finish(); }

  // bytes must be a multiple of 8. Null when memory runs out.
  void* Allocate(size_t bytes, uint32_t* offset) {
    if (current_ && size_ - used_ >= bytes) {
      void* p = reinterpret_cast<char*>(current_) + used_;
      Take(bytes, offset);
      return p;
    }
    return AllocateElsewhere(bytes, offset);
  }
  // The free space at the end of the current chunk, at least `least` bytes (a multiple of 8,
  // at most a quarter of a chunk), so that a node can be written in place before its size is
  // known; *room receives its size. Null when memory runs out. Nothing is allocated until Take.
  void* Room(size_t least, size_t* room) {
    if (!current_ || size_ - used_ < least) {
      if (!OpenChunk()) return nullptr;
    }
    *room = size_ - used_;
    return reinterpret_cast<char*>(current_) + used_;
  }
  // Allocates the first `bytes` (a multiple of 8) of the space Room gave.
  void Take(size_t bytes, uint32_t* offset) {
    *offset = static_cast<uint32_t>(used_);
    used_ += bytes;
    ++pending_;
  }
  // Settles the counts and lets go of the current chunk. Nothing made here may be freed before.
  void Finish();

 private:
  void* AllocateElsewhere(size_t bytes, uint32_t* offset);
  void CloseCurrent();
  bool OpenChunk();

  JsonChunk* current_ = nullptr;
  size_t used_ = 0;
  size_t size_ = 0;
  uint32_t pending_ = 0;  // allocations in current_ not yet added to its count
  size_t nextSize_ = 16 * 1024;
};

}  // namespace dovrix
