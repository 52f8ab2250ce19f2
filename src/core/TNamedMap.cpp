/*
 * Keeps a sorted array of name copies the map owns, each paired with an unsigned value. Search
 * finds a name by binary search through CompareCounted, which applies the map's comparison to a
 * key given by pointer and length. Add inserts a copy at the position that a missed search
 * reports.
 */
#include "TNamedMap.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"

int CompareOrdinal(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned short>(*a), cb = static_cast<unsigned short>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

namespace {
// The map's comparison takes terminated strings; a counted key is compared the same way by
// treating its end as a terminator.
int CompareCounted(TNamedMap::Comparison compare, const wchar_t* entry, const wchar_t* key, size_t length) {
  // Other comparisons need a terminated key: keys shorter than 80 characters are copied onto the
  // stack and longer ones to the heap. If that allocation fails, the entry counts as greater, so
  // the search narrows to the left and may end in a miss.
  if (compare != CompareOrdinal) {
    wchar_t small[80];
    if (length < 80) {
      memcpy(small, key, length * sizeof(wchar_t));
      small[length] = 0;
      return compare(entry, small);
    }
    wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (!copy) return 1;
    memcpy(copy, key, length * sizeof(wchar_t));
    copy[length] = 0;
    int c = compare(entry, copy);
    free(copy);
    return c;
  }
  for (size_t i = 0;; ++i) {
    unsigned ca = static_cast<unsigned short>(entry[i]);
    // Positions past the key's length read as a terminator: entry "abc" against key "abcd" with
    // length 3 compares equal.
    unsigned cb = i < length ? static_cast<unsigned short>(key[i]) : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
}  // namespace

bool TNamedMap::Search(const wchar_t* name, size_t length, int64_t* position) const {
  // An empty map gives hi = -1, so the loop is skipped and the insertion position is 0.
  int64_t lo = 0, hi = entries.count - 1;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    int c = CompareCounted(compare, entries.data[mid].name, name, length);
    if (c < 0) lo = mid + 1;
    else if (c > 0) hi = mid - 1;
    else { *position = mid; return true; }
  }
  *position = lo;
  return false;
}

HRESULT TNamedMap::Add(const wchar_t* name, unsigned int value) {
  int64_t position;
  size_t length = wcslen(name);
  if (Search(name, length, &position)) return E_FAIL;
  wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  memcpy(copy, name, (length + 1) * sizeof(wchar_t));
  NAMED_MAP_ENTRY entry{copy, value};
  HRESULT hr = entries.InsertAt(entry, position);
  // The map never holds the copy if insertion failed, so it is freed here.
  if (FAILED(hr)) free(copy);
  return hr;
}

HRESULT TNamedMap::Find(const wchar_t* name, size_t length, unsigned int* value) const {
  int64_t position;
  if (!Search(name, length, &position)) return kNotFound;
  *value = entries.data[position].value;
  return S_OK;
}

void TNamedMap::Clear() {
  for (int64_t i = 0; i < entries.count; ++i) free(entries.data[i].name);
  entries.count = 0;
}
