/*
 * Checks KcFormatToBufferV, a printf-like formatter that writes into a fixed wide buffer, and
 * RStrFormat, which formats into a new RStr. Fixed is a variadic wrapper that passes its arguments
 * as a va_list with the reserved argument set to 0. The tests cover each directive, what happens
 * at every buffer capacity around the exact size, and which arguments and directives are refused.
 */
#include <gtest/gtest.h>
#include <cstdarg>
#include <string>
#include "KorrelCore.h"

namespace {

// The reserved argument must be 0, as BadArgumentsAndDirectives shows.
HRESULT Fixed(wchar_t* buffer, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = KcFormatToBufferV(buffer, capacity, 0, format, args);
  va_end(args);
  return hr;
}

TEST(Format, Directives) {
  RStr name = 0;
  RStrCreate(7, L"app.exe", &name);
  wchar_t b[260];
  auto check = [&](const wchar_t* expected) { EXPECT_STREQ(expected, b); };
  // Both %ls and %s read wide strings.
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%ls and %s", L"wide", L"also wide")); check(L"wide and also wide");
  // %r takes an RStr handle and writes its characters.
  ASSERT_EQ(S_OK, Fixed(b, 260, L"[%r]", name)); check(L"[app.exe]");
  // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%d %d %d", 0, -2147483647 - 1, 42)); check(L"0 -2147483648 42");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%X %x", 0xABCDEFu, 255u)); check(L"ABCDEF ff");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"Failed to run your project due to error %.8X!", 0x8007054Fu));
  check(L"Failed to run your project due to error 8007054F!");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%.8X", 0x7Au)); check(L"0000007A");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"100%%")); check(L"100%");
  // The zero padding goes after the sign: -42 in width 5 is "-0042".
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%5d|%-5d|%05d", 42, 42, -42)); check(L"   42|42   |-0042");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%u %lld %I64u", 4294967295u, -5ll, 18446744073709551615ull));
  check(L"4294967295 -5 18446744073709551615");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%c%c", L'o', L'k')); check(L"ok");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%hs", "narrow")); check(L"narrow");
  // A null %ls pointer prints "(null)", while a null RStr under %r prints nothing.
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%ls", static_cast<const wchar_t*>(nullptr))); check(L"(null)");
  ASSERT_EQ(S_OK, Fixed(b, 260, L"%r", static_cast<RStr>(0))); check(L"");
  RStrRelease(name);
}

TEST(Format, FixedBufferNeverOverflows) {
  // For every capacity around the text's size: either it fits exactly or fails with
  // 0x8007007A, and no character past the capacity is ever written.
  const wchar_t* expected = L"Find counter...";
  size_t needed = wcslen(expected) + 1;
  // For "Find counter...", needed is 16 including the terminator, so capacities 1 to 15 fail and
  // 16 to 18 succeed.
  for (size_t capacity = 1; capacity <= needed + 2; ++capacity) {
    wchar_t b[40];
    for (auto& c : b) c = L'#';
    HRESULT hr = Fixed(b, capacity, L"Find %ls...", L"counter");
    if (capacity >= needed) {
      EXPECT_EQ(S_OK, hr);
      EXPECT_STREQ(expected, b);
    } else {
      EXPECT_EQ(static_cast<HRESULT>(0x8007007A), hr) << capacity;
      // On failure the buffer is left as an empty string rather than a partial text.
      EXPECT_EQ(0, b[0]);
    }
    for (size_t i = capacity; i < 40; ++i) ASSERT_EQ(L'#', b[i]) << "capacity " << capacity;
  }
  wchar_t one[1] = {L'#'};
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), Fixed(one, 1, L"x"));
  // An empty format needs only the terminator, so capacity 1 is enough.
  EXPECT_EQ(S_OK, Fixed(one, 1, L""));
  EXPECT_EQ(0, one[0]);
}

TEST(Format, BadArgumentsAndDirectives) {
  wchar_t b[16];
  // The va_list is zero-initialized, and none of these formats take an argument.
  va_list none{};
  EXPECT_EQ(E_INVALIDARG, KcFormatToBufferV(b, 16, 1, L"x", none));  // reserved must be 0
  EXPECT_EQ(E_INVALIDARG, KcFormatToBufferV(nullptr, 16, 0, L"x", none));
  EXPECT_EQ(E_INVALIDARG, Fixed(b, 16, L"%q"));
  EXPECT_EQ(E_INVALIDARG, Fixed(b, 16, L"trailing %"));
}

TEST(Format, NewString) {
  RStr s = 0;
  ASSERT_EQ(S_OK, RStrFormat(&s, L"%ls - Vantra Studio (x64)", L"demo"));
  EXPECT_STREQ(L"demo - Vantra Studio (x64)", RStrChars(s));
  // The length, 26, does not count the terminator.
  EXPECT_EQ(26u, RStrLength(s));
  RStrRelease(s);
  std::wstring big(100000, L'z');
  ASSERT_EQ(S_OK, RStrFormat(&s, L"<%ls>", big.c_str()));
  // The 100000 characters plus the two brackets give 100002.
  EXPECT_EQ(100002u, RStrLength(s));
  EXPECT_EQ(L'>', RStrChars(s)[100001]);
  RStrRelease(s);
  EXPECT_EQ(E_INVALIDARG, RStrFormat(&s, L"%q"));
  // A refused format leaves the output handle at 0.
  EXPECT_EQ(0u, s);
}

}  // namespace
