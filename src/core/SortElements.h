#pragma once
#include <cstddef>

// Negative, zero or positive as the first element sorts before, with or after the second; the
// context argument is always null.
typedef int (*SortComparator)(const void* first, const void* second, void* context);

// In-place, non-recursive quicksort (not stable) of `count` elements of `width` bytes, with a
// selection sort for ranges of 8 or fewer elements.
void SortElements(void* base, size_t count, size_t width, SortComparator compare);
