// Ctrl+F5 in the real program with the build's own engines, registered in the test's prefix by
// VantraRegister.exe: a console program typed into the editor prints into its console window,
// whose text is read back; a windowed program shows its output window.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "FileBytes.h"
#include "ConsolePause.h"
#include "RunBatchFiles.h"
#include "EngineRegistration.h"
#include "LoopbackPort.h"
#include "RegistryBackup.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

// The folder of the test program: bin/, where the real engines and the helpers are built.
std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path);
  return self.substr(0, self.rfind(L'\\'));
}

// Runs a program to its end; its exit code, or -1 when it cannot start or does not end.
int RunToEnd(std::wstring commandLine, DWORD flags = 0) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

// The screen text of the console titled `title`, read by a helper that attaches to it (empty
// when no such console exists). Rows end in "\n"; trailing blanks are left out.
std::string ConsoleScreen(const std::wstring& title, const std::wstring& scratch) {
  DeleteFileW(scratch.c_str());
  std::wstring command = L"\"" + BinFolder() + L"\\ConsoleText.exe\" \"" + title + L"\" \"" + scratch + L"\"";
  if (RunToEnd(command, DETACHED_PROCESS) != 0) return std::string();
  return FileBytes(scratch);
}

void SendKeys(const INPUT* keys, UINT count) {
  SendInput(count, const_cast<INPUT*>(keys), sizeof(INPUT));
  Sleep(30);
}

// A key pressed while a modifier (Ctrl, Shift) is held.
void PressWith(WORD modifier, WORD key) {
  INPUT keys[4] = {};
  for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[3].ki.wVk = modifier;
  keys[1].ki.wVk = keys[2].ki.wVk = key;
  keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendKeys(keys, 4);
}

void PressCtrl(WORD key) { PressWith(VK_CONTROL, key); }

// A visible top-level window of that class whose title starts with `prefix`.
HWND FindShown(const wchar_t* className, const std::wstring& prefix) {
  struct Search {
    const wchar_t* className;
    const std::wstring* prefix;
    HWND found;
  } search = {className, &prefix, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        Search* s = reinterpret_cast<Search*>(param);
        wchar_t name[64] = {}, text[512] = {};
        GetClassNameW(window, name, 64);
        GetWindowTextW(window, text, 512);
        if (lstrcmpW(name, s->className) == 0 && IsWindowVisible(window) &&
            std::wstring(text).compare(0, s->prefix->size(), *s->prefix) == 0) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A window's text through WM_GETTEXT: GetWindowTextW reads only the stored caption of another
// process's window, never an edit control's contents.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &length)) return L"<no answer>";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]), SMTO_BLOCK, 5000, &copied);
  text.resize(copied);
  return text;
}

class RealEngineEndToEnd : public ::testing::Test {
 protected:
  // The registration is set aside (and put back at the end) by `registration`; the build's own
  // VantraRegister.exe then registers the engines beside it, as an installation does.
  void SetUp() override {
    ASSERT_TRUE(registration.ok());
    ASSERT_EQ(0, RunToEnd(L"\"" + BinFolder() + L"\\VantraRegister.exe\" /register", CREATE_NO_WINDOW));
    wchar_t command[MAX_PATH * 2] = {};
    LONG size = sizeof(command);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueW(HKEY_CLASSES_ROOT, L"VantraScript\\shell\\open\\command", command, &size));
    ASSERT_EQ(0, std::wstring(command).find(L"\"" + BinFolder() + L"\\VRX.exe\""));
  }

  std::wstring WriteProject(const char* name, const std::string& members) {
    std::wstring path = folder.Path(std::wstring(name, name + strlen(name)).c_str());
    WriteFileBytes(path, "\xEF\xBB\xBF{" + members + "}");
    return path;
  }
  // Starts the program, opens the project and gives the program the keyboard.
  bool StartWith(StudioProcess& studio, const std::wstring& path) {
    if (!studio.Start()) return false;
    SetForegroundWindow(studio.Frame());
    if (!Open(studio, path)) return false;
    SetForegroundWindow(studio.Frame());
    Sleep(300);
    return true;
  }
  bool Open(StudioProcess& studio, const std::wstring& path) {
    PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
    return AnswerFileDialog(L"Open Project File", path) &&
           WaitFor([&] { return FindWindowExW(studio.Frame(), nullptr, L"VantraProjectCls", nullptr) != nullptr; });
  }
  void Exit(StudioProcess& studio) {
    PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
    EXPECT_EQ(0u, exitCode);
  }

  RegistryBackup settings{L"Software\\Korrel\\VantraStudio"};
  TempFolder folder{L"vt_real_engine_e2e"};
  EngineRegistration registration{false};
};

TEST_F(RealEngineEndToEnd, ATypedConsoleProgramPrintsItsArgumentsInItsConsoleWindow) {
  std::wstring project = WriteProject("args.vtproj", "\"target\": \"vrx\", \"args\": \"alpha \\\"beta gamma\\\" 7\", "
                                                     "\"argsEmbedded\": \"\", \"startDir\": \".\\\\\", \"files\": []");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(Open(studio, project));

  // New File opens main.vantra in a tab with the focus in the editor; the program is typed
  // without indentation (the editor indents it); as the only file it is the default, and Ctrl+F5
  // saves it before the run.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_NEW_FILE, 0);
  const std::wstring script = folder.Path(L"main.vantra");
  ASSERT_TRUE(AnswerFileDialog(L"Add New File To Project", script));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }));
  SetForegroundWindow(studio.Frame());
  Sleep(300);
  TypeText(L"function main(args)\n{\n"
           L"println(len(args), \" arguments: \", join(args, \"|\"));\n"
           L"var total = 0;\n"
           L"for (var i = 1; i <= 10; i++) total += i * i;\n"
           L"println(\"sum of squares: \", total);\n"
           L"return 0;\n}");
  PressCtrl(VK_F5);

  // The console window of the batch file shows the program's output, then the pause.
  const std::wstring title = L".\\main.vantra";
  const std::wstring scratch = folder.Path(L"screen.txt");
  std::string screen;
  EXPECT_TRUE(WaitFor([&] {
    screen = ConsoleScreen(title, scratch);
    return screen.find("Press any key") != std::string::npos;
  }, 30000)) << screen;
  EXPECT_EQ("3 arguments: alpha|beta gamma|7\nsum of squares: 385\nPress any key to continue...", screen);
  EXPECT_NE(nullptr, FindShown(L"WineConsoleClass", title));
  EXPECT_NE(std::string::npos, FileBytes(script).find("return 0;"));  // saved before the run

  // Return answers the pause; the batch file deletes itself and the console closes.
  EXPECT_EQ(1u, RunBatchFiles(folder.path()).size());
  EXPECT_TRUE(WaitFor([&] {
    AnswerConsolePause(title);
    Sleep(200);
    return RunBatchFiles(folder.path()).empty();
  }, 20000));
  EXPECT_TRUE(WaitFor([&] { return ConsoleScreen(title, scratch).empty(); }, 10000));
  Exit(studio);
}

TEST_F(RealEngineEndToEnd, AWindowedProgramShowsItsOutputWindow) {
  WriteFileBytes(folder.Path(L"show.vantra"),
             "\xEF\xBB\xBFprintln(\"Hello from the window\");\r\nprintln(\"6 * 7 = \", 6 * 7);\r\n");
  std::wstring project = WriteProject("wvrx.vtproj", "\"target\": \"wvrx\", \"args\": \"\", \"startDir\": \".\\\\\", "
                                                     "\"files\": [{\"path\": \".\\\\show.vantra\", \"default\": true}]");
  StudioProcess studio;
  ASSERT_TRUE(StartWith(studio, project));
  PressCtrl(VK_F5);

  // The output window shows what was printed; its title tells the run has finished.
  HWND output = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    return (output = FindShown(L"VantraScriptOutput", L"show.vantra - VantraScript - finished")) != nullptr;
  }, 30000));
  EXPECT_EQ(L"show.vantra - VantraScript - finished (exit code 0)", TextOf(output));
  HWND edit = GetDlgItem(output, 100);
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(L"Hello from the window\r\n6 * 7 = 42\r\n", TextOf(edit));
  EXPECT_TRUE(RunBatchFiles(folder.path()).empty());

  // Closing it ends the engine.
  DWORD engineId = 0;
  GetWindowThreadProcessId(output, &engineId);
  HANDLE engine = OpenProcess(SYNCHRONIZE, FALSE, engineId);
  ASSERT_NE(nullptr, engine);
  PostMessageW(output, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(engine, 10000));
  CloseHandle(engine);
  EXPECT_FALSE(IsWindow(output));
  Exit(studio);
}
// A web project on this machine: Ctrl+F5 starts the local server on the project folder, the
// dialog's Run shows the page's output through it, an edited page shows its change, and leaving
// the program ends the server.
TEST_F(RealEngineEndToEnd, AWebPageRunsThroughTheLocalServer) {
  const unsigned port = FreeLoopbackPort();
  const std::string host = "http://localhost:" + std::to_string(port) + "/";
  const std::wstring page = folder.Path(L"page.asp");
  WriteFileBytes(page, "<%@ Language=\"VantraScript\" %>\r\n<% var n = 6 * 7; %>answer: <%= n %>");
  std::wstring project = WriteProject("web.vtproj", "\"target\": \"web\", \"webHost\": \"" + host +
                                                    "\", \"files\": [{\"path\": \".\\\\page.asp\", \"default\": true}]");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(Open(studio, project));
  SetForegroundWindow(studio.Frame());
  PressCtrl(VK_F5);

  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindShown(L"#32770", L"Run Web Service")) != nullptr; }, 40000));
  HWND response = GetDlgItem(dialog, IDC_WEB_RESPONSE);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  std::wstring text;
  EXPECT_TRUE(WaitFor([&] { return (text = TextOf(response)).find(L"answer: 42") != std::wstring::npos; }, 30000))
      << std::string(text.begin(), text.end());

  WriteFileBytes(page, "<%@ Language=\"VantraScript\" %>\r\n<% var n = 6 * 7 + 1; %>changed: <%= n %>");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return (text = TextOf(response)).find(L"changed: 43") != std::wstring::npos; }, 30000))
      << std::string(text.begin(), text.end());
  EXPECT_NE(std::string::npos, FileBytes(folder.Path(L"VantraWeb.log")).find("GET /page.asp 200"));

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  Exit(studio);
  EXPECT_TRUE(LoopbackGet(port, "/page.asp").empty());
}

TEST_F(RealEngineEndToEnd, F5StopsAtAStoredBreakpointAndShiftF5EndsTheProgram) {
  ASSERT_TRUE(WriteFileBytes(folder.Path(L"main.vantra"), "\xEF\xBB\xBFvar a = 1;\r\nvar b = 2;\r\nprintln(a + b);\r\n"));
  std::wstring project = WriteProject(
      "debug.vtproj", "\"target\": \"vrx\", \"args\": \"\", \"startDir\": \".\\\\\", \"files\": [{\"path\": "
                      "\".\\\\main.vantra\", \"default\": true}], \"breakpoints\": [{\"path\": \".\\\\main.vantra\", \"line\": 2}]");
  StudioProcess studio;
  ASSERT_TRUE(StartWith(studio, project));
  PressKey(VK_F5);

  // The engine runs in a console of its own, and the stop opens the file's tab.
  const std::wstring engine = BinFolder() + L"\\VRX.exe";
  ASSERT_TRUE(WaitFor([&] { return FindShown(L"WineConsoleClass", engine) != nullptr; }, 30000));
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }, 30000));
  // A program of three lines that did not stop would have ended long since, and its engine with it.
  Sleep(2000);
  EXPECT_NE(nullptr, FindShown(L"WineConsoleClass", engine));

  SetForegroundWindow(studio.Frame());
  PressWith(VK_SHIFT, VK_F5);
  EXPECT_TRUE(WaitFor([&] { return FindShown(L"WineConsoleClass", engine) == nullptr; }, 15000));
  Exit(studio);
}

}  // namespace
