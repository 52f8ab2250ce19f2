#pragma once
#include <cstdint>

// The last index on [0, count) whose key is at or before `value`, or 0 when none is: the block
// (or checkpoint, or line) a position falls in, given that keys ascend with the index. `key(i)`
// gives the key of index i; count is at least 1.
template <class Key>
int64_t LastAtOrBefore(int64_t count, int64_t value, Key key) {
  int64_t low = 0;
  int64_t high = count - 1;
  while (low < high) {
    int64_t middle = (low + high + 1) / 2;
    if (key(middle) <= value)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}
