/*
 * Hands out memory by bumping a cursor through malloc'd blocks that are chained newest-first from
 * head_, each block starting with its Block header rounded up to 8 bytes. Reset frees all but the
 * oldest block and restarts the cursor inside it, and Release frees every block.
 */
#include "Arena.h"

#include <cstring>

namespace vantra {

void Arena::Release() {
  while (head_) {
    Block* next = head_->next;
    free(head_);
    head_ = next;
  }
  cursor_ = limit_ = nullptr;
  reserved_ = 0;
}

void Arena::Reset() {
  if (!head_) return;
  while (head_->next) {
    Block* next = head_->next;
    free(head_);
    head_ = next;
  }
  reserved_ = head_->size;
  cursor_ = reinterpret_cast<char*>(head_) + ((sizeof(Block) + 7) & ~static_cast<size_t>(7));
  limit_ = reinterpret_cast<char*>(head_) + head_->size;
}

void* Arena::Allocate(size_t size) {
  size = (size + 7) & ~static_cast<size_t>(7);
  if (static_cast<size_t>(limit_ - cursor_) < size) {
    // Blocks are at least 1 MiB. A bigger request gets a block sized for it plus the header, and
    // whatever was left in the previous block is never used again.
    size_t blockSize = size + sizeof(Block) > (1u << 20) ? size + sizeof(Block) : (1u << 20);
    Block* block = static_cast<Block*>(malloc(blockSize));
    if (!block) abort();
    block->next = head_;
    block->size = blockSize;
    head_ = block;
    reserved_ += blockSize;
    cursor_ = reinterpret_cast<char*>(block) + ((sizeof(Block) + 7) & ~static_cast<size_t>(7));
    limit_ = reinterpret_cast<char*>(block) + blockSize;
  }
  void* p = cursor_;
  cursor_ += size;
  memset(p, 0, size);
  return p;
}

}  // namespace vantra
