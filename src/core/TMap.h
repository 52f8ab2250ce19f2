#pragma once
#include "TArray.h"
#include "HResult.h"

// Sorted map of unsigned keys to pointer-sized values it never releases (the holder does).
template <class K, class V>
class TMap {
 public:
  struct KEY_MAP_ENTRY {
    K key;
    V value;
  };

  // Binary search; on a miss *position is where the key would be inserted.
  bool Search(K key, int64_t* position) const {
    int64_t lo = 0, hi = entries.count - 1;
    while (lo <= hi) {
      int64_t mid = (lo + hi) / 2;
      K k = entries.data[mid].key;
      if (k < key) lo = mid + 1;
      else if (k > key) hi = mid - 1;
      else { *position = mid; return true; }
    }
    *position = lo;
    return false;
  }

  HRESULT Add(K key, V value) {
    int64_t position;
    if (Search(key, &position)) return E_FAIL;
    KEY_MAP_ENTRY entry{key, value};
    return entries.InsertAt(entry, position);
  }

  HRESULT Find(K key, V* value) const {
    int64_t position;
    if (!Search(key, &position)) return kNotFound;
    *value = entries.data[position].value;
    return S_OK;
  }

  HRESULT Remove(K key, V* value = nullptr) {
    int64_t position;
    if (!Search(key, &position)) return kNotFound;
    KEY_MAP_ENTRY removed;
    entries.RemoveAt(position, &removed);
    if (value) *value = removed.value;
    return S_OK;
  }

  TArray<KEY_MAP_ENTRY> entries;
};
