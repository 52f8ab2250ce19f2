// The tests' own temporary folders: every test starts in an empty one, whatever an earlier run
// left, and nothing stays behind.
#include <gtest/gtest.h>
#include <string>
#include "TempFolder.h"

namespace {

// The attributes are set only after the byte is written and the handle closed, so a read-only file
// still gets its content. A failed assertion returns from this helper only, not from the test.
void Touch(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f) << std::string(path.begin(), path.end());
  DWORD written = 0;
  WriteFile(f, "x", 1, &written, nullptr);
  CloseHandle(f);
  SetFileAttributesW(path.c_str(), attributes);
}

// True for folders as well as files.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What an aborted run leaves: files of every kind and a sub-folder with more.
void Litter(const std::wstring& folder) {
  // The result is not checked, so the folder may already exist.
  CreateDirectoryW(folder.c_str(), nullptr);
  Touch(folder + L"\\a.vantra");
  Touch(folder + L"\\read-only.vantra", FILE_ATTRIBUTE_READONLY);
  Touch(folder + L"\\hidden.vantra", FILE_ATTRIBUTE_HIDDEN);
  CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
  Touch(folder + L"\\sub\\b.vantra", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryW((folder + L"\\sub\\deeper").c_str(), nullptr);
}

// NextPath must name the folder that the next TempFolder with this prefix takes. The constructor
// therefore has to clear litter placed there beforehand, including read-only files and a nested
// folder.
TEST(TempFolder, StartsEmptyWhateverAnEarlierRunLeft) {
  std::wstring leftover = TempFolder::NextPath(L"vt_tempfolder");
  Litter(leftover);
  ASSERT_TRUE(Exists(leftover + L"\\sub\\b.vantra"));
  TempFolder folder(L"vt_tempfolder");
  ASSERT_EQ(leftover, folder.path());
  EXPECT_EQ(0, folder.FileCount());
  EXPECT_FALSE(Exists(folder.Path(L"sub")));
  EXPECT_TRUE(Exists(folder.path()));
}

TEST(TempFolder, IsRemovedWithEverythingInIt) {
  std::wstring path;
  {
    TempFolder folder(L"vt_tempfolder");
    path = folder.path();
    Litter(path);
    // Three, not four: the file inside sub is not counted.
    EXPECT_EQ(3, folder.FileCount());
  }
  EXPECT_FALSE(Exists(path));
}

TEST(TempFolder, EachFolderIsItsOwn) {
  TempFolder first(L"vt_tempfolder"), second(L"vt_tempfolder");
  EXPECT_NE(first.path(), second.path());
  Touch(first.Path(L"only-here"));
  EXPECT_EQ(1, first.FileCount());
  EXPECT_EQ(0, second.FileCount());
}

}  // namespace
