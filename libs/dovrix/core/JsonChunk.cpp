#include "JsonChunk.h"

#include "JsonMemory.h"

namespace dovrix {

namespace {
// Below the size from which heaps hand blocks straight to the system (about 512 KB on Windows),
// so that freed chunks are reused from the heap rather than mapped and faulted in again.
constexpr size_t kMaxChunk = 256 * 1024;
}

void JsonChunkFree(void* allocation, uint32_t offset) { JsonChunkFreeMany(static_cast<char*>(allocation) - offset, 1); }

void JsonChunkFreeMany(void* chunk, uint32_t count) {
  auto* c = static_cast<JsonChunk*>(chunk);
  if (c->live.fetch_sub(count, std::memory_order_acq_rel) == count) JsonFree(c);
}

void* JsonChunkAllocator::AllocateElsewhere(size_t bytes, uint32_t* offset) {
  // A block too big for a normal chunk gets one of its own, and the current chunk stays open.
  if (bytes > kMaxChunk / 4) {
    if (bytes > SIZE_MAX - sizeof(JsonChunk)) return nullptr;
    auto* own = static_cast<JsonChunk*>(JsonAllocate(sizeof(JsonChunk) + bytes));
    if (!own) return nullptr;
    own->live.store(1, std::memory_order_relaxed);
    *offset = sizeof(JsonChunk);
    return own + 1;
  }
  if (!OpenChunk()) return nullptr;
  return Allocate(bytes, offset);
}

bool JsonChunkAllocator::OpenChunk() {
  CloseCurrent();
  auto* chunk = static_cast<JsonChunk*>(JsonAllocate(nextSize_));
  if (!chunk) return false;
  chunk->live.store(1, std::memory_order_relaxed);  // the allocator's hold
  current_ = chunk;
  size_ = nextSize_;
  used_ = sizeof(JsonChunk);
  pending_ = 0;
  if (nextSize_ < kMaxChunk) nextSize_ *= 2;
  return true;
}

void JsonChunkAllocator::CloseCurrent() {
  if (!current_) return;
  // Adds the allocations and drops the hold in one step.
  uint32_t before = current_->live.fetch_add(pending_ - 1, std::memory_order_acq_rel);
  if (before + pending_ - 1 == 0) JsonFree(current_);
  current_ = nullptr;
  pending_ = 0;
}

void JsonChunkAllocator::Finish() { CloseCurrent(); }

}  // namespace dovrix
