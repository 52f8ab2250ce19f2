#pragma once
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Scrivel.h"
#include "TempFolder.h"
#include "Theme.h"
#include "VantraProject.h"

// Runs the thread's messages until `done` holds or `limit` milliseconds pass; false on time-out.
template <typename Done>
bool PumpUntil(Done done, DWORD limit = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
  return true;
}

// A frame stand-in (a plain top-level window with a tree view) and a folder for project files,
// with the window classes the project window needs registered once per test program.
class ProjectFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes raw bytes to a file in the test folder and returns its full path.
  std::wstring WriteFile(const wchar_t* name, const std::vector<BYTE>& bytes);
  // The same text as UTF-8 with a byte-order mark.
  std::wstring WriteUtf8(const wchar_t* name, const std::string& text);
  std::vector<BYTE> ReadFile(const std::wstring& path);
  // Opens a project from `path`; on failure the half-built project is discarded as the frame does.
  HRESULT OpenProject(const std::wstring& path);
  void CloseProject();

  // The texts of the tree's items: the root first, then its children in order.
  std::vector<std::wstring> TreeTexts();
  std::wstring FullPathOf(const wchar_t* relative);
  // The project's entry of a file by the relative path the project file gives it; null if none.
  CProjectTab* Entry(const wchar_t* relative);
  // The window of the open project's editor.
  HWND EditorWindow() const;

  TempFolder folder{L"vt_project"};
  HWND parent = nullptr;
  HWND tree = nullptr;
  ThemeState theme = {0, 0};
  CVantraProject* project = nullptr;
};

// The window of an editor control; null when it has none.
HWND EditorWindowOf(IEditorControl* editor);

// Answers the next dialog of class #32770 with that title and that button from a second thread:
// fills in a file name when one is given and presses the button. Message boxes and file dialogs alike.
class DialogAnswer {
 public:
  DialogAnswer(const wchar_t* title, int button, const std::wstring& fileName = std::wstring());
  ~DialogAnswer();
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;
  // Valid once the thread has ended: after the call that showed the dialog has returned.
  bool Answered() const { return answered_; }
  // The text of the dialog's last non-empty label (a message box's message).
  const std::wstring& Message() const { return message_; }

 private:
  void Run();
  std::wstring title_;
  int button_;
  std::wstring fileName_;
  std::wstring message_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{false};
  std::thread thread_;
};
