// "&Compile...": the dialog for the default file and the template beside the registered engine;
// the project file is saved only after a compile.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include "EngineCommand.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {
// FakeCompile ignores the source and writes these five bytes to the output stream, returning
// whatever Write returns, so an output file appears without any compiler running.
const BYTE kFakeCode[] = {'b', 'y', 't', 'e', 's'};

HRESULT STDAPICALLTYPE FakeCompile(const wchar_t*, INT_PTR, ISequentialStream* output, INT_PTR, IVantraCompilerStatus*,
                                   INT_PTR) {
  ULONG written = 0;
  return output->Write(kFakeCode, sizeof(kFakeCode), &written);
}

// The stand-in engines beside the tests: <build>\testbed\engines.
std::wstring EnginesFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Each resize drops the last part of the path: first the executable's name, then its bin folder.
  folder.resize(folder.rfind(L'\\'));   // bin
  folder.resize(folder.rfind(L'\\'));   // the build
  return folder + L"\\testbed\\engines";
}


// Polls every 20 ms for up to 10 s through every dialog-class window with this title. It returns
// the first one that is visible and has the given control, or nullptr when time runs out.
HWND WaitVisible(const wchar_t* title, int control) {
  for (int waited = 0; waited < 10000; waited += 20) {
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", title)) != nullptr)
      if (IsWindowVisible(dialog) && GetDlgItem(dialog, control)) return dialog;
    Sleep(20);
  }
  return nullptr;
}

void Press(HWND dialog, int id) {
  // Posting rather than sending lets the driver thread go on without waiting for the dialog's
  // thread to handle the click.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class ProjectCompileTest : public ProjectFixture {
 protected:
  // Writes a one-line source file and a project with an empty argsEmbedded, marking the file as
  // default only on request. The compiler is swapped for FakeCompile after the project opens.
  void OpenConsoleProject(bool withDefault) {
    WriteUtf8(L"main.vantra", "println(\"hello\");\r\n");
    projectPath = WriteUtf8(L"demo.vtproj", std::string("{\"target\": \"vrx\", \"argsEmbedded\": \"\", \"files\": "
                                                         "[{\"path\": \".\\\\main.vantra\"") +
                                                 (withDefault ? ", \"default\": true" : "") + "}]}");
    ASSERT_EQ(S_OK, OpenProject(projectPath));
    project->SetCompiler(FakeCompile);
  }
  HRESULT Compile() { return project->Exec(nullptr, IDM_COMPILE, 0, nullptr, nullptr); }

  std::wstring projectPath;
  // Built with the quoted VRX.exe path plus "%1" for every test of this fixture.
  ScopedEngineCommand engine{L"\"" + EnginesFolder() + L"\\VRX.exe\" \"%1\""};
};

TEST_F(ProjectCompileTest, CompilesTheDefaultFileAndSavesTheProject) {
  OpenConsoleProject(true);
  const std::wstring output = folder.Path(L"hello.exe");
  std::wstring templateShown;
  // Compile blocks this thread while its dialogs are up, so a second thread works them. If a
  // dialog never appears, the thread gives up and the checks after join fail instead of hanging.
  std::thread driver([&] {
    HWND dialog = WaitVisible(L"Compile to Executable", IDC_TEMPLATE_PATH);
    if (!dialog) return;
    wchar_t text[MAX_PATH] = {};
    GetDlgItemTextW(dialog, IDC_TEMPLATE_PATH, text, MAX_PATH);
    templateShown = text;
    SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"--greet \"big world\"");
    Press(dialog, IDOK);
    HWND save = WaitVisible(L"Select Compilation Output", IDOK);
    if (!save) return;
    // Sets the file name through both control ids, touching the second one only if the dialog has
    // it.
    SendDlgItemMessageW(save, 0x47C, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(output.c_str()));
    HWND edit = GetDlgItem(save, 0x480);
    if (edit) SetWindowTextW(edit, output.c_str());
    Press(save, IDOK);
  });
  EXPECT_EQ(S_OK, Compile());
  driver.join();
  // The template offered sits in the same folder as the registered VRX.exe.
  EXPECT_EQ(EnginesFolder() + L"\\VRXT.BIN", templateShown);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(output.c_str()));
  std::vector<BYTE> saved = ReadFile(projectPath);
  std::string text(saved.begin(), saved.end());
  // The typed arguments are saved with their inner quotes escaped for JSON.
  EXPECT_NE(std::string::npos, text.find("\"argsEmbedded\": \"--greet \\\"big world\\\"\"")) << text;
}

TEST_F(ProjectCompileTest, CancelLeavesTheProjectFileAsItWas) {
  OpenConsoleProject(true);
  const std::vector<BYTE> before = ReadFile(projectPath);
  bool shown = false;
  std::thread driver([&] {
    HWND dialog = WaitVisible(L"Compile to Executable", IDC_EMBEDDED_ARGS);
    if (!dialog) return;
    shown = true;
    SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"typed then cancelled");
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(S_OK, Compile());
  driver.join();
  EXPECT_TRUE(shown);
  // Cancel still returns S_OK, but the project file must be byte-for-byte what it was before.
  EXPECT_EQ(before, ReadFile(projectPath));
}

struct RefusedCompile {
  const char* what;
  bool withDefault;
  std::wstring commandLine;  // empty: no engine registered
  HRESULT expected;
};

// A watcher presses Cancel on any compile dialog that appears, so a wrong dialog cannot hang
// Compile, and records that one was shown; the expected result differs for each refusal.
TEST_F(ProjectCompileTest, NoDefaultFileOrNoEngineShowsNothing) {
  const RefusedCompile cases[] = {
      {"no default file", false, L"\"" + EnginesFolder() + L"\\VRX.exe\" \"%1\"", E_UNEXPECTED},
      {"no engine", true, L"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
  };
  for (const RefusedCompile& c : cases) {
    // This registration covers one case on top of the fixture's own; an empty command line
    // registers no engine.
    ScopedEngineCommand registration(c.commandLine);
    OpenConsoleProject(c.withDefault);
    std::atomic<bool> done{false};
    bool shown = false;
    std::thread watcher([&] {
      while (!done) {
        HWND dialog = FindWindowW(L"#32770", L"Compile to Executable");
        if (dialog) {
          shown = true;
          Press(dialog, IDCANCEL);
        }
        Sleep(20);
      }
    });
    EXPECT_EQ(c.expected, Compile()) << c.what;
    // Set only after Compile returns, so the watcher keeps looking for the whole call.
    done = true;
    watcher.join();
    EXPECT_FALSE(shown) << c.what;
    // Closed before the next case reopens the same project file.
    CloseProject();
  }
}
}  // namespace
