#pragma once
#include <cwchar>
#include "TArray.h"

// Ordinal comparison of two wide strings: code units as unsigned 16-bit values, the first
// difference decides, a prefix sorts first. Returns -1, 0 or 1.
int CompareOrdinal(const wchar_t* a, const wchar_t* b);

// Sorted map from wide-character names (heap copies the map owns) to 32-bit unsigned values.
class TNamedMap {
 public:
  struct NAMED_MAP_ENTRY {
    wchar_t* name;
    unsigned int value;
  };
  typedef int (*Comparison)(const wchar_t*, const wchar_t*);

  explicit TNamedMap(Comparison compare = CompareOrdinal) : compare(compare) {}
  TNamedMap(const TNamedMap&) = delete;
  TNamedMap& operator=(const TNamedMap&) = delete;
  ~TNamedMap() { Clear(); }

  // Binary search over the first `length` characters of `name` (the name need not be
  // terminated there); on a miss *position is the insertion position.
  bool Search(const wchar_t* name, size_t length, int64_t* position) const;
  bool Search(const wchar_t* name, int64_t* position) const { return Search(name, wcslen(name), position); }
  HRESULT Add(const wchar_t* name, unsigned int value);
  HRESULT Find(const wchar_t* name, size_t length, unsigned int* value) const;
  // Frees every name; the entry buffer stays for reuse.
  void Clear();

  TArray<NAMED_MAP_ENTRY> entries;
  Comparison compare;
};
