/*
 * Checks how KorrelCore converts text between code pages and wide RStr strings, how it encodes
 * bytes to text and back, and how it renders a hex dump. Results are written into CMemoryStream
 * objects and read back as narrow strings through Text. The round-trip test sends the bytes along
 * the same path the project file uses for the program icon.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "KorrelCore.h"
#include "MemoryStream.h"

namespace {

// Copies exactly ContentLength bytes, so embedded zeros are kept and no terminator is needed.
std::string Text(const CMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.Contents()), s.ContentLength()); }

TEST(CodePage, Utf8AndAnsiToWide) {
  RStr s = 0;
  // Code page 65001 input that ends partway through a multi-byte sequence still converts, and the
  // complete 'é' before it lands at index 3.
  ASSERT_EQ(S_OK, RStrFromCodePage(65001, 7, "caf\xC3\xA9 \xE2\x82", &s));  // a cut sequence at the end
  EXPECT_EQ(L'\x00E9', RStrChars(s)[3]);
  RStrRelease(s);
  // A null source of length zero gives an empty string, not a failure.
  ASSERT_EQ(S_OK, RStrFromCodePage(65001, 0, nullptr, &s));
  EXPECT_EQ(0u, RStrLength(s));
  RStrRelease(s);
  ASSERT_EQ(S_OK, RStrFromCodePage(0, 3, "abc", &s));
  EXPECT_STREQ(L"abc", RStrChars(s));
  RStrRelease(s);
  // Code page 1252 is refused with E_INVALIDARG, and the output handle is left at 0.
  EXPECT_EQ(E_INVALIDARG, RStrFromCodePage(1252, 3, "abc", &s));
  EXPECT_EQ(0u, s);
}

TEST(CodePage, WideToAnsiHandle) {
  RStr a = 0;
  ASSERT_EQ(S_OK, RStrToAnsi(5, L"hello", &a));
  EXPECT_STREQ("hello", RStrAnsiChars(a));
  EXPECT_EQ(5u, RStrLength(a));
  RStrRelease(a);
}

TEST(Encoding, KnownVectors) {
  struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (auto& c : cases) {
    CMemoryStream s;
    // written starts at 99 so the check shows it was replaced by the output length.
    unsigned int written = 99;
    ASSERT_EQ(S_OK, KcEncodeBytes(c.bytes, static_cast<unsigned>(strlen(c.bytes)), &s, &written));
    EXPECT_EQ(c.text, Text(s));
    EXPECT_EQ(strlen(c.text), written);
  }
}

// The program icon travels bytes -> 8-bit text -> wide text (code page 0) in the project file,
// and back wide -> 8-bit -> bytes: every byte value must survive the whole trip.
TEST(Encoding, RoundTripThroughProjectFileText) {
  // A fixed seed makes the random bytes past 255 the same on every run.
  std::mt19937 rng(99);
  for (unsigned size : {0u, 1u, 2u, 3u, 4u, 255u, 256u, 4097u, 70000u}) {
    std::vector<unsigned char> bytes(size);
    // The first 256 bytes are 0 through 255 in order, so every size of 256 or more holds every
    // byte value.
    for (unsigned i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i < 256 ? i : rng());
    CMemoryStream encoded;
    unsigned int written = 0;
    ASSERT_EQ(S_OK, KcEncodeBytes(bytes.data(), size, &encoded, &written));
    RStr wide = 0;
    ASSERT_EQ(S_OK, RStrFromCodePage(0, encoded.ContentLength(), reinterpret_cast<const char*>(encoded.Contents()), &wide));
    RStr narrow = 0;
    ASSERT_EQ(S_OK, RStrToAnsi(RStrLength(wide), RStrChars(wide), &narrow));
    CMemoryStream decoded;
    unsigned int count = 0;
    ASSERT_EQ(S_OK, KcDecodeBytes(RStrAnsiChars(narrow), RStrLength(narrow), &decoded, &count));
    EXPECT_EQ(size, count);
    ASSERT_EQ(size, decoded.ContentLength());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), decoded.Contents())) << size;
    RStrRelease(wide);
    RStrRelease(narrow);
  }
}

TEST(Encoding, DecodeAppendsAndRefusesBadText) {
  CMemoryStream s;
  ULONG n = 0;
  // The stream already holds "X", so the check below shows that decoding appends to it.
  s.Write("X", 1, &n);
  unsigned int count = 0;
  ASSERT_EQ(S_OK, KcDecodeBytes("Zm9v", 4, &s, &count));
  EXPECT_EQ("Xfoo", Text(s));
  // The refused texts cover a length that is not a multiple of four, a character outside the
  // alphabet, padding in the wrong place and an embedded space.
  for (const char* bad : {"Zm9", "Zm9*", "Z===", "Zg=a", "=Zg=", "Zm 9"}) {
    EXPECT_EQ(E_INVALIDARG, KcDecodeBytes(bad, static_cast<unsigned>(strlen(bad)), &s, &count)) << bad;
  }
  EXPECT_EQ("Xfoo", Text(s));  // nothing was written by a refused text
}

TEST(RenderBody, HexDumpLines) {
  const char body[] = "Hello, \x01world!\xFF tail";
  CMemoryStream s;
  unsigned int length = 0;
  // Subtracting one drops the literal's terminator.
  ASSERT_EQ(S_OK, KcRenderBody(body, sizeof(body) - 1, &s, &length));
  std::string text = Text(s);
  EXPECT_EQ(text.size(), length);
  // Each line has an 8-digit hex offset, 16 bytes with an extra space after the eighth, and the
  // bytes as characters with non-printable ones shown as '.'. The last line is padded so its text
  // column lines up.
  EXPECT_EQ(
      "00000000  48 65 6C 6C 6F 2C 20 01  77 6F 72 6C 64 21 FF 20  Hello, .world!. \r\n"
      "00000010  74 61 69 6C                                       tail\r\n",
      text);
  CMemoryStream empty;
  ASSERT_EQ(S_OK, KcRenderBody(nullptr, 0, &empty, &length));
  EXPECT_EQ(0u, length);
}

}  // namespace
