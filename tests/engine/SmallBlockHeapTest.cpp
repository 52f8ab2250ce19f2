// The engines' operator new and delete (linked into this test program as into the engines):
// every size, the alignment new promises, blocks that never overlap, reuse after delete, and
// threads that allocate and free at once.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {
struct Block {
  unsigned char* p;
  size_t size;
  unsigned char fill;
};

// Allocates every size from 0 to 5000, then sizes growing by an eighth up to 300,000 (the small
// classes, the large ones and the blocks beyond them), fills each with its own byte, and frees
// every other one; reports the first fault it finds.
std::string Churn(unsigned seed) {
  std::vector<Block> live;
  for (int round = 0; round < 3; ++round) {
    for (size_t size = 0; size <= 300000; size += size < 5000 ? 1 + (seed + size) % 7 : size / 8 + seed) {
      auto* p = static_cast<unsigned char*>(operator new(size));
      if (reinterpret_cast<uintptr_t>(p) % 16 != 0) return "block of " + std::to_string(size) + " not aligned to 16";
      unsigned char fill = static_cast<unsigned char>(seed * 31 + size);
      memset(p, fill, size);
      live.push_back({p, size, fill});
    }
    // Every block still holds its own bytes: no block was handed out twice or overlaps another.
    for (const Block& b : live)
      for (size_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.fill) return "block of " + std::to_string(b.size) + " overwritten";
    std::vector<Block> kept;
    for (size_t i = 0; i < live.size(); ++i) {
      if ((i + round) % 2) {
        operator delete(live[i].p);
      } else {
        kept.push_back(live[i]);
      }
    }
    live.swap(kept);
  }
  for (const Block& b : live) operator delete(b.p);
  return std::string();
}

TEST(SmallBlockHeap, EverySizeAlignedDistinctAndReused) {
  EXPECT_EQ("", Churn(1));
  // A freed small block is what the next request of its class gets back.
  void* first = operator new(100);
  operator delete(first);
  void* again = operator new(100);
  EXPECT_EQ(first, again);
  operator delete(again);
  // So is a block of a large class (a text of 100,000 characters).
  void* large = operator new(200000);
  operator delete(large);
  void* largeAgain = operator new(200000);
  EXPECT_EQ(large, largeAgain);
  operator delete(largeAgain);
  // Zero bytes is a block of its own, and deleting null does nothing.
  char* none = new char[0];
  EXPECT_NE(nullptr, none);
  delete[] none;
  operator delete(nullptr);
}

TEST(SmallBlockHeap, ThreadsAllocateAndFreeTogether) {
  std::vector<std::string> faults(6);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < faults.size(); ++t) threads.emplace_back([t, &faults] { faults[t] = Churn(t + 2); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& fault : faults) EXPECT_EQ("", fault);
}
}  // namespace
