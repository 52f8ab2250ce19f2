/*
 * Drives the Compile to Executable dialog end to end. Each test loads a project document and shows
 * CProjectCompilerDlg modally on the test thread with a fake compile function, while a
 * DialogDriver script on a second thread fills in controls, presses buttons and answers the file
 * and message boxes. Afterwards the test checks the host's result, what the fake compiler
 * received, the written program's resources and output, and what the dialog stored back into the
 * document. Globals carry what the fakes saw back to the test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include "CompileTestSupport.h"
#include "DialogDriver.h"
#include "IconBytes.h"
#include "ProjectCompilerDlg.h"
#include "TComPtr.h"
#include "TempFolder.h"
#include "resource.h"

namespace {
constexpr const wchar_t* kTitle = L"Compile to Executable";
const std::vector<BYTE> kFakeCode = {'f', 'a', 'k', 'e', 0, 'c', 'o', 'd', 'e', 0xC3};

// Cleared in SetUp and read only after Show has returned.
std::wstring g_compiledSource;
// Atomic because the driver thread polls it while the compile is still under way.
std::atomic<bool> g_compileReturned{false};

// Records the source it was given and writes kFakeCode as the byte code; its 10 bytes show up as
// "VXB 10" in the program's output.
HRESULT STDAPICALLTYPE FakeCompile(const wchar_t* source, INT_PTR, ISequentialStream* output, INT_PTR,
                                   IVantraCompilerStatus*, INT_PTR) {
  g_compiledSource = source;
  ULONG written = 0;
  return output->Write(kFakeCode.data(), static_cast<ULONG>(kFakeCode.size()), &written);
}

// Reports two errors before returning, so the test can show that only the first reaches a message
// box.
HRESULT STDAPICALLTYPE FakeCompileTwoErrors(const wchar_t* source, INT_PTR, ISequentialStream*, INT_PTR,
                                            IVantraCompilerStatus* status, INT_PTR) {
  status->ReportError(VP_E_COMPILE, 3, source, L"first error");
  status->ReportError(VP_E_COMPILE, 7, source, L"second error");
  g_compileReturned = true;
  return VP_E_COMPILE;
}

HRESULT STDAPICALLTYPE FakeCompileLongError(const wchar_t* source, INT_PTR, ISequentialStream*, INT_PTR,
                                            IVantraCompilerStatus* status, INT_PTR) {
  // 5000 characters, far more than a message box shows; the test expects the message to end in
  // "mmm..." and to stay under 2100 characters.
  status->ReportError(VP_E_COMPILE, 9, source, std::wstring(5000, L'm').c_str());
  return VP_E_COMPILE;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

HICON PreviewShown(HWND dialog) {
  // STM_GETICON returns the static control's current icon handle, or null when it has none.
  return reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, IDC_ICON_PREVIEW, STM_GETICON, 0, 0));
}

std::string Base64(const std::vector<BYTE>& bytes) {
  CMemoryStream text;
  unsigned int written = 0;
  // Produces the text form in which the dialog stores the "icon" setting, so the document and the
  // expectations can be built from raw icon bytes.
  KcEncodeBytes(bytes.data(), static_cast<unsigned>(bytes.size()), &text, &written);
  return std::string(reinterpret_cast<const char*>(text.Contents()), text.ContentLength());
}

class ProjectCompilerDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW frame{};
    frame.lpfnWndProc = DefWindowProcW;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.lpszClassName = L"CompilerTestFrame";
    // Later tests find the class already registered; the failure is harmless because the window is
    // still created from it.
    RegisterClassW(&frame);
    owner = CreateWindowExW(0, L"CompilerTestFrame", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            frame.hInstance, nullptr);
    ASSERT_NE(nullptr, owner);
    g_compiledSource.clear();
    g_compileReturned = false;
  }
  void TearDown() override {
    // The fixture owns `document`; a test that releases it early must set it back to null.
    if (document) document->Release();
    DestroyWindow(owner);
  }

  void LoadDocument(const std::string& json) {
    // Widening each char one by one is enough because every JSON text here is ASCII, Base64
    // included.
    std::wstring text(json.begin(), json.end());
    TComPtr<IJSONValue> value;
    ASSERT_EQ(S_OK, DvxParse(0, text.c_str(), static_cast<UINT>(text.size()), &value));
    ASSERT_EQ(S_OK, value->GetObject(&document));
  }

  std::wstring Serialized() {
    CMemoryStream text;
    DvxSerialize(document, &text);
    // The serialized form is UTF-16, so the byte count is halved.
    return std::wstring(reinterpret_cast<const wchar_t*>(text.Contents()), text.ContentLength() / sizeof(wchar_t));
  }

  std::wstring StoredString(const wchar_t* name) {
    RStr value = 0;
    // "<absent>" tells a missing setting apart from one stored as an empty string.
    if (FAILED(document->GetString(name, &value))) return L"<absent>";
    std::wstring text = RStrChars(value);
    RStrRelease(value);
    return text;
  }

  // Shows the dialog for an engine at `engine` while `script` drives it; the host's result.
  int Show(const std::wstring& engine, CompileOperation compile, std::function<void(DialogDriver&)> script,
           std::vector<BYTE>* iconData = nullptr) {
    RStr enginePath = 0, projectFolder = 0;
    RStrCreate(static_cast<unsigned>(engine.size()), engine.c_str(), &enginePath);
    // The project folder is passed with a trailing backslash.
    std::wstring folderPath = folder.path() + L"\\";
    RStrCreate(static_cast<unsigned>(folderPath.size()), folderPath.c_str(), &projectFolder);
    int result = -1;
    {
      // The driver's block closes once DoModal returns, before the host's result is read. The
      // dialog is destroyed before the two strings it was given are released.
      CProjectCompilerDlg dialog(document, enginePath, projectFolder, source.c_str(), compile);
      CDialogHost host(GetModuleHandleW(nullptr));
      {
        DialogDriver driver(kTitle, script);
        EXPECT_EQ(S_OK, host.DoModal(owner, &dialog));
      }
      result = host.Result();
      // The icon bytes are copied while the dialog object still exists.
      if (iconData) iconData->assign(dialog.IconData().Contents(), dialog.IconData().Contents() + dialog.IconData().ContentLength());
    }
    RStrRelease(enginePath);
    RStrRelease(projectFolder);
    return result;
  }

  TempFolder folder{L"vt_compiler_dlg"};
  std::wstring source = folder.Path(L"main.vantra");
  HWND owner = nullptr;
  IJSONObject* document = nullptr;
};

struct TemplateCase {
  std::wstring engine;
  std::wstring templatePath;
};

TEST_F(ProjectCompilerDlgTest, ShowsTheTemplateBesideTheEngineAndTheStoredSettings) {
  const std::vector<BYTE> icon = ReadAll(IconPath(L"one32.ico"));
  ASSERT_FALSE(icon.empty());
  LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"one \\\"two three\\\"\",\"icon\":\"" + Base64(icon) + "\"}");
  // The template is the engine's name with T added before the extension and BIN as the extension:
  // VRX.exe gives VRXT.BIN. An engine without a dot shows an empty template.
  const TemplateCase cases[] = {
      {EnginePath(L"VRX.exe"), EnginePath(L"VRXT.BIN")},
      {L"C:\\Program Files\\Engines\\WVRX.exe", L"C:\\Program Files\\Engines\\WVRXT.BIN"},
      {L"C:\\Engines\\VRX", L""},  // no dot: no template
  };
  for (const TemplateCase& c : cases) {
    std::wstring templateShown, argumentsShown;
    bool previewShown = false;
    std::vector<BYTE> iconData;
    int result = Show(c.engine, FakeCompile, [&](DialogDriver& driver) {
      HWND dialog = driver.Wait(kTitle, IDC_TEMPLATE_PATH);
      if (!dialog) return;
      templateShown = ControlText(dialog, IDC_TEMPLATE_PATH);
      argumentsShown = ControlText(dialog, IDC_EMBEDDED_ARGS);
      previewShown = PreviewShown(dialog) != nullptr;
      // Held only for cases whose template is non-empty and starts with C.
      if (!c.templatePath.empty() && c.templatePath[0] == L'C') DialogDriver::HoldForScreenshot();
      DialogDriver::Click(dialog, IDCANCEL);
    }, &iconData);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(c.templatePath, templateShown);
    // For an engine without a template, only the empty template field is checked.
    if (!c.templatePath.empty()) {
      EXPECT_EQ(L"one \"two three\"", argumentsShown);
      EXPECT_TRUE(previewShown);
      EXPECT_EQ(icon, iconData);
    }
  }
}

TEST_F(ProjectCompilerDlgTest, CompileWritesTheProgramAndKeepsTheSettings) {
  LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"\"}");
  const std::wstring output = folder.Path(L"program.exe");
  // The typed line mixes a quoted space, a quoted tab and an escaped quote; in the program's
  // output x\"y comes back requoted as "x\"y" and splits to x"y.
  const std::wstring typed = L"plain \"with space\" \"with\ttab\" x\\\"y";
  int result = Show(EnginePath(L"VRX.exe"), FakeCompile, [&](DialogDriver& driver) {
    HWND dialog = driver.Wait(kTitle, IDC_SELECT_ICON);
    if (!dialog) return;
    SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, typed.c_str());
    DialogDriver::Click(dialog, IDC_SELECT_ICON);
    if (!driver.ChooseFile(L"Select Program Icon", IconPath(L"w48_16_32.ico"))) return;
    // The icon chooser must be closed before OK is pressed on the main dialog.
    if (!driver.WaitGone(L"Select Program Icon")) return;
    DialogDriver::Click(dialog, IDOK);
    if (!driver.ChooseFile(L"Select Compilation Output", output)) return;
    driver.WaitGone(kTitle);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(source, g_compiledSource);
  ProgramRun run = RunProgram(output);
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_EQ("ARGS \"" + ToUtf8(source) + "\" plain \"with space\" \"with\ttab\" \"x\\\"y\"\n"
            "ARG 0 " + ToUtf8(source) + "\nARG 1 plain\nARG 2 with space\nARG 3 with\ttab\n"
            "ARG 4 x\"y\n"
            "VXB 10 " + Fnv1aText(kFakeCode) + "\n",
            run.output);
  // 20 + 2 * 14 is 6 + 3 * 14: a group for the three images of w48_16_32.ico.
  EXPECT_EQ(20u + 2 * 14, ReadResource(output, RT_GROUP_ICON, 103).size());
  // What was typed is stored as typed, not in its rebuilt form.
  EXPECT_EQ(typed, StoredString(L"argsEmbedded"));
  const std::wstring storedIcon = StoredString(L"icon");
  EXPECT_EQ(Base64(ReadAll(IconPath(L"w48_16_32.ico"))), ToUtf8(storedIcon));
}

TEST_F(ProjectCompilerDlgTest, TwoCompileErrorsShowOneBoxAndWriteNothing) {
  LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"kept\"}");
  // Snapshot of the document, to prove that Cancel after the failed compile keeps it unchanged.
  const std::wstring before = Serialized();
  const std::wstring output = folder.Path(L"broken.exe");
  std::wstring message;
  bool secondBox = false, stayedOpen = false;
  int result = Show(EnginePath(L"VRX.exe"), FakeCompileTwoErrors, [&](DialogDriver& driver) {
    HWND dialog = driver.Wait(kTitle, IDC_SELECT_ICON);
    if (!dialog) return;
    SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"changed but not compiled");
    DialogDriver::Click(dialog, IDOK);
    if (!driver.ChooseFile(L"Select Compilation Output", output)) return;
    HWND first = driver.Wait(L"Compilation Error", IDOK);
    if (!driver.AnswerMessage(L"Compilation Error", IDOK, &message)) return;
    // The first box must be gone before the watch below starts, so that it is not counted as a
    // second one.
    for (int waited = 0; waited < 10000 && IsWindow(first); waited += 20) Sleep(20);
    // A second box would hold the compile until answered: watch for one until it has returned.
    for (int waited = 0; waited < 10000 && !g_compileReturned; waited += 20) {
      // "#32770" is the window class of dialog boxes, message boxes included.
      HWND box = FindWindowW(L"#32770", L"Compilation Error");
      if (box && IsWindowVisible(box)) {
        secondBox = true;
        DialogDriver::Click(box, IDOK);
      }
      Sleep(20);
    }
    stayedOpen = driver.Wait(kTitle, IDC_SELECT_ICON) != nullptr;
    DialogDriver::Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(g_compileReturned);
  // The box shows the source, the error's line in brackets, and the first error's text.
  EXPECT_EQ(source + L"(3) - first error", message);
  EXPECT_FALSE(secondBox);
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(FileExists(output)) << "a failed compile writes no program";
  // An empty folder means not even a temporary file was left behind.
  EXPECT_EQ(0, folder.FileCount());
  EXPECT_EQ(before, Serialized()) << "Cancel after a failed compile leaves the document as it was";
}

TEST_F(ProjectCompilerDlgTest, ClearIconThenCompileWritesNoIconAndRemovesIt) {
  const std::vector<BYTE> icon = ReadAll(IconPath(L"one32.ico"));
  LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"old\",\"icon\":\"" + Base64(icon) + "\"}");
  const std::wstring output = folder.Path(L"plain.exe");
  ASSERT_TRUE(WriteAll(output, {'o', 'l', 'd'}));
  bool clearedPreview = false, overwriteAsked = false;
  int result = Show(EnginePath(L"VRX.exe"), FakeCompile, [&](DialogDriver& driver) {
    HWND dialog = driver.Wait(kTitle, IDC_CLEAR_ICON);
    if (!dialog) return;
    SetDlgItemTextW(dialog, IDC_EMBEDDED_ARGS, L"");
    // SendMessageW runs the handler before returning, unlike Click, so the preview can be checked
    // right away.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_CLEAR_ICON, BN_CLICKED), 0);
    clearedPreview = PreviewShown(dialog) == nullptr;
    DialogDriver::Click(dialog, IDOK);
    if (!driver.ChooseFile(L"Select Compilation Output", output)) return;
    // The output file already exists, so the Save dialog asks before it is overwritten.
    overwriteAsked = driver.AnswerMessage(L"Select Compilation Output", IDYES);
    driver.WaitGone(kTitle);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_TRUE(clearedPreview);
  EXPECT_TRUE(overwriteAsked);
  EXPECT_TRUE(ReadResource(output, RT_GROUP_ICON, 103).empty());
  EXPECT_TRUE(ResourceIds(output, RT_ICON).empty());
  // Clearing the icon removes the setting altogether, while empty arguments are stored as an empty
  // string.
  EXPECT_EQ(L"<absent>", StoredString(L"icon"));
  EXPECT_EQ(L"", StoredString(L"argsEmbedded"));
  ProgramRun run = RunProgram(output);
  // With no arguments the program receives only the quoted source path.
  EXPECT_EQ("ARGS \"" + ToUtf8(source) + "\"\nARG 0 " + ToUtf8(source) + "\nVXB 10 " + Fnv1aText(kFakeCode) + "\n",
            run.output);
}

TEST_F(ProjectCompilerDlgTest, AFileThatIsNoIconLeavesTheEarlierChoice) {
  const std::vector<BYTE> icon = ReadAll(IconPath(L"one32.ico"));
  LoadDocument("{\"target\":\"vrx\",\"icon\":\"" + Base64(icon) + "\"}");
  const std::wstring notIcon = folder.Path(L"notes.ico");
  // Plain text behind an .ico name, so only reading it can show it is no icon.
  ASSERT_TRUE(WriteAll(notIcon, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}));
  HICON before = nullptr, after = nullptr;
  std::vector<BYTE> iconData;
  Show(EnginePath(L"VRX.exe"), FakeCompile, [&](DialogDriver& driver) {
    HWND dialog = driver.Wait(kTitle, IDC_SELECT_ICON);
    if (!dialog) return;
    before = PreviewShown(dialog);
    DialogDriver::Click(dialog, IDC_SELECT_ICON);
    if (!driver.ChooseFile(L"Select Program Icon", notIcon)) return;
    if (!driver.WaitGone(L"Select Program Icon")) return;
    after = PreviewShown(dialog);
    DialogDriver::Click(dialog, IDCANCEL);
  }, &iconData);
  EXPECT_NE(nullptr, before);
  // The same handle shows the preview was not replaced, and the kept icon bytes are still the
  // document's.
  EXPECT_EQ(before, after);
  EXPECT_EQ(icon, iconData);
}

TEST_F(ProjectCompilerDlgTest, CancellingTheOutputDialogKeepsTheDialogOpen) {
  LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"\"}");
  const std::wstring before = Serialized();
  bool stayedOpen = false;
  int result = Show(EnginePath(L"VRX.exe"), FakeCompile, [&](DialogDriver& driver) {
    HWND dialog = driver.Wait(kTitle, IDC_SELECT_ICON);
    if (!dialog) return;
    DialogDriver::Click(dialog, IDOK);
    HWND save = driver.Wait(L"Select Compilation Output", IDCANCEL);
    if (!save) return;
    DialogDriver::Click(save, IDCANCEL);
    if (!driver.WaitGone(L"Select Compilation Output")) return;
    stayedOpen = driver.Wait(kTitle, IDC_SELECT_ICON) != nullptr;
    DialogDriver::Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(stayedOpen);
  // SetUp clears g_compiledSource, so an empty value means FakeCompile never ran.
  EXPECT_TRUE(g_compiledSource.empty()) << "nothing is compiled without an output";
  EXPECT_EQ(before, Serialized());
}
TEST_F(ProjectCompilerDlgTest, EveryFailedBuildSaysWhyAndWritesNothing) {
  const std::wstring output = folder.Path(L"failed.exe");
  // A template that is no program cannot take the resources of the compiled one.
  const std::wstring badFolder = folder.Path(L"bad");
  ASSERT_TRUE(CreateDirectoryW(badFolder.c_str(), nullptr));
  const std::string notAProgram = "not a program";
  ASSERT_TRUE(WriteAll(badFolder + L"\\VRXT.BIN", std::vector<BYTE>(notAProgram.begin(), notAProgram.end())));
  // A small file to hold open; afterwards its bytes must be exactly these.
  const std::vector<BYTE> running = {'M', 'Z', 1, 2, 3};
  const struct {
    const char* name;
    std::wstring engine;
    CompileOperation compile;
    bool outputInUse;  // as a running program holds its own file
    std::wstring start;  // of the message
    std::wstring end;
  } cases[] = {
      {"no template beside the engine", folder.Path(L"VRX.exe"), FakeCompile, false,
       L"The program " + output + L" could not be written from the template " + folder.Path(L"VRXT.BIN") + L".",
       L"(error 0x80070002)"},
      {"a template that cannot be updated", badFolder + L"\\VRX.exe", FakeCompile, false,
       L"The program " + output + L" could not be written from the template " + badFolder + L"\\VRXT.BIN.", L")"},
      {"the output program is running", EnginePath(L"VRX.exe"), FakeCompile, true,
       L"The program " + output + L" could not be written from the template " + EnginePath(L"VRXT.BIN") + L".", L")"},
      {"a compile error longer than a message box shows", EnginePath(L"VRX.exe"), FakeCompileLongError, false,
       source + L"(9) - mmm", L"mmm..."},
  };
  // Build failures name the program and template and end in the error code in brackets, 0x80070002
  // being file-not-found as an HRESULT. The long compile error is cut off with "...".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round loads a fresh document, because the previous one is released at the end of the
    // loop body.
    LoadDocument("{\"target\":\"vrx\",\"argsEmbedded\":\"\"}");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.outputInUse) {
      ASSERT_TRUE(WriteAll(output, running));
      // A read handle shared only for reading stops the file from being replaced, as a running
      // program's hold on its own file does.
      held = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }
    std::wstring message;
    bool stayedOpen = false;
    int result = Show(c.engine, c.compile, [&](DialogDriver& driver) {
      HWND dialog = driver.Wait(kTitle, IDC_SELECT_ICON);
      if (!dialog) return;
      DialogDriver::Click(dialog, IDOK);
      if (!driver.ChooseFile(L"Select Compilation Output", output)) return;
      if (c.outputInUse) {
        // The file dialog asks before it picks an existing file.
        HWND confirm = driver.Wait(L"Select Compilation Output", IDYES);
        if (confirm) DialogDriver::Click(confirm, IDYES);
      }
      if (!driver.AnswerMessage(L"Compilation Error", IDOK, &message)) return;
      stayedOpen = driver.Wait(kTitle, IDC_SELECT_ICON) != nullptr;
      DialogDriver::Click(dialog, IDCANCEL);
    });
    // The hold is released before the file is read and the next round begins.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(c.start, message.substr(0, c.start.size()));
    ASSERT_GE(message.size(), c.end.size());
    EXPECT_EQ(c.end, message.substr(message.size() - c.end.size()));
    // Only build failures carry an HRESULT in the message; compile errors show the compiler's own
    // text.
    if (c.compile == FakeCompile) {
      EXPECT_NE(std::wstring::npos, message.find(L"(error 0x")) << ToUtf8(message);
    }
    // Even the 5000-character compile error is shortened to a bounded message.
    EXPECT_LT(message.size(), 2100u);
    if (c.outputInUse) {
      EXPECT_EQ(running, ReadAll(output)) << "the running program's file is left as it was";
      // Removed so that later rounds find no file at the output path.
      DeleteFileW(output.c_str());
    } else {
      EXPECT_FALSE(FileExists(output));
    }
    // Released here so the next LoadDocument does not overwrite a live pointer, and set to null so
    // TearDown does not release it a second time.
    document->Release();
    document = nullptr;
  }
  // The file must be deleted first, because RemoveDirectoryW removes only an empty folder.
  DeleteFileW((badFolder + L"\\VRXT.BIN").c_str());
  RemoveDirectoryW(badFolder.c_str());
}
}  // namespace
