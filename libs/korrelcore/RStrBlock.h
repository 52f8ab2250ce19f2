#pragma once
#include <cstddef>
#include <cstdint>
#include "KorrelCore.h"

// A counted string is one heap block: a 32-bit reference count, a 32-bit length in code units,
// then the characters and their terminator. Its handle is the character address with bit 0 set.
struct RStrHeader {
  volatile LONG refCount;
  UINT32 length;
};

// Allocates a counted string of `length` units of `unitSize` bytes with the terminator in place.
HRESULT AllocateCounted(unsigned int length, size_t unitSize, RStr* out, void** chars);
