// Ctrl+F5 in the real program with the stand-in engines: the console run through cmd.exe and the
// batch file, the windowed engine started directly, the "Run Error" box, a web project without a
// host asking for its parameters first, and one with a host opening the "Run Web Service" dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "ConsolePause.h"
#include "RunBatchFiles.h"
#include "EngineRecords.h"
#include "EngineRegistration.h"
#include "RegistryBackup.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {
// The message of a message box: its last non-empty label.
std::wstring MessageOf(HWND box) {
  std::wstring message;
  for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
       label = FindWindowExW(box, label, L"Static", nullptr)) {
    wchar_t text[512] = {};
    GetWindowTextW(label, text, 512);
    if (text[0]) message = text;
  }
  return message;
}

class RunEndToEnd : public ::testing::Test {
 protected:
  // A project in the test folder with main.vantra (the default unless told otherwise).
  std::wstring WriteProject(const char* name, const std::string& members, bool withDefault = true) {
    WriteBytes(folder.Path(L"main.vantra"), "\xEF\xBB\xBFprint(1)\r\n");
    WriteBytes(folder.Path(L"main.asp"), "<% x %>");
    std::wstring wide(name, name + strlen(name));
    std::wstring path = folder.Path(wide.c_str());
    std::string file = members.find("\"web\"") != std::string::npos ? "main.asp" : "main.vantra";
    WriteBytes(path, "\xEF\xBB\xBF{" + members + ", \"files\": [{\"path\": \".\\\\" + file + "\"" +
                         (withDefault ? ", \"default\": true" : "") + "}]}");
    return path;
  }
  bool Open(StudioProcess& studio, const std::wstring& path) {
    PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
    return AnswerFileDialog(L"Open Project File", path) &&
           WaitFor([&] { return FindWindowExW(studio.Frame(), nullptr, L"VantraProjectCls", nullptr) != nullptr; });
  }
  // The "Run Error" box's message once it shows, after which it is closed; empty when none shows.
  std::wstring RunError(DWORD milliseconds = 10000) {
    HWND box = WaitForDialog(L"Run Error", milliseconds);
    if (!box) return std::wstring();
    std::wstring message = MessageOf(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box); });
    return message;
  }

  RegistryBackup settings{L"Software\\Korrel\\VantraStudio"};
  TempFolder folder{L"vt_run_e2e"};
  EngineRegistration registration;
  EngineRecordFile records{folder.Path(L"engine-record.txt")};
};

TEST_F(RunEndToEnd, CtrlF5RunsAConsoleProjectThroughTheBatchFile) {
  ASSERT_TRUE(registration.ok());
  std::wstring project = WriteProject("console.vtproj", "\"target\": \"vrx\", \"args\": \"one two\", \"startDir\": \".\\\\\"");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(Open(studio, project));
  SetForegroundWindow(studio.Frame());
  Sleep(300);
  PressCtrlF5();
  ASSERT_TRUE(WaitFor([&] { return records.Read().size() == 1; }, 20000));
  EngineRecord run = records.Read()[0];
  const std::wstring script = folder.Path(L"main.vantra");
  EXPECT_EQ(L"VRX", run.engine);
  EXPECT_EQ(L"\"" + EngineRegistration::ConsoleEngine() + L"\" \"" + script + L"\" one two", run.commandLine);
  EXPECT_EQ(folder.path(), run.directory);
  EXPECT_EQ(L".\\main.vantra", run.title);

  // The batch file waits for a key, then deletes itself.
  EXPECT_EQ(1u, RunBatchFiles(folder.path()).size());
  EXPECT_TRUE(WaitFor([&] {
    AnswerConsolePause(L".\\main.vantra");
    Sleep(200);
    return RunBatchFiles(folder.path()).empty();
  }, 20000));
  EXPECT_EQ(1u, records.Read().size());
  EXPECT_EQ(std::wstring(), RunError(500));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

TEST_F(RunEndToEnd, AFolderNameOfCommandCharactersRunsAndASecondRunKeepsTheFirstConsole) {
  ASSERT_TRUE(registration.ok());
  // Each of these once ended the run before the engine started, or ran something else.
  const std::wstring directory = folder.Path(L"Tom & Jerry (Personal) ^x");
  ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
  WriteBytes(directory + L"\\main.vantra", "print(1)\r\n");
  const std::wstring project = directory + L"\\demo.vtproj";
  WriteBytes(project, "{\"target\": \"vrx\", \"args\": \"one\", \"startDir\": \"\", \"files\": "
                      "[{\"path\": \".\\\\main.vantra\", \"default\": true}]}");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(Open(studio, project));
  for (size_t run = 1; run <= 2; ++run) {
    SetForegroundWindow(studio.Frame());
    Sleep(300);
    PressCtrlF5();
    ASSERT_TRUE(WaitFor([&] { return records.Read().size() == run; }, 20000)) << "run " << run;
    EXPECT_EQ(std::wstring(), RunError(300));
  }
  const std::wstring script = directory + L"\\main.vantra";
  for (const EngineRecord& run : records.Read()) {
    EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::ConsoleEngine(), script, L"one"}), run.argv);
    EXPECT_EQ(directory, run.directory);
  }
  // The first console still waits in its pause: each run has a batch file of its own.
  EXPECT_EQ(2u, RunBatchFiles(directory).size());
  EXPECT_TRUE(WaitFor([&] {
    AnswerConsolePause(L".\\main.vantra");
    Sleep(200);
    return RunBatchFiles(directory).empty();
  }, 20000));
  EXPECT_EQ(2u, records.Read().size());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"Tom").c_str()));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
  DeleteFileW(project.c_str());
  DeleteFileW(script.c_str());
  RemoveDirectoryW(directory.c_str());
}

TEST_F(RunEndToEnd, AWindowedProjectStartsWvrxDirectly) {
  ASSERT_TRUE(registration.ok());
  std::wstring project = WriteProject("windowed.vtproj", "\"target\": \"wvrx\", \"args\": \"\", \"startDir\": \"\"");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  ASSERT_TRUE(Open(studio, project));
  SetForegroundWindow(studio.Frame());
  Sleep(300);
  PressCtrlF5();
  ASSERT_TRUE(WaitFor([&] { return records.Read().size() == 1; }, 20000));
  EngineRecord run = records.Read()[0];
  EXPECT_EQ(L"WVRX", run.engine);
  EXPECT_EQ((std::vector<std::wstring>{EngineRegistration::WindowedEngine(), folder.Path(L"main.vantra")}), run.argv);
  EXPECT_EQ(folder.path(), run.directory);
  EXPECT_TRUE(RunBatchFiles(folder.path()).empty());
}

TEST_F(RunEndToEnd, FailuresShowRunErrorAndWebProjectsOpenTheirDialogs) {
  ASSERT_TRUE(registration.ok());
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());

  // No default file.
  ASSERT_TRUE(Open(studio, WriteProject("nodefault.vtproj", "\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"", false)));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_START_WITHOUT_DEBUGGING, 0);
  EXPECT_EQ(L"Failed to run your project due to error 80070490!", RunError());

  // No registered engine.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
  ASSERT_TRUE(Open(studio, WriteProject("noengine.vtproj", "\"target\": \"vrx\", \"args\": \"\", \"startDir\": \"\"")));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_START_WITHOUT_DEBUGGING, 0);
  EXPECT_EQ(L"Failed to run your project due to error 80070002!", RunError());

  // A web project without "webHost" asks for its parameters first; Cancel ends the run silently.
  std::wstring web = WriteProject("web.vtproj", "\"target\": \"web\"");
  ASSERT_TRUE(Open(studio, web));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_START_WITHOUT_DEBUGGING, 0);
  HWND dialog = WaitForDialog(L"Web Service Parameters");
  ASSERT_NE(nullptr, dialog);
  wchar_t host[128] = {};
  GetDlgItemTextW(dialog, IDC_WEB_HOST, host, 128);
  EXPECT_STREQ(L"http://localhost:8080/", host);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  EXPECT_EQ(std::wstring(), RunError(1000));
  EXPECT_EQ(0u, records.Read().size());

  // With a host, the run opens the "Run Web Service" dialog.
  std::wstring hosted = WriteProject("hosted.vtproj", "\"target\": \"web\", \"webHost\": \"http://webhost/shop\"");
  ASSERT_TRUE(Open(studio, hosted));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_START_WITHOUT_DEBUGGING, 0);
  HWND request = WaitForDialog(L"Run Web Service");
  ASSERT_NE(nullptr, request);
  PostMessageW(request, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(request); }));
  EXPECT_EQ(std::wstring(), RunError(1000));

  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
  EXPECT_EQ(0u, exitCode);
}
}  // namespace
