#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TempFolder.h"
#include "TextFile.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  std::wstring Path(const wchar_t* name) const { return folder_.Path(name); }
  int FilesInFolder() const { return folder_.FileCount(); }
  std::vector<unsigned char> Read(const std::wstring& path) const {
    std::vector<unsigned char> bytes;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    unsigned char buffer[4096];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.insert(bytes.end(), buffer, buffer + n);
    CloseHandle(f);
    return bytes;
  }
  TempFolder folder_{L"vt_textfile"};
};

using Bytes = std::vector<unsigned char>;

TEST_F(TextFileTest, Utf8FileBytes) {
  struct {
    const wchar_t* text;
    Bytes expected;
  } cases[] = {
      {L"", {}},                                           // an empty script is a 0-byte file
      {L"a", {0xEF, 0xBB, 0xBF, 'a'}},                     // mark and the one character
      {L"\x00E9\r\n", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, '\r', '\n'}},
      {L"\xD83D\xDE00", {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80}},  // a surrogate pair
  };
  std::wstring path = Path(L"s.vantra");
  for (auto& c : cases) {
    ASSERT_EQ(S_OK, WriteUtf8File(c.text, static_cast<int>(wcslen(c.text)), path.c_str()));
    EXPECT_EQ(c.expected, Read(path));
  }
  EXPECT_EQ(1, FilesInFolder());  // no temporary file is left behind
}

TEST_F(TextFileTest, Utf8FileReplacesLongerFile) {
  std::wstring path = Path(L"p.vtproj");
  std::wstring longer(5000, L'x');
  ASSERT_EQ(S_OK, WriteUtf8File(longer.c_str(), 5000, path.c_str()));
  ASSERT_EQ(S_OK, WriteUtf8File(L"{}", 2, path.c_str()));
  EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, '{', '}'}), Read(path));
}

BOOL WINAPI FailingWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST_F(TextFileTest, FailedWriteLeavesOldFileIntact) {
  std::wstring path = Path(L"keep.vantra");
  ASSERT_EQ(S_OK, WriteUtf8File(L"old text", 8, path.c_str()));
  Bytes before = Read(path);
  WriteFileFunction previous = SetWriteFileFunction(FailingWrite);
  HRESULT hr = WriteUtf8File(L"new text that fails", 19, path.c_str());
  SetWriteFileFunction(previous);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), hr);
  EXPECT_EQ(before, Read(path));
  EXPECT_EQ(1, FilesInFolder());
}

TEST_F(TextFileTest, ReadOnlyTargetFailsAndKeepsFile) {
  std::wstring path = Path(L"ro.vantra");
  ASSERT_EQ(S_OK, WriteUtf8File(L"v1", 2, path.c_str()));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(FAILED(WriteUtf8File(L"v2", 2, path.c_str())));
  EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, 'v', '1'}), Read(path));
  EXPECT_EQ(1, FilesInFolder());
}

TEST_F(TextFileTest, Utf8FileErrors) {
  EXPECT_EQ(E_INVALIDARG, WriteUtf8File(nullptr, 3, Path(L"x").c_str()));
  EXPECT_TRUE(FAILED(WriteUtf8File(L"x", 1, Path(L"missing\\x.vantra").c_str())));
  EXPECT_EQ(0, FilesInFolder());
}

TEST_F(TextFileTest, Utf8TextToHandle) {
  std::wstring path = Path(L"h.txt");
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  EXPECT_EQ(S_OK, WriteUtf8Text(nullptr, 0, f));   // nothing to write
  EXPECT_EQ(E_INVALIDARG, WriteUtf8Text(nullptr, 1, f));
  EXPECT_EQ(S_OK, WriteUtf8Text(L"ab", 2, f));
  CloseHandle(f);
  EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, 'a', 'b'}), Read(path));
}

TEST_F(TextFileTest, AnsiFile) {
  std::wstring path = Path(L"_run.cmd");
  EXPECT_EQ(E_INVALIDARG, WriteAnsiFile(nullptr, 0, path.c_str()));
  EXPECT_EQ(0, FilesInFolder());  // a null text creates no file
  ASSERT_EQ(S_OK, WriteAnsiFile(L"@echo off\r\npause\r\n", 18, path.c_str()));
  Bytes expected(std::begin("@echo off\r\npause\r\n"), std::end("@echo off\r\npause\r\n") - 1);
  EXPECT_EQ(expected, Read(path));
  ASSERT_EQ(S_OK, WriteAnsiFile(L"", 0, path.c_str()));
  EXPECT_TRUE(Read(path).empty());
}

}  // namespace
