#pragma once
// Bump allocation for the syntax tree: nodes live until the whole compile ends and are freed in
// one go, which keeps a million-line program cheap to build and to drop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vantra {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Release(); }

  void* Allocate(size_t size);  // 8-byte aligned, zero-filled; aborts when memory runs out
  template <class T>
  T* New() {
    return new (Allocate(sizeof(T))) T();
  }
  template <class T>
  T* NewArray(size_t count) {
    return static_cast<T*>(Allocate(sizeof(T) * (count ? count : 1)));
  }
  size_t BytesReserved() const { return reserved_; }
  // Frees everything but the first block, which is kept for reuse.
  void Reset();
  // Frees every block: the arena is empty and can be used again.
  void Release();

 private:
  struct Block {
    Block* next;
    size_t size;
  };
  Block* head_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  size_t reserved_ = 0;
};

}  // namespace vantra
