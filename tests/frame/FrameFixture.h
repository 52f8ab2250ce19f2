#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "RegistryBackup.h"
#include "TempFolder.h"
#include "VantraStudio.h"

// A real main frame of the program in the test's own process, with the window classes that
// start-up registers, and a folder for project files. The frame's settings key is set aside.
class FrameFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes raw bytes to a file in the test folder and returns its full path.
  std::wstring WriteBytes(const wchar_t* name, const std::string& bytes);
  std::string ReadBytes(const wchar_t* name);
  // A console project listing a.vantra ("alpha") and opened in the frame, with a.vantra shown in
  // a tab and typed into, so that it has changes not saved.
  void OpenProjectWithModifiedFile();
  HWND Frame() const { return frame->Window(); }

  RegistryBackup settings{L"Software\\Korrel\\VantraStudio"};
  TempFolder folder{L"vt_frame"};
  CVantraStudio* frame = nullptr;
};
