// The first start as a new user meets it: the start page instead of a grey area, an example one
// Return away and running with Ctrl+F5; and a project handed over on the command line, as a
// double click in Explorer hands it.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "ConsolePause.h"
#include "EngineRecords.h"
#include "EngineRegistration.h"
#include "RegistryBackup.h"
#include "RunBatchFiles.h"
#include "StudioProcess.h"
#include "TempFolder.h"

namespace {

HWND StartPageOf(HWND frame) { return FindWindowExW(frame, nullptr, L"VantraStartPageCls", nullptr); }
HWND ProjectOf(HWND frame) { return FindWindowExW(frame, nullptr, L"VantraProjectCls", nullptr); }

class StartPageEndToEnd : public ::testing::Test {
 protected:
  RegistryBackup settings{L"Software\\Korrel\\VantraStudio"};
  TempFolder folder{L"vt_start_e2e"};
  EngineRegistration registration;
  EngineRecordFile records{folder.Path(L"engine-record.txt")};
};

TEST_F(StartPageEndToEnd, AnExampleFromTheStartPageRunsWithCtrlF5) {
  ASSERT_TRUE(registration.ok());
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  HWND page = StartPageOf(studio.Frame());
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(IsWindowVisible(page));
  RECT client;
  GetClientRect(page, &client);
  EXPECT_GT(client.right, 0);
  EXPECT_GT(client.bottom, 0);
  // No placement is stored yet: the window sits in the middle of the work area, two thirds of it.
  RECT frame, expected = DefaultFrameRect();
  GetWindowRect(studio.Frame(), &frame);
  EXPECT_EQ(expected.left, frame.left);
  EXPECT_EQ(expected.top, frame.top);
  EXPECT_EQ(expected.right, frame.right);
  EXPECT_EQ(expected.bottom, frame.bottom);

  // The focus starts on "New Project..."; two Tabs reach "Open an Example...".
  SetForegroundWindow(studio.Frame());
  Sleep(300);
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  PressKey(VK_RETURN);
  const std::wstring project = folder.Path(L"examples.vtproj");
  ASSERT_TRUE(AnswerFileDialog(L"Copy the Examples To", project));
  ASSERT_TRUE(WaitFor([&] { return ProjectOf(studio.Frame()) != nullptr; }));
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(page); }));
  // The caption names the project last, once it is open.
  EXPECT_TRUE(WaitFor([&] { return studio.Caption() == L"examples - Vantra Studio (x64)"; })) << studio.Caption();

  SetForegroundWindow(studio.Frame());
  Sleep(300);
  PressCtrlF5();
  ASSERT_TRUE(WaitFor([&] { return records.Read().size() == 1; }, 20000));
  EngineRecord run = records.Read()[0];
  EXPECT_EQ(L"VRX", run.engine);
  EXPECT_NE(std::wstring::npos, run.commandLine.find(L"\"" + folder.Path(L"hello.vantra") + L"\"")) << run.commandLine;
  EXPECT_EQ(folder.path(), run.directory);
  // The console run waits for a key before its batch file deletes itself.
  EXPECT_TRUE(WaitFor([&] {
    AnswerConsolePause(L".\\hello.vantra");
    Sleep(200);
    return RunBatchFiles(folder.path()).empty();
  }, 20000));

  PostMessageW(studio.Frame(), WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

TEST_F(StartPageEndToEnd, AProjectOnTheCommandLineOpensInItsOwnWindow) {
  HANDLE f = CreateFileW(folder.Path(L"main.vantra").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  const std::string text = "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true}]}";
  f = CreateFileW(folder.Path(L"shop.vtproj").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);

  StudioProcess first, second;
  ASSERT_TRUE(first.Start(L"\"" + folder.Path(L"shop.vtproj") + L"\""));
  // The window shows before the project has finished loading: the caption says when it has.
  EXPECT_TRUE(WaitFor([&] { return first.Caption() == L"shop - Vantra Studio (x64)"; })) << first.Caption();
  EXPECT_NE(nullptr, ProjectOf(first.Frame()));
  EXPECT_FALSE(IsWindowVisible(StartPageOf(first.Frame())));
  // A second start with the same project while the first runs gets a window of its own.
  ASSERT_TRUE(second.Start(L"\"" + folder.Path(L"shop.vtproj") + L"\""));
  EXPECT_NE(first.Frame(), second.Frame());
  EXPECT_TRUE(WaitFor([&] { return second.Caption() == L"shop - Vantra Studio (x64)"; })) << second.Caption();
  for (StudioProcess* studio : {&first, &second}) {
    PostMessageW(studio->Frame(), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(studio->WaitForExit(10000, &exitCode));
  }
}

}  // namespace
