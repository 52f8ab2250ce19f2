/*
 * Hands out and takes back the lowest free ID from a sorted TArray, one template serving both the
 * control-ID and the timer-ID pools. Allocation creates the pool on first use, so Release sees a
 * null pool only when nothing was ever allocated from it.
 */
#include "IdPool.h"
#include <new>

namespace {
template <class T>
HRESULT Allocate(TArray<T>** pool, T first, T last, T* id) {
  if (!*pool) {
    *pool = new (std::nothrow) TArray<T>();
    if (!*pool) return E_OUTOFMEMORY;
  }
  TArray<T>& ids = **pool;
  T candidate = first;
  int64_t position = 0;
  // The array stays sorted, so the first entry above the candidate marks a gap. With {1124, 1125,
  // 1127}, the candidate moves to 1126 and is inserted at position 2, which keeps the order.
  for (; position < ids.count; ++position) {
    if (ids.data[position] > candidate) break;
    candidate = ids.data[position] + 1;
  }
  if (candidate > last) return E_FAIL;
  HRESULT hr = ids.InsertAt(candidate, position);
  if (FAILED(hr)) return hr;
  *id = candidate;
  return S_OK;
}

template <class T>
HRESULT Release(TArray<T>* pool, T id) {
  if (!pool) return E_UNEXPECTED;
  for (int64_t i = 0; i < pool->count; ++i) {
    if (pool->data[i] == id) {
      pool->RemoveAt(i);
      return S_OK;
    }
    if (pool->data[i] > id) break;
  }
  return S_FALSE;
}
}  // namespace

HRESULT AllocateIdFromPool(ControlIdPool** pool, unsigned int* id) {
  return Allocate<unsigned int>(pool, kFirstControlId, kLastControlId, id);
}
HRESULT AllocateIdFromPool(TimerIdPool** pool, unsigned long long* id) {
  return Allocate<unsigned long long>(pool, kFirstTimerId, kLastTimerId, id);
}
HRESULT ReleaseIdToPool(ControlIdPool* pool, unsigned int id) { return Release(pool, id); }
HRESULT ReleaseIdToPool(TimerIdPool* pool, unsigned long long id) { return Release(pool, id); }
