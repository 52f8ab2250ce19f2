/*
 * Drives CFileDialog through real open and save dialogs. A helper thread finds the shown dialog by
 * its title, types a file name into it and posts a button command, while the test thread blocks in
 * Prompt. Each fixture creates a temporary folder holding two empty project files to pick from.
 * PromptAnswered fixes the order of steps: allocate the buffers, start the answering thread, run
 * Prompt until the dialog closes, and join the thread before the results, directory and count
 * fields are examined.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "FileDialog.h"
#include "TempFolder.h"

namespace {

constexpr int kFileNameCombo = 0x47C;

// Waits for the dialog with `title` on another thread, types `fileName` and presses `button`.
std::thread AnswerDialog(const wchar_t* title, std::wstring fileName, int button) {
  // fileName is captured by copy, so the thread keeps its own string after the caller's argument
  // is gone; title is captured as a bare pointer and must outlive the thread.
  return std::thread([title, fileName, button] {
    HWND dialog = nullptr;
    // Polls up to 200 times, 50 ms apart, so for about ten seconds; if no window with that class
    // and title appears, the thread ends without answering.
    for (int i = 0; i < 200 && !dialog; ++i) {
      dialog = FindWindowW(L"#32770", title);
      if (!dialog) Sleep(50);
    }
    if (!dialog) return;
    Sleep(100);  // let the dialog finish initialising its controls
    if (!fileName.empty()) SetDlgItemTextW(dialog, kFileNameCombo, fileName.c_str());
    // Posting WM_COMMAND with the button's ID as wParam closes the dialog as that button would.
    // Posting rather than sending means this thread does not wait on the dialog.
    PostMessageW(dialog, WM_COMMAND, button, 0);
  });
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {L"one.vtproj", L"two.vtproj"}) {
      // Each file is created empty, or truncated, and its handle is closed at once; only its
      // presence in the folder matters.
      HANDLE f = CreateFileW(folder.Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(f);
    }
  }
  TempFolder folder{L"vt_dialog"};
};

// Shows the dialog with the thread answering it; returns what Prompt returned.
HRESULT PromptAnswered(CFileDialog& dialog, BOOL open, const wchar_t* title, const wchar_t* filter, DWORD flags,
                       const std::wstring& typed, int button) {
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void,
  // and this one returns the HRESULT.
  EXPECT_EQ(S_OK, dialog.AllocateBuffers());
  std::thread answer = AnswerDialog(title, typed, button);
  // Prompt does not return until the dialog is closed, which is why the answering thread has to be
  // started before it.
  HRESULT hr = dialog.Prompt(nullptr, open, title, filter, flags);
  answer.join();
  return hr;
}

TEST_F(FileDialogTest, OpenReturnsChosenPath) {
  CFileDialog dialog;
  std::wstring path = folder.Path(L"one.vtproj");
  ASSERT_EQ(S_OK, PromptAnswered(dialog, TRUE, L"Open Test Project", L"Projects\0*.vtproj\0\0", 0x82004, path, IDOK));
  ASSERT_EQ(1, dialog.results.count);
  EXPECT_EQ(0, lstrcmpiW(path.c_str(), dialog.results.data[0]));
  // A single selection leaves directory null; it is filled in the multiple-selection test below.
  EXPECT_EQ(nullptr, dialog.directory);
}

TEST_F(FileDialogTest, SaveAddsDefaultExtension) {
  CFileDialog dialog;
  std::wstring path = folder.Path(L"notes");
  ASSERT_EQ(S_OK, PromptAnswered(dialog, FALSE, L"Save Test File", L"All files\0*.*\0\0", 0x82006, path, IDOK));
  ASSERT_EQ(1, dialog.results.count);
  // The name was typed without an extension and the filter is *.*, yet the result ends in .txt, so
  // Prompt's setup must supply that default extension.
  EXPECT_EQ(0, lstrcmpiW((path + L".txt").c_str(), dialog.results.data[0]));
}

TEST_F(FileDialogTest, CancelIsAFailureWithNoResults) {
  CFileDialog dialog;
  // An empty name types nothing, so the cancel command alone must make Prompt fail and leave the
  // result count at zero.
  HRESULT hr = PromptAnswered(dialog, TRUE, L"Cancel Me", L"All files\0*.*\0\0", 0x82004, L"", IDCANCEL);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(0, dialog.results.count);
}

TEST_F(FileDialogTest, MultipleSelectionGivesFolderAndNames) {
  CFileDialog dialog;
  dialog.record.lpstrInitialDir = _wcsdup(folder.path().c_str());  // freed by the dialog object
  // With OFN_ALLOWMULTISELECT and two quoted names, the result splits into the folder, held in
  // directory with its length in characters, and the bare file names in the order they were typed.
  ASSERT_EQ(S_OK, PromptAnswered(dialog, TRUE, L"Pick Several", L"Projects\0*.vtproj\0\0",
                                 0x82004 | OFN_ALLOWMULTISELECT, L"\"one.vtproj\" \"two.vtproj\"", IDOK));
  ASSERT_NE(nullptr, dialog.directory);
  EXPECT_EQ(0, lstrcmpiW(folder.path().c_str(), dialog.directory));
  EXPECT_EQ(static_cast<int>(folder.path().size()), dialog.directoryLength);
  ASSERT_EQ(2, dialog.results.count);
  EXPECT_STREQ(L"one.vtproj", dialog.results.data[0]);
  EXPECT_STREQ(L"two.vtproj", dialog.results.data[1]);
}

TEST(FileDialog, PromptWithoutBuffersFails) {
  CFileDialog dialog;
  // Prompt checks for buffers before showing anything, so no answering thread is needed.
  EXPECT_EQ(E_POINTER, dialog.Prompt(nullptr, TRUE, L"x", L"\0\0", 0));
}

}  // namespace
