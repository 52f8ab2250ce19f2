/*
 * Checks DecodeText and ReadTextFile. DecodeText turns a byte buffer into a newly allocated,
 * NUL-terminated wide string, and ReadTextFile decodes a whole file the same way. Each case passes
 * the bytes and their size, gets back a pointer and a character count, compares both with the
 * expected text, and frees the text with free. That means the decoder's buffer must come from the
 * C heap. A byte-order mark chooses UTF-16 LE, UTF-16 BE or UTF-8 and is dropped from the text;
 * without a mark the bytes are tested as UTF-8 and otherwise read in the ANSI code page.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "DecodeText.h"
#include "TempFolder.h"

namespace {

using Bytes = std::vector<BYTE>;

// Expected holds the exact wide text, embedded NULs included, which is why the NUL cases build it
// with an explicit length; name is streamed after each check to tell failing cases apart.
struct DecodeCase {
  const char* name;
  Bytes bytes;
  std::wstring expected;
};

TEST(DecodeText, EveryEncoding) {
  const DecodeCase cases[] = {
      {"empty", {}, L""},
      {"one byte (ANSI)", {'x'}, L"x"},
      {"UTF-16 LE", {0xFF, 0xFE, 'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, L"h\x00E9\xD83D\xDE00"},
      {"UTF-16 BE", {0xFE, 0xFF, 0, 'h', 0, 0xE9}, L"h\x00E9"},
      {"UTF-16 LE mark only", {0xFF, 0xFE}, L""},
      {"UTF-8", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, '\r', '\n'}, L"a\x00E9\r\n"},
      {"UTF-8 mark only", {0xEF, 0xBB, 0xBF}, L""},
      {"UTF-8 without mark is ANSI", {'{', '}'}, L"{}"},
      {"two bytes of a UTF-8 mark are ANSI", {0xEF, 0xBB}, L"\x00EF\x00BB"},
      // ASCII alone is widened without the converter: every byte below 0x80 keeps its value.
      {"UTF-8 mark, ASCII with NUL and DEL", {0xEF, 0xBB, 0xBF, 'a', 0, 0x7F, '\n'}, std::wstring(L"a\0\x7F\n", 4)},
      {"ANSI, ASCII with NUL and DEL", {0, 'b', 0x7F}, std::wstring(L"\0b\x7F", 3)},
  };
  for (const auto& c : cases) {
    wchar_t* text = nullptr;
    // Preset to 99 so that a call which never writes the count fails the size check, even in the
    // empty case, whose expected size is 0.
    UINT32 length = 99;
    ASSERT_EQ(S_OK, DecodeText(c.bytes.data(), static_cast<UINT32>(c.bytes.size()), &text, &length)) << c.name;
    EXPECT_EQ(c.expected.size(), length) << c.name;
    EXPECT_EQ(c.expected, std::wstring(text, length)) << c.name;
    // Reading one past the count proves a terminator follows the text, so even empty input gets a
    // buffer rather than a null pointer.
    EXPECT_EQ(0, text[length]) << c.name;
    free(text);
  }
}

// Without a mark: well-formed UTF-8 with at least one non-ASCII byte is UTF-8, anything else is
// the ANSI code page (Windows-1252 here), byte for byte.
TEST(DecodeText, WithoutMarkUtf8OrAnsi) {
  // Only fully valid UTF-8 is read as UTF-8: one bad sequence makes the whole buffer ANSI. So in
  // "valid then truncated" the good C3 A9 also comes back as two characters, and in "overlong
  // 3-byte" the 0x80 becomes U+20AC, as in the euro case.
  const DecodeCase cases[] = {
      {"2-byte sequence", {'a', 0xC3, 0xA9, 'b'}, L"a\x00E9" L"b"},
      {"2-byte at the end", {'x', 0xC2, 0x80}, L"x\x0080"},
      {"3-byte sequence", {0xE2, 0x82, 0xAC, '1'}, L"\x20AC" L"1"},
      {"3-byte, lowest", {0xE0, 0xA0, 0x80}, L"\x0800"},
      {"3-byte, last before surrogates", {0xED, 0x9F, 0xBF}, L"\xD7FF"},
      {"4-byte sequence", {0xF0, 0x9F, 0x98, 0x80}, L"\xD83D\xDE00"},
      {"4-byte, highest", {0xF4, 0x8F, 0xBF, 0xBF}, L"\xDBFF\xDFFF"},
      {"mixed lengths", {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, L"\x00E9\x20AC\xD83D\xDE00"},
      {"pure ASCII", {'p', 'r', 'i', 'n', 't', '\r', '\n'}, L"print\r\n"},
      {"cp1252 \"\xE9t\xE9\"", {0xE9, 't', 0xE9}, L"\x00E9t\x00E9"},
      {"cp1252 euro and quotes", {0x80, 0x93, 'q', 0x94}, L"\x20AC\x201Cq\x201D"},
      {"overlong 2-byte slash", {'a', 0xC0, 0xAF}, L"a\x00C0\x00AF"},
      {"overlong C1 lead", {0xC1, 0xBF}, L"\x00C1\x00BF"},
      {"overlong 3-byte", {0xE0, 0x80, 0xAF}, L"\x00E0\x20AC\x00AF"},
      {"overlong 4-byte", {0xF0, 0x8F, 0xBF, 0xBF}, L"\x00F0\x008F\x00BF\x00BF"},
      {"truncated 2-byte", {'a', 0xC3}, L"a\x00C3"},
      {"truncated 3-byte", {0xE2, 0x82}, L"\x00E2\x201A"},
      {"truncated 4-byte then ASCII", {0xF0, 0x9F, 0x98, 'x'}, L"\x00F0\x0178\x02DCx"},
      {"valid then truncated", {0xC3, 0xA9, 0xC3}, L"\x00C3\x00A9\x00C3"},
      {"surrogate encoded (high)", {0xED, 0xA0, 0x80}, L"\x00ED\x00A0\x20AC"},
      {"surrogate encoded (low)", {0xED, 0xBF, 0xBF}, L"\x00ED\x00BF\x00BF"},
      {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, L"\x00F4\x0090\x20AC\x20AC"},
      {"F5 lead", {0xF5, 0x80, 0x80, 0x80}, L"\x00F5\x20AC\x20AC\x20AC"},
      {"stray continuation", {'a', 0xA9}, L"a\x00A9"},
  };
  for (const auto& c : cases) {
    wchar_t* text = nullptr;
    UINT32 length = 99;
    ASSERT_EQ(S_OK, DecodeText(c.bytes.data(), static_cast<UINT32>(c.bytes.size()), &text, &length)) << c.name;
    EXPECT_EQ(c.expected, std::wstring(text, length)) << c.name;
    EXPECT_EQ(0, text[length]) << c.name;
    free(text);
  }
}

TEST(DecodeText, OddUtf16Fails) {
  // After a mark the byte count must be even; here one byte is left over after the LE mark and
  // three after the BE mark.
  for (Bytes bytes : {Bytes{0xFF, 0xFE, 'a'}, Bytes{0xFE, 0xFF, 0, 'a', 0}}) {
    // Preset to a non-null value so the check below proves that a failed decode writes nullptr
    // instead of leaving the output alone.
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    UINT32 length = 0;
    EXPECT_EQ(static_cast<HRESULT>(0x8007000D), DecodeText(bytes.data(), static_cast<UINT32>(bytes.size()), &text, &length));
    EXPECT_EQ(nullptr, text);
  }
}

TEST(ReadTextFile, ReadsAndDecodes) {
  TempFolder folder(L"vt_read");
  std::wstring path = folder.Path(L"a.vantra");
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const BYTE content[] = {0xEF, 0xBB, 0xBF, 'p', 'r', 'i', 'n', 't'};
  DWORD written = 0;
  WriteFile(f, content, sizeof(content), &written, nullptr);
  CloseHandle(f);
  wchar_t* text = nullptr;
  UINT32 length = 0;
  ASSERT_EQ(S_OK, ReadTextFile(path.c_str(), &text, &length));
  EXPECT_STREQ(L"print", text);
  // The count leaves out the three mark bytes: eight bytes on disk give five characters.
  EXPECT_EQ(5u, length);
  free(text);
  // A missing file reports the Win32 error mapped into an HRESULT, not a decoding result.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ReadTextFile(folder.Path(L"missing").c_str(), &text, &length));
}

// A file of 4 GiB and more used to be read by the low 32 bits of its size: here 10 bytes of it.
// It must be refused whole instead, so that saving it back can never destroy the rest.
TEST(ReadTextFile, RefusesFileTooLargeToHold) {
  TempFolder folder(L"vt_large");
  std::wstring path = folder.Path(L"huge.vantra");
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  LARGE_INTEGER size;
  // 0x10000000A is 4,294,967,306 bytes, which cut to 32 bits would be 10.
  size.QuadPart = 0x10000000Aull;  // sparse: no disk space is used
  ASSERT_TRUE(SetFilePointerEx(f, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(f));
  CloseHandle(f);
  wchar_t* text = nullptr;
  UINT32 length = 0;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), ReadTextFile(path.c_str(), &text, &length));
  // The refusal leaves no buffer behind to free.
  EXPECT_EQ(nullptr, text);
}

}  // namespace
