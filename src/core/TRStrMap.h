#pragma once
#include "TArray.h"
#include "HResult.h"
#include "KorrelCore.h"

// Sorted map from RStr names (the map holds its own reference on each) to values it does not own.
// Keys are ordered by the core library's three-way comparison, whose failure stops the operation.
template <class V>
class TRStrMap {
 public:
  struct NAMED_MAP_ENTRY {
    RStr name;
    V value;
  };
  typedef HRESULT (*Comparison)(RStr, RStr, int*);

  explicit TRStrMap(Comparison compare = RStrCompare) : compare(compare) {}
  TRStrMap(const TRStrMap&) = delete;
  TRStrMap& operator=(const TRStrMap&) = delete;
  // Gives back the map's references on the names; the values belong to the holder.
  ~TRStrMap() {
    for (int64_t i = 0; i < entries.count; ++i) RStrRelease(entries.data[i].name);
    entries.count = 0;
  }

  // S_OK when found at *position, S_FALSE with the insertion position when absent.
  HRESULT Search(RStr name, int64_t* position) const {
    int64_t lo = 0, hi = entries.count - 1;
    while (lo <= hi) {
      int64_t mid = (lo + hi) / 2;
      int order = 0;
      HRESULT hr = compare(entries.data[mid].name, name, &order);
      if (FAILED(hr)) return hr;
      if (order < 0) lo = mid + 1;
      else if (order > 0) hi = mid - 1;
      else { *position = mid; return S_OK; }
    }
    *position = lo;
    return S_FALSE;
  }

  HRESULT Add(RStr name, V value) {
    int64_t position;
    HRESULT hr = Search(name, &position);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    NAMED_MAP_ENTRY entry{name, value};
    hr = entries.InsertAt(entry, position);
    if (FAILED(hr)) return hr;
    RStrAddRef(name);
    return S_OK;
  }

  HRESULT Find(RStr name, V* value) const {
    int64_t position;
    HRESULT hr = Search(name, &position);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) return kNotFound;
    *value = entries.data[position].value;
    return S_OK;
  }

  bool Has(RStr name) const {
    int64_t position;
    return Search(name, &position) == S_OK;
  }

  HRESULT Remove(RStr name) {
    int64_t position;
    HRESULT hr = Search(name, &position);
    if (FAILED(hr)) return hr;
    if (hr != S_OK) return kNotFound;
    NAMED_MAP_ENTRY removed;
    entries.RemoveAt(position, &removed);
    RStrRelease(removed.name);
    return S_OK;
  }

  TArray<NAMED_MAP_ENTRY> entries;
  Comparison compare;
};
