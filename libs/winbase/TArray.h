#pragma once
#include <windows.h>
#include <cstdint>
#include <cstring>
#include "DefaultTraits.h"

// Growable array of trivially movable elements: elements are copied and moved as raw bytes, and
// the array never owns what pointer elements point to. Capacity starts at 64, doubles when full,
// and halves only when the count falls more than 32 below half (never below 64 slots), so that
// inserts and removals near a boundary do not reallocate every time.
template <class T, class Traits = DefaultTraits>
class TArray {
 public:
  TArray() = default;
  TArray(const TArray&) = delete;
  TArray& operator=(const TArray&) = delete;
  virtual ~TArray() {
    Traits::Free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
  }

  HRESULT InsertAt(const T& element, int64_t index) {
    if (index > count || index < 0) index = count;
    if (count < capacity) {
      memmove(static_cast<void*>(data + index + 1), data + index,
              static_cast<size_t>(count - index) * sizeof(T));
      memcpy(static_cast<void*>(data + index), &element, sizeof(T));
      ++count;
      return S_OK;
    }
    int64_t newCapacity;
    if (capacity <= 0) {
      newCapacity = 64;
    } else {
      if (capacity > INT64_MAX / 2) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
      newCapacity = capacity * 2;
    }
    void* buffer = nullptr;
    HRESULT hr = Traits::Allocate(newCapacity, sizeof(T), &buffer);
    if (FAILED(hr)) return hr;
    T* grown = static_cast<T*>(buffer);
    if (data) {
      memcpy(static_cast<void*>(grown), data, static_cast<size_t>(index) * sizeof(T));
      memcpy(static_cast<void*>(grown + index + 1), data + index,
             static_cast<size_t>(count - index) * sizeof(T));
      Traits::Free(data);
    }
    data = grown;
    capacity = newCapacity;
    memcpy(static_cast<void*>(data + index), &element, sizeof(T));
    ++count;
    return S_OK;
  }

  HRESULT Append(const T& element) { return InsertAt(element, count); }

  // index < count is the caller's duty. The removed element is copied out when asked for.
  void RemoveAt(int64_t index, T* removed = nullptr) {
    if (removed) memcpy(static_cast<void*>(removed), data + index, sizeof(T));
    memmove(static_cast<void*>(data + index), data + index + 1,
            static_cast<size_t>(count - index - 1) * sizeof(T));
    --count;
    if (count < capacity / 2 - 32 && capacity > 64) {
      void* buffer = nullptr;
      if (SUCCEEDED(Traits::Allocate(capacity / 2, sizeof(T), &buffer)) && buffer) {
        memcpy(buffer, data, static_cast<size_t>(count) * sizeof(T));
        Traits::Free(data);
        data = static_cast<T*>(buffer);
        capacity /= 2;
      }
    }
  }

  Traits traits;
  T* data = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};
