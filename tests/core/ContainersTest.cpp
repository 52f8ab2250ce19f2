/*
 * Tests for the core containers. They cover TArray's growth, shrinking, insertion and failed
 * allocation, and DefaultTraits' size checks. They cover TMap's sorted unique keys, TNamedMap's
 * ordinal names and owned copies, and CompareOrdinal. They also cover TRStrMap's reference
 * counting and case-insensitive order, CScopedRStr's reference handling, and the lowest-free-first
 * allocation and exhaustion of the control and timer ID pools. RefCount peeks at an RStr's counter
 * so each test can check exactly how many references an operation took or gave back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "IdPool.h"
#include "ScopedRStr.h"
#include "TArray.h"
#include "TMap.h"
#include "TNamedMap.h"
#include "TRStrMap.h"

namespace {

// The array starts with no buffer. The first Append allocates 64 slots, and the 65th element
// doubles the capacity to 128.
TEST(TArray, GrowsFrom64ByDoubling) {
  TArray<int> a;
  EXPECT_EQ(nullptr, a.data);
  ASSERT_EQ(S_OK, a.Append(0));
  EXPECT_EQ(64, a.capacity);
  for (int i = 1; i < 64; ++i) ASSERT_EQ(S_OK, a.Append(i));
  EXPECT_EQ(64, a.capacity);
  ASSERT_EQ(S_OK, a.Append(64));
  EXPECT_EQ(128, a.capacity);
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(i, a.data[i]);
}

TEST(TArray, InsertKeepsOrderAndAppendsBeyondCount) {
  TArray<int> a;
  for (int v : {1, 3}) a.Append(v);
  a.InsertAt(2, 1);
  a.InsertAt(0, 0);
  a.InsertAt(9, 100);  // beyond count: appends
  ASSERT_EQ(5, a.count);
  const int expected[] = {0, 1, 2, 3, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], a.data[i]);
  // Inserting into a full array at the front keeps both halves around the gap.
  TArray<int> full;
  for (int i = 0; i < 64; ++i) full.Append(i);
  // The full array grows to 128, and every element moves up one, so the former last element, 63,
  // now sits at index 64.
  full.InsertAt(-1, 0);
  EXPECT_EQ(128, full.capacity);
  EXPECT_EQ(-1, full.data[0]);
  EXPECT_EQ(63, full.data[64]);
}

struct ShrinkCase {
  int64_t removeDownTo;
  int64_t expectedCapacity;
};

class TArrayShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(TArrayShrink, HalvesOnlyWellBelowHalf) {
  TArray<int> a;
  for (int i = 0; i < 256; ++i) a.Append(i);
  ASSERT_EQ(256, a.capacity);
  while (a.count > GetParam().removeDownTo) a.RemoveAt(a.count - 1);
  EXPECT_EQ(GetParam().expectedCapacity, a.capacity);
  for (int64_t i = 0; i < a.count; ++i) EXPECT_EQ(i, a.data[i]);
}

// From a capacity of 256, removing down to 96 elements keeps 256, while 95 halves it to 128. Going
// down to 31 reaches 64, and even 0 stays at 64.
INSTANTIATE_TEST_SUITE_P(Thresholds, TArrayShrink,
                         ::testing::Values(ShrinkCase{96, 256}, ShrinkCase{95, 128},
                                           ShrinkCase{31, 64}, ShrinkCase{0, 64}));

TEST(TArray, CapacityOf64NeverShrinks) {
  TArray<int> a;
  for (int i = 0; i < 64; ++i) a.Append(i);
  while (a.count) a.RemoveAt(0);
  EXPECT_EQ(64, a.capacity);
}

TEST(TArray, RemoveAtReturnsRemovedAndClosesGap) {
  TArray<int> a;
  for (int i = 0; i < 5; ++i) a.Append(i * 10);
  int removed = 0;
  a.RemoveAt(2, &removed);
  EXPECT_EQ(20, removed);
  ASSERT_EQ(4, a.count);
  EXPECT_EQ(30, a.data[2]);
}

// Traits whose allocation always fails: the array must stay as it was.
struct FailingTraits {
  static HRESULT Allocate(int64_t, size_t, void** buffer) {
    *buffer = nullptr;
    return E_OUTOFMEMORY;
  }
  static void Free(void* p) { free(p); }
};

TEST(TArray, FailedGrowthLeavesArrayUnchanged) {
  TArray<int, FailingTraits> a;
  EXPECT_EQ(E_OUTOFMEMORY, a.Append(1));
  EXPECT_EQ(0, a.count);
  EXPECT_EQ(0, a.capacity);
  EXPECT_EQ(nullptr, a.data);
}

TEST(DefaultTraits, OverflowAndEmptySizes) {
  void* p = reinterpret_cast<void*>(1);
  // INT64_MAX/2 elements of 16 bytes overflow a 64-bit byte count.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), DefaultTraits::Allocate(INT64_MAX / 2, 16, &p));
  // p is preset to a non-null value, so these checks show that zero and negative counts succeed
  // and write a null buffer.
  EXPECT_EQ(S_OK, DefaultTraits::Allocate(0, 16, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(S_OK, DefaultTraits::Allocate(-5, 16, &p));
  EXPECT_EQ(nullptr, p);
}

TEST(TMap, SortedUniqueKeys) {
  TMap<unsigned int, const unsigned char*> map;
  unsigned char a = 0, b = 0, c = 0;
  EXPECT_EQ(S_OK, map.Add(30, &c));
  EXPECT_EQ(S_OK, map.Add(10, &a));
  EXPECT_EQ(S_OK, map.Add(0xFFFFFFFFu, &b));  // unsigned comparison: the largest key sorts last
  // A duplicate key is refused, and the existing value for 10 is kept.
  EXPECT_EQ(E_FAIL, map.Add(10, &b));
  ASSERT_EQ(3, map.entries.count);
  EXPECT_EQ(10u, map.entries.data[0].key);
  EXPECT_EQ(30u, map.entries.data[1].key);
  EXPECT_EQ(0xFFFFFFFFu, map.entries.data[2].key);
  const unsigned char* found = nullptr;
  EXPECT_EQ(S_OK, map.Find(10, &found));
  EXPECT_EQ(&a, found);
  // The check holds when the 4-byte key is padded to an 8-byte pointer.
  EXPECT_EQ(16u, sizeof(map.entries.data[0]));
}

TEST(TNamedMap, OrdinalOrderAndOwnedCopies) {
  TNamedMap map;
  wchar_t name[] = L"print";
  EXPECT_EQ(S_OK, map.Add(name, 1));
  name[0] = L'X';  // the map keeps its own copy
  EXPECT_EQ(S_OK, map.Add(L"Print", 2));
  EXPECT_EQ(S_OK, map.Add(L"pr", 3));
  // Duplicate names are refused, and the comparison is case-sensitive.
  EXPECT_EQ(E_FAIL, map.Add(L"print", 4));
  ASSERT_EQ(3, map.entries.count);
  // Case matters and a prefix sorts first: "Print" < "pr" < "print".
  EXPECT_STREQ(L"Print", map.entries.data[0].name);
  EXPECT_STREQ(L"pr", map.entries.data[1].name);
  EXPECT_STREQ(L"print", map.entries.data[2].name);
  unsigned int value = 0;
  EXPECT_EQ(S_OK, map.Find(L"printf", 5, &value));  // counted key inside a longer text
  EXPECT_EQ(1u, value);
  // The counted key "prin" matches no stored name exactly, so the lookup fails.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), map.Find(L"prin", 4, &value));
  map.Clear();
  EXPECT_EQ(0, map.entries.count);
  EXPECT_EQ(64, map.entries.capacity);  // the entry buffer stays
}

// Compares wchar_t code units as unsigned values and reports only -1, 0 or 1. For example, 'Z'
// (0x5A) sorts before 'a' (0x61), é (0xE9) sorts after 'z' (0x7A), and a prefix sorts first.
TEST(CompareOrdinal, UnsignedCodeUnits) {
  EXPECT_EQ(0, CompareOrdinal(L"abc", L"abc"));
  EXPECT_EQ(-1, CompareOrdinal(L"ab", L"abc"));
  EXPECT_EQ(1, CompareOrdinal(L"b", L"a"));
  EXPECT_EQ(-1, CompareOrdinal(L"Z", L"a"));
  EXPECT_EQ(1, CompareOrdinal(L"\xE9", L"z"));
}

RStr Make(const wchar_t* text) {
  RStr s = 0;
  EXPECT_EQ(S_OK, RStrCreate(static_cast<unsigned>(wcslen(text)), text, &s));
  return s;
}

// Clears the handle's low two bits and reads the count 8 bytes before that address.
LONG RefCount(RStr s) { return *reinterpret_cast<LONG*>((s & ~static_cast<uintptr_t>(3)) - 8); }

TEST(TRStrMap, ReferencesAndErrors) {
  // a and a2 differ only in letter case.
  RStr b = Make(L"b.vantra"), a = Make(L"A.vantra"), a2 = Make(L"a.VANTRA");
  int x = 0, y = 0;
  {
    TRStrMap<int*> map;
    EXPECT_EQ(S_OK, map.Add(b, &x));
    EXPECT_EQ(S_OK, map.Add(a, &y));
    // Add takes its own reference, on top of the one from Make.
    EXPECT_EQ(2, RefCount(a));
    // The file table's order ignores case as the file system does.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), map.Add(a2, &x));
    // A refused Add takes no reference.
    EXPECT_EQ(1, RefCount(a2));
    // a sorts before b because the comparison ignores case.
    EXPECT_EQ(a, map.entries.data[0].name);
    int* found = nullptr;
    // a2 finds a's entry for the same reason.
    EXPECT_EQ(S_OK, map.Find(a2, &found));
    EXPECT_EQ(&y, found);
    EXPECT_TRUE(map.Has(b));
    EXPECT_EQ(S_OK, map.Remove(b));
    // Remove gives the map's reference back.
    EXPECT_EQ(1, RefCount(b));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), map.Remove(b));
    EXPECT_EQ(1, map.entries.count);
    EXPECT_FALSE(map.Has(b));
  }
  EXPECT_EQ(1, RefCount(a));  // the map gave its reference back when destroyed
  for (RStr s : {a, b, a2}) RStrRelease(s);
}

// The holder gives back exactly the one reference it holds, on every way out of its scope, and
// none once it has handed its string over.
TEST(CScopedRStr, GivesBackOnlyWhatItHolds) {
  RStr a = Make(L"held"), b = Make(L"next");
  // Extra references keep both strings alive, so their counts can be read after the holder
  // releases.
  RStrAddRef(a);
  RStrAddRef(b);
  {
    CScopedRStr held(a);
    EXPECT_EQ(a, held.Get());
    EXPECT_STREQ(L"held", held.Chars());
    EXPECT_EQ(4u, held.Length());
    held.Reset(b);  // a's reference goes back now, b's at the end of the scope
    EXPECT_EQ(1, RefCount(a));
    EXPECT_EQ(2, RefCount(b));
  }
  EXPECT_EQ(1, RefCount(b));
  {
    CScopedRStr handed;
    ASSERT_EQ(S_OK, RStrCreate(5, L"out p", &handed));  // filled as an out-parameter
    RStr kept = handed.Detach();
    // Detach hands the string over and leaves the holder empty, with a value of 0.
    EXPECT_EQ(0u, handed.Get());
    EXPECT_EQ(1, RefCount(kept));
    RStrAddRef(a);
    handed.Reset(kept);  // nothing to give back before taking kept over
    EXPECT_EQ(2, RefCount(a));
  }
  EXPECT_EQ(2, RefCount(a));
  // a had 1 from Make, plus 1 at 691, minus 1 on Reset, plus 1 at 709, for a total of 2. b is left
  // at 1. These releases bring every count to zero.
  for (RStr s : {a, a, b}) RStrRelease(s);
}

// A comparison that always fails, to check that each map operation reports the error instead of
// guessing.
HRESULT FailingCompare(RStr, RStr, int*) { return E_UNEXPECTED; }

TEST(TRStrMap, FailingComparisonStopsOperations) {
  RStr a = Make(L"a");
  TRStrMap<int*> map;
  EXPECT_EQ(S_OK, map.Add(a, nullptr));  // empty map: nothing to compare
  map.compare = FailingCompare;
  int* value = nullptr;
  EXPECT_EQ(E_UNEXPECTED, map.Add(a, nullptr));
  EXPECT_EQ(E_UNEXPECTED, map.Find(a, &value));
  EXPECT_EQ(E_UNEXPECTED, map.Remove(a));
  // Has reports false rather than an error when the comparison fails.
  EXPECT_FALSE(map.Has(a));
  EXPECT_EQ(1, map.entries.count);
  map.compare = RStrCompare;
  RStrRelease(a);
}

TEST(IdPool, ControlIdsLowestFree) {
  ControlIdPool* pool = nullptr;
  // Releasing into a pool that was never created is refused.
  EXPECT_EQ(E_UNEXPECTED, ReleaseIdToPool(pool, 1124u));
  unsigned int id = 0;
  for (unsigned expected : {1124u, 1125u, 1126u, 1127u}) {
    ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
    EXPECT_EQ(expected, id);
  }
  EXPECT_EQ(S_OK, ReleaseIdToPool(pool, 1126u));
  // Releasing an ID that is already free, or one outside the handed-out range, returns S_FALSE.
  EXPECT_EQ(S_FALSE, ReleaseIdToPool(pool, 1126u));
  EXPECT_EQ(S_FALSE, ReleaseIdToPool(pool, 5000u));
  ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(1126u, id);  // 1124, 1125 and 1127 in use: the gap is filled first
  ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(1128u, id);
  delete pool;
}

TEST(IdPool, ControlIdsExhaust) {
  ControlIdPool* pool = nullptr;
  unsigned int id = 0;
  // Control IDs run from 1124 to 32767, giving 31644 in all.
  for (unsigned i = 1124; i <= 32767; ++i) ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(32767u, id);
  // Once every ID is in use, allocation fails until one is released.
  EXPECT_EQ(E_FAIL, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(S_OK, ReleaseIdToPool(pool, 20000u));
  EXPECT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(20000u, id);
  delete pool;
}

TEST(IdPool, TimerIdsExhaust) {
  TimerIdPool* pool = nullptr;
  unsigned long long id = 0;
  ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(1000ull, id);
  // Timer IDs run from 1000 to 9999, which is the 9000 entries the pool counts below.
  for (unsigned i = 1001; i <= 9999; ++i) ASSERT_EQ(S_OK, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(E_FAIL, AllocateIdFromPool(&pool, &id));
  EXPECT_EQ(9000, pool->count);
  delete pool;
}

}  // namespace
