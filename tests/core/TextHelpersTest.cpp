/*
 * Checks small text helpers. FormatToBuffer is tested on printf-like directives, including %r for
 * an RStr, and on never writing past the given capacity. FormatDecimal is tested on unsigned
 * values up to the 32-bit maximum. CompareTextNoCase folds only ASCII letters and returns exactly
 * -1, 0 or 1.
 */
#include <gtest/gtest.h>
#include <cwchar>
#include "KorrelCore.h"
#include "TextHelpers.h"

namespace {

TEST(FormatToBuffer, DirectivesIncludingRStr) {
  RStr name = 0;
  ASSERT_EQ(S_OK, RStrCreate(4, L"main", &name));
  wchar_t buffer[260];
  ASSERT_EQ(S_OK, FormatToBuffer(buffer, 260, 0, L"Would you like to save changes to %r?", name));
  EXPECT_STREQ(L"Would you like to save changes to main?", buffer);
  ASSERT_EQ(S_OK, FormatToBuffer(buffer, 260, 0, L"%ls|%d|%X|%.8X|%%", L"x", -12, 0xBEEFu, 0x8007054Fu));
  EXPECT_STREQ(L"x|-12|BEEF|8007054F|%", buffer);
  RStrRelease(name);
}

TEST(FormatToBuffer, NeverWritesPastCapacity) {
  wchar_t buffer[12];
  // Filling the buffer with # marks shows which characters each call writes.
  wmemset(buffer, L'#', 12);
  // "Hello" plus terminator needs 6 characters: 5 is too small and nothing beyond it is touched.
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), FormatToBuffer(buffer, 5, 0, L"%ls", L"Hello"));
  for (int i = 5; i < 12; ++i) EXPECT_EQ(L'#', buffer[i]) << i;
  EXPECT_EQ(S_OK, FormatToBuffer(buffer, 6, 0, L"%ls", L"Hello"));
  EXPECT_STREQ(L"Hello", buffer);
  // With capacity 6 the terminator lands in buffer[5], and buffer[6] stays untouched.
  EXPECT_EQ(L'#', buffer[6]);
}

TEST(FormatDecimal, Values) {
  struct {
    unsigned int value;
    const wchar_t* text;
  } cases[] = {{0, L"0"}, {7, L"7"}, {10, L"10"}, {404, L"404"}, {4294967295u, L"4294967295"}};
  for (auto& c : cases) {
    // Sixteen characters hold the ten digits of 4294967295 plus the terminator.
    wchar_t buffer[16];
    ASSERT_EQ(S_OK, FormatDecimal(c.value, buffer));
    EXPECT_STREQ(c.text, buffer);
  }
}

TEST(CompareTextNoCase, AsciiFoldingOnly) {
  EXPECT_EQ(0, CompareTextNoCase(L"hklm", L"HKLM"));
  EXPECT_EQ(0, CompareTextNoCase(L"", L""));
  EXPECT_NE(0, CompareTextNoCase(L"\x00E9", L"\x00C9"));  // é and É are not folded
  EXPECT_EQ(-1, CompareTextNoCase(L"abc", L"ABD"));
  EXPECT_EQ(1, CompareTextNoCase(L"abc", L"AB"));
  // A string that is a prefix of the other sorts first.
  EXPECT_EQ(-1, CompareTextNoCase(L"ab", L"abc"));
  // '_' (0x5F) sorts after the upper-case letters it is compared against.
  EXPECT_EQ(1, CompareTextNoCase(L"_", L"z"));
}

}  // namespace
