#pragma once
#include <windows.h>
#include <cstdint>
#include <cstdlib>

// Buffer allocation for TArray: n elements of s bytes from the run-time heap.
struct DefaultTraits {
  static HRESULT Allocate(int64_t count, size_t width, void** buffer) {
    *buffer = nullptr;
    if (count <= 0) return S_OK;
    if (width != 0 && static_cast<uint64_t>(count) > static_cast<uint64_t>(INT64_MAX) / width)
      return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
    void* p = malloc(static_cast<size_t>(count) * width);
    if (!p) return E_OUTOFMEMORY;
    *buffer = p;
    return S_OK;
  }
  static void Free(void* buffer) { free(buffer); }
};
