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

namespace {

// Folders close to MAX_PATH: a folder of `folderLength` characters under the test's own, and
// a file in it whose full path has `pathLength` characters.
class LongPathTest : public TextFileTest {
 protected:
  std::wstring MakeFolder(size_t folderLength) {
    std::wstring folder = folder_.path() + L"\\";
    folder.append(folderLength - folder.size(), L'd');
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << folder.size();
    return folder;
  }
  static int FilesIn(const std::wstring& folder) {
    int count = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
  }
};

// Passes every write on, and notes the name of the file written: the temporary file's.
std::wstring g_writtenPath;
BOOL WINAPI RecordingWrite(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  wchar_t name[1024] = {};
  DWORD length = GetFinalPathNameByHandleW(file, name, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  g_writtenPath.assign(name, length < 1024 ? length : 0);
  if (g_writtenPath.compare(0, 4, L"\\\\?\\") == 0) g_writtenPath.erase(0, 4);
  return WriteFile(file, bytes, count, written, overlapped);
}

TEST_F(LongPathTest, FilesInFoldersNearTheLimitSave) {
  struct {
    size_t folder;
    size_t path;
  } cases[] = {{200, 255}, {246, 255}, {247, 255}, {250, 255}, {253, 259}, {257, 259}};
  for (const auto& c : cases) {
    std::wstring folder = MakeFolder(c.folder);
    std::wstring path = folder + L"\\" + std::wstring(c.path - c.folder - 1, L'f');
    ASSERT_EQ(c.path, path.size());
    // The temporary file lies beside the target and its full path fits MAX_PATH as the
    // target's does: Windows refuses longer paths to programs that are not long-path aware.
    WriteFileFunction previous = SetWriteFileFunction(RecordingWrite);
    g_writtenPath.clear();
    EXPECT_EQ(S_OK, WriteUtf8File(L"one", 3, path.c_str())) << c.folder;          // creates
    EXPECT_EQ(0, _wcsnicmp(folder.c_str(), g_writtenPath.c_str(), folder.size())) << c.folder;
    EXPECT_GE(static_cast<size_t>(MAX_PATH - 1), g_writtenPath.size()) << c.folder;
    EXPECT_GT(g_writtenPath.size(), folder.size() + 1) << c.folder;
    g_writtenPath.clear();
    EXPECT_EQ(S_OK, WriteUtf8File(L"\x00E9two", 4, path.c_str())) << c.folder;    // replaces
    EXPECT_GE(static_cast<size_t>(MAX_PATH - 1), g_writtenPath.size()) << c.folder;
    EXPECT_GT(g_writtenPath.size(), folder.size() + 1) << c.folder;
    SetWriteFileFunction(previous);
    EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 't', 'w', 'o'}), Read(path)) << c.folder;
    // A failing write leaves the saved bytes and no temporary file, here as anywhere.
    previous = SetWriteFileFunction(FailingWrite);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), WriteUtf8File(L"lost", 4, path.c_str())) << c.folder;
    SetWriteFileFunction(previous);
    EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 't', 'w', 'o'}), Read(path)) << c.folder;
    EXPECT_EQ(1, FilesIn(folder)) << c.folder;
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

// The creation time is kept as well on Windows; Wine cannot set a file's creation time at all
// (its file systems have none to set), so it is not checked here.
// With room for one character only, the temporary name is a single hex digit, which must never
// be the target's own name (names are compared without case): "f" is one of the sixteen.
TEST_F(LongPathTest, ATemporaryNameIsNeverTheTargetsOwn) {
  std::wstring folder = MakeFolder(257);
  std::wstring path = folder + L"\\f";
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(S_OK, WriteUtf8File(L"x", 1, path.c_str())) << i;
    ASSERT_EQ((Bytes{0xEF, 0xBB, 0xBF, 'x'}), Read(path)) << i;
    ASSERT_EQ(1, FilesIn(folder)) << i;
    DeleteFileW(path.c_str());
  }
}

TEST_F(TextFileTest, ReplacedFileKeepsItsAttributes) {
  struct {
    const wchar_t* name;
    DWORD attributes;
  } cases[] = {
      {L"hidden.vantra", FILE_ATTRIBUTE_HIDDEN},
      {L"system.vantra", FILE_ATTRIBUTE_SYSTEM},
      {L"both.vtproj", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& c : cases) {
    std::wstring path = Path(c.name);
    ASSERT_EQ(S_OK, WriteUtf8File(L"v1", 2, path.c_str()));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));

    ASSERT_EQ(S_OK, WriteUtf8File(L"v2", 2, path.c_str())) << c.name;
    EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF, 'v', '2'}), Read(path)) << c.name;
    DWORD after = GetFileAttributesW(path.c_str());
    EXPECT_EQ(c.attributes, after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) << c.name;
  }
  EXPECT_EQ(3, FilesInFolder());
}

}  // namespace
