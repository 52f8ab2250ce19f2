#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "DecodeText.h"
#include "TempFolder.h"

namespace {

using Bytes = std::vector<BYTE>;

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
  };
  for (const auto& c : cases) {
    wchar_t* text = nullptr;
    UINT32 length = 99;
    ASSERT_EQ(S_OK, DecodeText(c.bytes.data(), static_cast<UINT32>(c.bytes.size()), &text, &length)) << c.name;
    EXPECT_EQ(c.expected.size(), length) << c.name;
    EXPECT_EQ(c.expected, std::wstring(text, length)) << c.name;
    EXPECT_EQ(0, text[length]) << c.name;
    free(text);
  }
}

TEST(DecodeText, OddUtf16Fails) {
  for (Bytes bytes : {Bytes{0xFF, 0xFE, 'a'}, Bytes{0xFE, 0xFF, 0, 'a', 0}}) {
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
  EXPECT_EQ(5u, length);
  free(text);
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
  size.QuadPart = 0x10000000Aull;  // sparse: no disk space is used
  ASSERT_TRUE(SetFilePointerEx(f, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(f));
  CloseHandle(f);
  wchar_t* text = nullptr;
  UINT32 length = 0;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), ReadTextFile(path.c_str(), &text, &length));
  EXPECT_EQ(nullptr, text);
}

}  // namespace
