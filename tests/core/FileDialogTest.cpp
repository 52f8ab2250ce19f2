#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "FileDialog.h"

namespace {

constexpr int kFileNameCombo = 0x47C;

// Waits for the dialog with `title` on another thread, types `fileName` and presses `button`.
std::thread AnswerDialog(const wchar_t* title, std::wstring fileName, int button) {
  return std::thread([title, fileName, button] {
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
      dialog = FindWindowW(L"#32770", title);
      if (!dialog) Sleep(50);
    }
    if (!dialog) return;
    Sleep(100);  // let the dialog finish initialising its controls
    if (!fileName.empty()) SetDlgItemTextW(dialog, kFileNameCombo, fileName.c_str());
    PostMessageW(dialog, WM_COMMAND, button, 0);
  });
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"vt_dialog_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    for (const wchar_t* name : {L"one.vtproj", L"two.vtproj"}) {
      HANDLE f = CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(f);
    }
  }
  void TearDown() override {
    for (const wchar_t* name : {L"one.vtproj", L"two.vtproj"}) DeleteFileW((folder_ + L"\\" + name).c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring folder_;
};

TEST_F(FileDialogTest, OpenReturnsChosenPath) {
  CFileDialog dialog;
  ASSERT_EQ(S_OK, dialog.AllocateBuffers());
  std::wstring path = folder_ + L"\\one.vtproj";
  std::thread answer = AnswerDialog(L"Open Test Project", path, IDOK);
  HRESULT hr = dialog.Prompt(nullptr, TRUE, L"Open Test Project", L"Projects\0*.vtproj\0\0", 0x82004);
  answer.join();
  ASSERT_EQ(S_OK, hr);
  ASSERT_EQ(1, dialog.results.count);
  EXPECT_EQ(0, lstrcmpiW(path.c_str(), dialog.results.data[0]));
  EXPECT_EQ(nullptr, dialog.directory);
}

TEST_F(FileDialogTest, SaveAddsDefaultExtensionWhenNoFilterGivesOne) {
  CFileDialog dialog;
  ASSERT_EQ(S_OK, dialog.AllocateBuffers());
  std::wstring path = folder_ + L"\\notes";
  std::thread answer = AnswerDialog(L"Save Test File", path, IDOK);
  HRESULT hr = dialog.Prompt(nullptr, FALSE, L"Save Test File", L"All files\0*.*\0\0", 0x82006);
  answer.join();
  ASSERT_EQ(S_OK, hr);
  ASSERT_EQ(1, dialog.results.count);
  EXPECT_EQ(0, lstrcmpiW((path + L".txt").c_str(), dialog.results.data[0]));
}

TEST_F(FileDialogTest, CancelIsAFailureWithNoResults) {
  CFileDialog dialog;
  ASSERT_EQ(S_OK, dialog.AllocateBuffers());
  std::thread answer = AnswerDialog(L"Cancel Me", L"", IDCANCEL);
  HRESULT hr = dialog.Prompt(nullptr, TRUE, L"Cancel Me", L"All files\0*.*\0\0", 0x82004);
  answer.join();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(0, dialog.results.count);
}

TEST_F(FileDialogTest, MultipleSelectionGivesFolderAndNames) {
  CFileDialog dialog;
  ASSERT_EQ(S_OK, dialog.AllocateBuffers());
  dialog.record.lpstrInitialDir = _wcsdup(folder_.c_str());  // freed by the dialog object
  std::thread answer = AnswerDialog(L"Pick Several", L"\"one.vtproj\" \"two.vtproj\"", IDOK);
  HRESULT hr = dialog.Prompt(nullptr, TRUE, L"Pick Several", L"Projects\0*.vtproj\0\0",
                             0x82004 | OFN_ALLOWMULTISELECT);
  answer.join();
  ASSERT_EQ(S_OK, hr);
  ASSERT_NE(nullptr, dialog.directory);
  EXPECT_EQ(0, lstrcmpiW(folder_.c_str(), dialog.directory));
  EXPECT_EQ(static_cast<int>(folder_.size()), dialog.directoryLength);
  ASSERT_EQ(2, dialog.results.count);
  EXPECT_STREQ(L"one.vtproj", dialog.results.data[0]);
  EXPECT_STREQ(L"two.vtproj", dialog.results.data[1]);
}

TEST(FileDialog, PromptWithoutBuffersFails) {
  CFileDialog dialog;
  EXPECT_EQ(E_POINTER, dialog.Prompt(nullptr, TRUE, L"x", L"\0\0", 0));
}

}  // namespace
