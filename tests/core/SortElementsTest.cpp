/*
 * Tests SortElements, which sorts a raw array given an element count, an element width and a
 * three-way comparison callback. Results are checked against std::sort for many sizes and input
 * shapes. Whole 12-byte records are checked to move intact. A global count of callback calls pins
 * down how small ranges are handled.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "SortElements.h"

namespace {

// Counts CompareInts calls; each test resets it before the calls it measures.
int g_comparisons = 0;

// Compares with < and > rather than subtracting, because the random inputs span the whole int
// range and a difference could overflow. It also requires the sort to pass a null context when
// none is given.
int CompareInts(const void* a, const void* b, void* context) {
  EXPECT_EQ(nullptr, context);
  ++g_comparisons;
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// A 12-byte record ordered by its key only: sorting must move whole records.
struct Record {
  int key;
  int payload[2];
};

int CompareRecords(const void* a, const void* b, void*) {
  int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
  return x < y ? -1 : x > y ? 1 : 0;
}

enum class Shape { Random, Sorted, Reversed, AllEqual, FewDistinct };

// Reversed gives n down to 1, and FewDistinct draws only 0, 1 or 2, so duplicates are common.
std::vector<int> MakeInput(Shape shape, size_t n, std::mt19937& rng) {
  std::vector<int> v(n);
  for (size_t i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::Random: v[i] = static_cast<int>(rng()); break;
      case Shape::Sorted: v[i] = static_cast<int>(i); break;
      case Shape::Reversed: v[i] = static_cast<int>(n - i); break;
      case Shape::AllEqual: v[i] = 7; break;
      case Shape::FewDistinct: v[i] = static_cast<int>(rng() % 3); break;
    }
  }
  return v;
}

TEST(SortElements, MatchesStdSortOnManyShapesAndSizes) {
  // A fixed seed keeps failures reproducible. The generator is shared by every shape and size, so
  // each input depends on the ones built before it.
  std::mt19937 rng(12345);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 70; ++n) sizes.push_back(n);
  for (size_t n : {100u, 257u, 1000u, 4096u, 50000u}) sizes.push_back(n);
  for (Shape shape : {Shape::Random, Shape::Sorted, Shape::Reversed, Shape::AllEqual, Shape::FewDistinct}) {
    for (size_t n : sizes) {
      std::vector<int> v = MakeInput(shape, n, rng), expected = v;
      std::sort(expected.begin(), expected.end());
      SortElements(v.data(), v.size(), sizeof(int), CompareInts);
      ASSERT_EQ(expected, v) << "shape " << static_cast<int>(shape) << " size " << n;
    }
  }
}

TEST(SortElements, MovesWholeElementsOfOddWidth) {
  std::mt19937 rng(7);
  // Keys come from 50 values across 500 records, and each payload is derived from its key, so a
  // record split across moves shows up as a mismatch.
  std::vector<Record> records(500);
  for (auto& r : records) {
    r.key = static_cast<int>(rng() % 50);
    r.payload[0] = r.key * 3;
    r.payload[1] = -r.key;
  }
  SortElements(records.data(), records.size(), sizeof(Record), CompareRecords);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) {
      ASSERT_LE(records[i - 1].key, records[i].key);
    }
    ASSERT_EQ(records[i].key * 3, records[i].payload[0]);
    ASSERT_EQ(-records[i].key, records[i].payload[1]);
  }
}

TEST(SortElements, SmallRangesUseSelectionSort) {
  int none[1] = {5};
  g_comparisons = 0;
  // A count of 0 or 1 must make no comparison and leave the element alone.
  SortElements(none, 0, sizeof(int), CompareInts);
  SortElements(none, 1, sizeof(int), CompareInts);
  EXPECT_EQ(0, g_comparisons);
  EXPECT_EQ(5, none[0]);
  // Selection sort of 8 compares 7 + 6 + ... + 1 = 28 times; the partitioning path compares more.
  int eight[8] = {5, 3, 8, 1, 9, 2, 7, 4};
  g_comparisons = 0;
  SortElements(eight, 8, sizeof(int), CompareInts);
  EXPECT_EQ(28, g_comparisons);
  EXPECT_TRUE(std::is_sorted(eight, eight + 8));
}

}  // namespace
