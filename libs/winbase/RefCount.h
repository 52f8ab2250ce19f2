#pragma once
#include <windows.h>

// The interlocked reference count of the program's COM-style objects: 1 after construction, and
// the last Release deletes the object. Interlocked because the HTTP client's worker threads hold
// references too.
inline ULONG AddReference(volatile LONG* count) { return static_cast<ULONG>(InterlockedIncrement(count)); }

template <class T>
ULONG ReleaseReference(T* object, volatile LONG* count) {
  LONG left = InterlockedDecrement(count);
  if (left == 0) delete object;
  return static_cast<ULONG>(left);
}
