/*
 * Sorts an array of fixed-width elements in place, using an explicit stack of ranges instead of
 * recursion. Each range of more than eight elements is split around a median-of-three partition
 * element. The larger side is pushed and the smaller side is sorted next. Ranges of eight or fewer
 * are finished by selection sort, and elements move only by byte swaps, so any element type of the
 * given width works.
 */
#include "SortElements.h"

namespace {
constexpr size_t kSelectionLimit = 8;
constexpr int kStackDepth = 62;  // ranges shrink by at least half per push: 2^62 elements at most

void SwapBytes(char* a, char* b, size_t width) {
  if (a == b) return;
  while (width--) {
    char t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

// Repeatedly moves the greatest element of [lo, hi] to hi and steps hi back.
void SelectionSort(char* lo, char* hi, size_t width, SortComparator compare) {
  while (hi > lo) {
    char* greatest = lo;
    for (char* p = lo + width; p <= hi; p += width)
      if (compare(p, greatest, nullptr) > 0) greatest = p;
    SwapBytes(greatest, hi, width);
    hi -= width;
  }
}
}  // namespace

void SortElements(void* base, size_t count, size_t width, SortComparator compare) {
  if (count < 2 || width == 0) return;
  char* loStack[kStackDepth];
  char* hiStack[kStackDepth];
  int depth = 0;
  char* lo = static_cast<char*>(base);
  char* hi = lo + (count - 1) * width;

  for (;;) {
    // Element count of the inclusive range [lo, hi]: with width 4 and hi 36 bytes past lo, size is
    // 10, so the range is partitioned with mid at lo + 20.
    size_t size = static_cast<size_t>(hi - lo) / width + 1;
    if (size <= kSelectionLimit) {
      SelectionSort(lo, hi, width, compare);
    } else {
      char* mid = lo + (size / 2) * width;
      // Orders lo, mid and hi so the middle value lands at mid and serves as the partition
      // element, with both ends already on their correct sides.
      if (compare(lo, mid, nullptr) > 0) SwapBytes(lo, mid, width);
      if (compare(lo, hi, nullptr) > 0) SwapBytes(lo, hi, width);
      if (compare(mid, hi, nullptr) > 0) SwapBytes(mid, hi, width);

      char* low = lo;
      char* high = hi;
      for (;;) {
        if (mid > low) {
          do { low += width; } while (low < mid && compare(low, mid, nullptr) <= 0);
        }
        if (mid <= low) {
          do { low += width; } while (low <= hi && compare(low, mid, nullptr) <= 0);
        }
        do { high -= width; } while (high > mid && compare(high, mid, nullptr) > 0);
        if (high < low) break;
        SwapBytes(low, high, width);
        // When the swap moved the partition element out of high, mid follows it to low so later
        // comparisons still use the partition value.
        if (mid == high) mid = low;
      }

      // Elements equal to the partition element need no further sorting.
      high += width;
      if (mid < high) {
        do { high -= width; } while (high > mid && compare(high, mid, nullptr) == 0);
      }
      if (mid >= high) {
        do { high -= width; } while (high > lo && compare(high, mid, nullptr) == 0);
      }

      // Push the larger sub-range, continue with the smaller one.
      if (high - lo >= hi - low) {
        // A side of one element or none is neither pushed nor continued; when neither side
        // continues, control falls through to pop the stack.
        if (lo < high) { loStack[depth] = lo; hiStack[depth] = high; ++depth; }
        if (low < hi) { lo = low; continue; }
      } else {
        if (low < hi) { loStack[depth] = low; hiStack[depth] = hi; ++depth; }
        if (lo < high) { hi = high; continue; }
      }
    }
    // Reached when the current range needs no further split; an empty stack ends the sort.
    if (--depth < 0) return;
    lo = loStack[depth];
    hi = hiStack[depth];
  }
}
