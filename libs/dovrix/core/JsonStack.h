/*
 * A stack kept in one block from JsonAllocate that doubles when full; Push returns kJsonOverflow
 * or kJsonOutOfMemory instead of throwing, and the stack is left unchanged on failure.
 */
#pragma once
// A growable stack of plain values for the parser and writer, whose growth fails cleanly
// instead of throwing.
#include <cstddef>
#include <cstring>

#include "JsonMemory.h"
#include "JsonResult.h"

namespace dovrix {

template <class T>
class TJsonStack {
 public:
  TJsonStack() = default;
  TJsonStack(const TJsonStack&) = delete;
  TJsonStack& operator=(const TJsonStack&) = delete;
  ~TJsonStack() { JsonFree(data_); }

  JsonResult Push(const T& value) {
    if (count_ == capacity_) {
      JsonResult r = Grow();
      if (JsonFailed(r)) return r;
    }
    data_[count_++] = value;
    return kJsonOk;
  }
  // Top and Pop need a non-empty stack; neither checks.
  T& Top() { return data_[count_ - 1]; }
  T Pop() { return data_[--count_]; }
  void Truncate(size_t count) { count_ = count; }
  size_t Count() const { return count_; }
  T* Data() { return data_; }
  bool Empty() const { return count_ == 0; }

 private:
  // The first growth gives 256 slots, then 512, 1024 and so on; values move with memcpy, so T must
  // be copyable byte for byte.
  JsonResult Grow() {
    size_t capacity = capacity_ ? capacity_ * 2 : 256;
    if (capacity > SIZE_MAX / sizeof(T)) return kJsonOverflow;
    T* data = static_cast<T*>(JsonAllocate(capacity * sizeof(T)));
    if (!data) return kJsonOutOfMemory;
    if (count_) memcpy(data, data_, count_ * sizeof(T));
    JsonFree(data_);
    data_ = data;
    capacity_ = capacity;
    return kJsonOk;
  }

  T* data_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

}  // namespace dovrix
