/*
 * Builds reference-counted wide strings as one heap block holding a header, the characters and a
 * terminator. The handle it hands out is the character address with bit 0 set. AllocateCounted
 * does the sizing and tagging that RStrNewBuffer and RStrCreate share. RStrLength, RStrCopyOut and
 * RStrRelease step back from a tagged handle to its header, while a nonzero untagged handle is
 * read as a plain terminated string and is never freed.
 */
#include "RStrBlock.h"
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include "HResult.h"

namespace {
RStrHeader* HeaderOf(RStr s) { return reinterpret_cast<RStrHeader*>((s & ~static_cast<uintptr_t>(3)) - sizeof(RStrHeader)); }
}  // namespace

HRESULT AllocateCounted(unsigned int length, size_t unitSize, RStr* out, void** chars) {
  if (!out) return E_POINTER;
  *out = 0;
  // The size is worked out in 64 bits so that a length near UINT_MAX cannot wrap: with the 8-byte
  // header, 5 two-byte units take 8 + 6 * 2 = 20 bytes.
  uint64_t bytes = sizeof(RStrHeader) + (static_cast<uint64_t>(length) + 1) * unitSize;
  if (bytes > SIZE_MAX / 2) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  RStrHeader* header = static_cast<RStrHeader*>(malloc(static_cast<size_t>(bytes)));
  if (!header) return E_OUTOFMEMORY;
  header->refCount = 1;
  header->length = length;
  char* text = reinterpret_cast<char*>(header + 1);
  // Only the terminator is zeroed here; the characters are left for the caller to fill.
  memset(text + static_cast<size_t>(length) * unitSize, 0, unitSize);
  *out = reinterpret_cast<uintptr_t>(text) | 1;
  if (chars) *chars = text;
  return S_OK;
}

unsigned int RStrLength(RStr s) {
  if (!s) return 0;
  if (s & 1) return HeaderOf(s)->length;
  // An untagged handle carries no header, so its length has to be counted up to the terminator.
  return static_cast<unsigned int>(wcslen(RStrChars(s)));
}

void RStrRelease(RStr s) {
  if (!(s & 1)) return;
  RStrHeader* header = HeaderOf(s);
  if (InterlockedDecrement(&header->refCount) == 0) free(header);
}

HRESULT RStrNewBuffer(unsigned int length, RStr* out, wchar_t** chars) {
  if (!chars) return E_POINTER;
  *chars = nullptr;
  void* text = nullptr;
  HRESULT hr = AllocateCounted(length, sizeof(wchar_t), out, &text);
  if (SUCCEEDED(hr)) *chars = static_cast<wchar_t*>(text);
  return hr;
}

HRESULT RStrCreate(unsigned int length, const wchar_t* chars, RStr* out) {
  if (!chars && length) return E_INVALIDARG;
  void* text = nullptr;
  HRESULT hr = AllocateCounted(length, sizeof(wchar_t), out, &text);
  if (SUCCEEDED(hr) && length) memcpy(text, chars, length * sizeof(wchar_t));
  return hr;
}

HRESULT RStrCopyOut(RStr s, unsigned int capacity, wchar_t* buffer, unsigned int* length) {
  if (!buffer) return E_POINTER;
  unsigned int n = RStrLength(s);
  // n + 1 is widened so that n = UINT_MAX cannot wrap. With capacity 5, a 5-unit string needs 6
  // and fails, and the buffer is left holding an empty string.
  if (static_cast<uint64_t>(n) + 1 > capacity) {
    if (capacity) buffer[0] = 0;
    return kBufferTooSmall;
  }
  if (n) memcpy(buffer, RStrChars(s), n * sizeof(wchar_t));
  buffer[n] = 0;
  if (length) *length = n;
  return S_OK;
}
