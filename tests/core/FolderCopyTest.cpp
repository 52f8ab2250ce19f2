// Copying a folder of files into another without replacing anything there.
#include <gtest/gtest.h>
#include <string>
#include "FolderCopy.h"
#include "TempFolder.h"

namespace {

// Writes the bytes into a new or truncated file; failures go unchecked, so a bad path shows up
// later as a failed Read.
void Write(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

// Returns the file's whole content, or the "<absent>" marker when the file cannot be opened, so a
// missing file differs from an empty one.
std::string Read(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<absent>";
  char buffer[256];
  DWORD n = 0;
  // Reads 256 bytes at a time until ReadFile fails or reports zero bytes, which marks the end of
  // the file.
  std::string bytes;
  while (::ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.append(buffer, n);
  CloseHandle(f);
  return bytes;
}

class FolderCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sub-folder is created before the file written into it; the source tree is two top-level
    // files plus lib\shapes.vantra.
    CreateDirectoryW(from.Path(L"lib").c_str(), nullptr);
    Write(from.Path(L"hello.vantra"), "hello");
    Write(from.Path(L"all.vtproj"), "project");
    Write(from.Path(L"lib\\shapes.vantra"), "shapes");
  }
  TempFolder from{L"vt_copy_from"};
  TempFolder to{L"vt_copy_to"};
};

TEST_F(FolderCopyTest, CopiesFilesAndSubFoldersButNotTheSkippedFile) {
  // Prefilled so the test can see CopyFolderFiles clear the clash buffer to an empty string on
  // success.
  wchar_t clash[MAX_PATH] = L"stale";
  // The skip name differs in case from all.vtproj, so matching the skipped file must ignore case.
  ASSERT_EQ(S_OK, CopyFolderFiles(from.path().c_str(), to.path().c_str(), L"ALL.vtproj", clash, MAX_PATH));
  EXPECT_STREQ(L"", clash);
  EXPECT_EQ("hello", Read(to.Path(L"hello.vantra")));
  EXPECT_EQ("shapes", Read(to.Path(L"lib\\shapes.vantra")));
  EXPECT_EQ("<absent>", Read(to.Path(L"all.vtproj")));
  EXPECT_EQ("hello", Read(from.Path(L"hello.vantra"))) << "the source stays";
}

TEST_F(FolderCopyTest, AFileAlreadyThereStopsTheCopyBeforeItStarts) {
  // The clash is in the sub-folder, found after hello.vantra would have been copied.
  CreateDirectoryW(to.Path(L"lib").c_str(), nullptr);
  Write(to.Path(L"lib\\shapes.vantra"), "mine");
  wchar_t clash[MAX_PATH] = {};
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS),
            CopyFolderFiles(from.path().c_str(), to.path().c_str(), nullptr, clash, MAX_PATH));
  // The clash buffer receives the full destination path of the file that was already there.
  EXPECT_EQ(to.Path(L"lib\\shapes.vantra"), clash);
  EXPECT_EQ("mine", Read(to.Path(L"lib\\shapes.vantra")));
  // Neither top-level file was copied, so the whole tree is checked before the first copy.
  // all.vtproj is missing too, although no skip name was given this time.
  EXPECT_EQ("<absent>", Read(to.Path(L"hello.vantra")));
  EXPECT_EQ("<absent>", Read(to.Path(L"all.vtproj")));
}

TEST_F(FolderCopyTest, BadSourcesAreRefused) {
  // Each refusal has its own code: a missing source, a file given as the source, an empty source
  // path and a null destination. A null clash buffer with a size of 0 is accepted.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
            CopyFolderFiles(from.Path(L"none").c_str(), to.path().c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DIRECTORY),
            CopyFolderFiles(from.Path(L"hello.vantra").c_str(), to.path().c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, CopyFolderFiles(L"", to.path().c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, CopyFolderFiles(from.path().c_str(), nullptr, nullptr, nullptr, 0));
  // None of the refused calls wrote anything into the destination.
  EXPECT_EQ(0, to.FileCount());
}

}  // namespace
