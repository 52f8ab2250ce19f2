/*
 * Checks the RStr string handle: its layout, its reference counting, copying out, and comparison.
 * Judging by these tests, a handle with bit 0 set points, once its two low bits are cleared, at
 * the characters, with a LONG count stored 8 bytes before them. A handle with bit 0 clear is a
 * plain wide pointer that AddRef and Release leave alone, and 0 is a valid empty string.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "KorrelCore.h"

namespace {

// Clears the two tag bits and reads the LONG stored 8 bytes before the characters.
LONG CountOf(RStr s) { return *reinterpret_cast<LONG*>((s & ~static_cast<uintptr_t>(3)) - 8); }

TEST(RStr, CountedLayout) {
  RStr s = 0;
  // Only the first 5 characters are copied, and they are terminated even though the source keeps
  // going.
  ASSERT_EQ(S_OK, RStrCreate(5, L"hello world", &s));  // the source need not end at the length
  // Bit 0 marks a counted string, and the pointer without its tag bits is even, as wide characters
  // need.
  EXPECT_EQ(1u, s & 1);
  EXPECT_EQ(0u, (s & ~static_cast<uintptr_t>(3)) % 2);
  EXPECT_STREQ(L"hello", RStrChars(s));
  EXPECT_EQ(5u, RStrLength(s));
  EXPECT_EQ(1, CountOf(s));
  RStrAddRef(s);
  EXPECT_EQ(2, CountOf(s));
  RStrRelease(s);
  EXPECT_EQ(1, CountOf(s));
  RStrRelease(s);
}

TEST(RStr, UncountedHandleAndNull) {
  static const wchar_t literal[] = L"literal";
  // An untagged literal pointer is used directly, and its contents must survive AddRef and Release
  // unchanged.
  RStr s = reinterpret_cast<uintptr_t>(literal);
  RStrAddRef(s);  // copied as is: nothing to count
  EXPECT_EQ(7u, RStrLength(s));
  RStrRelease(s);
  EXPECT_STREQ(L"literal", literal);
  EXPECT_EQ(0u, RStrLength(0));
  RStrRelease(0);
}

TEST(RStr, NewBufferFilledByCaller) {
  RStr s = 0;
  wchar_t* chars = nullptr;
  ASSERT_EQ(S_OK, RStrNewBuffer(3, &s, &chars));
  // The new buffer is already terminated after the 3 requested characters, and the caller fills in
  // the rest.
  EXPECT_EQ(0, chars[3]);
  chars[0] = L'a';
  chars[1] = L'b';
  chars[2] = L'c';
  EXPECT_STREQ(L"abc", RStrChars(s));
  EXPECT_EQ(3u, RStrLength(s));
  RStrRelease(s);
}

TEST(RStr, ReferenceCountIsAtomic) {
  RStr s = 0;
  ASSERT_EQ(S_OK, RStrCreate(1, L"x", &s));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([s] {
      // Four threads each make 100000 AddRef and Release pairs, so any lost update would leave the
      // count at something other than 1.
      for (int i = 0; i < 100000; ++i) {
        RStrAddRef(s);
        RStrRelease(s);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, CountOf(s));
  RStrRelease(s);
}

TEST(RStr, CopyOut) {
  RStr s = 0;
  ASSERT_EQ(S_OK, RStrCreate(4, L"main", &s));
  wchar_t buffer[260];
  unsigned int length = 0;
  ASSERT_EQ(S_OK, RStrCopyOut(s, 260, buffer, &length));
  EXPECT_STREQ(L"main", buffer);
  EXPECT_EQ(4u, length);
  wchar_t small[4] = {L'#', L'#', L'#', L'#'};
  // Four characters plus the terminator need 5 slots, so a capacity of 4 fails.
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), RStrCopyOut(s, 4, small, &length));
  RStrRelease(s);
}

struct CompareCase {
  const wchar_t* a;
  const wchar_t* b;
  int sign;
};

// The comparison ignores case, including for 'é' and 'É'. Because letters are upper-cased before
// comparing, "_x" sorts after "ax".
TEST(RStr, CompareFollowsFileNameCaseRule) {
  const CompareCase cases[] = {
      {L"main.vantra", L"MAIN.VANTRA", 0}, {L"a", L"B", -1},     {L"b", L"A", 1},
      {L"ab", L"abc", -1},                  {L"", L"", 0},        {L"\x00E9", L"\x00C9", 0},
      {L"_x", L"ax", 1},  // letters are compared upper-cased, so '_' (0x5F) sorts after 'A' (0x41)
  };
  for (const auto& c : cases) {
    RStr a = 0, b = 0;
    RStrCreate(static_cast<unsigned>(wcslen(c.a)), c.a, &a);
    RStrCreate(static_cast<unsigned>(wcslen(c.b)), c.b, &b);
    int order = 99;
    ASSERT_EQ(S_OK, RStrCompare(a, b, &order));
    int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    int literalOrder = 99;
    ASSERT_EQ(S_OK, RStrCompareLiteral(a, c.b, &literalOrder));
    // Comparing against a plain wide literal must give exactly the same order value as comparing
    // two RStr handles.
    EXPECT_EQ(order, literalOrder);
    EXPECT_EQ(c.sign, sign) << "case " << (&c - cases);
    RStrRelease(a);
    RStrRelease(b);
  }
}

TEST(RStr, NullSortsFirst) {
  RStr a = 0;
  RStrCreate(1, L"a", &a);
  int order = 0;
  // A null handle sorts before any string, and two nulls compare equal.
  EXPECT_EQ(S_OK, RStrCompare(0, a, &order));
  EXPECT_LT(order, 0);
  EXPECT_EQ(S_OK, RStrCompare(0, 0, &order));
  EXPECT_EQ(0, order);
  // A null output pointer is refused with E_POINTER.
  EXPECT_EQ(E_POINTER, RStrCompare(a, a, nullptr));
  RStrRelease(a);
}

}  // namespace
