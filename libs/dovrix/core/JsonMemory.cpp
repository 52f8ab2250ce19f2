/*
 * Wraps malloc and free with a relaxed atomic count of live blocks, which JsonLiveBlocks reports
 * for leak checks.
 */
#include "JsonMemory.h"

#include <atomic>
#include <cstdlib>

namespace dovrix {

namespace {
std::atomic<intptr_t> g_liveBlocks{0};
}

void* JsonAllocate(size_t bytes) {
  // Zero becomes one byte, so a successful call gives a non-null block that is counted.
  void* block = malloc(bytes ? bytes : 1);
  if (block) g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void JsonFree(void* block) {
  if (!block) return;
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  free(block);
}

intptr_t JsonLiveBlocks() { return g_liveBlocks.load(std::memory_order_relaxed); }

}  // namespace dovrix
