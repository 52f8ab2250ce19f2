#pragma once
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Scrivel.h"
#include "TempFolder.h"
#include "Theme.h"
#include "VantraProject.h"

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

  TempFolder folder{L"vt_project"};
  HWND parent = nullptr;
  HWND tree = nullptr;
  ThemeState theme = {0, 0};
  CVantraProject* project = nullptr;
};
