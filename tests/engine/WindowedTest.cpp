// The windowed template: output in a window of its own, errors in a message box. The test finds
// them from here, reads them and closes them, as a user would.
#include <gtest/gtest.h>

#include "EngineProcess.h"
#include "TAssembler.h"

namespace vantra {
namespace {

// Search state for FindOfProcess, passed through the LPARAM of EnumWindows: pid and class go in,
// and hwnd comes out, staying null when nothing matches.
struct TFound { DWORD pid; const wchar_t* cls; HWND hwnd; };

// Returning FALSE stops the enumeration at the first visible top-level window whose process and
// exact class both match; TRUE goes on to the next window.
BOOL CALLBACK FindOfProcess(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<TFound*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64];
  GetClassNameW(hwnd, cls, 64);
  if (pid == f->pid && wcscmp(cls, f->cls) == 0 && IsWindowVisible(hwnd)) {
    f->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Waits (at most half a minute) for a visible top-level window of that class in the process.
HWND WaitForWindow(HANDLE process, const wchar_t* cls) {
  // The loop runs at most 300 rounds of about 100 ms each, which gives the half minute.
  TFound f{GetProcessId(process), cls, nullptr};
  for (int i = 0; i < 300 && !f.hwnd; ++i) {
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    if (!f.hwnd) {
      // Waiting on the process handle is the pause between scans, and it ends the search early
      // once the process has exited, because no window can appear after that.
      if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) break;
    }
  }
  return f.hwnd;
}

// Works for a top-level caption and for a control's text alike; the zeroed buffer yields an empty
// string if nothing is copied.
std::wstring TextOf(HWND hwnd) {
  wchar_t buf[4096] = {};
  SendMessageW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// If the process has not ended after 30 s it is killed with 999, so a hung program fails the test
// instead of blocking it; the handle is closed here, so callers must not use it afterwards.
DWORD WaitExit(HANDLE process) {
  DWORD code = 999;
  if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 999);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

// Builds an executable under BinFolder() from the windowed template and the given byte code, and
// deletes it when it goes out of scope; made_ must be checked before the file is started.
class CProgram {
 public:
  CProgram(const wchar_t* name, const std::vector<uint8_t>& code) : path_(BinFolder() + name) {
    made_ = MakeProgram(L"WVRXT.BIN", path_, code, L"\"C:\\src\\win.vantra\"");
  }
  ~CProgram() { DeleteFileW(path_.c_str()); }
  bool made_;
  std::wstring path_;
};

TEST(Windowed, OutputShowsInItsWindowWhichTheUserCloses) {
  TAssembler a;
  uint32_t mainFn = a.AddFunction(u"main", 0, 4);
  // The output's "\n" is expected back as "\r\n" in the output control, with a line break added
  // after the last line.
  a.functions[mainFn].OpX(OP_LOADK, 1, 0, a.Str(u"hello window\nline two")).Op(OP_CALLB, 0, 1, 58);
  // The 5 returned from main becomes the exit code shown in the title and returned by WaitExit.
  a.functions[mainFn].LoadI(0, 5).Op(OP_RETURN, 0);
  a.mainFunction = mainFn;
  a.Chunk().Op(OP_RETNULL);
  CProgram program(L"windowed_output_test.exe", a.Build());
  ASSERT_TRUE(program.made_);
  HANDLE process = StartProcess(program.path_, L"");
  ASSERT_NE(nullptr, process);
  HWND window = WaitForWindow(process, L"VantraScriptOutput");
  ASSERT_NE(nullptr, window);
  // The window exists before the script has finished, so the title is polled for up to 30 s.
  for (int i = 0; i < 300 && TextOf(window).find(L"finished") == std::wstring::npos; ++i) Sleep(100);
  EXPECT_EQ(L"windowed_output_test.exe - VantraScript - finished (exit code 5)", TextOf(window));
  EXPECT_EQ(L"hello window\r\nline two\r\n", TextOf(GetDlgItem(window, 100)));
  RECT rc;
  GetClientRect(window, &rc);
  EXPECT_GT(rc.right, 200);
  // The process only ends once its output window is closed, so WM_CLOSE plays the user's part.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(5u, WaitExit(process));
}

TEST(Windowed, ErrorWithoutOutputShowsOnlyAMessageBox) {
  TAssembler a;
  a.Chunk().Line(3).OpX(OP_LOADK, 0, 0, a.Str(u"broken")).Op(OP_THROW, 0);
  CProgram program(L"windowed_error_test.exe", a.Build());
  ASSERT_TRUE(program.made_);
  HANDLE process = StartProcess(program.path_, L"");
  ASSERT_NE(nullptr, process);
  // Message boxes are created with the system dialog class, so that class is what the search looks
  // for.
  HWND box = WaitForWindow(process, L"#32770");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(L"windowed_error_test.exe - VantraScript", TextOf(box));
  std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
  EXPECT_NE(std::wstring::npos, text.find(L"Uncaught exception: broken")) << Utf8(text);
  EXPECT_NE(std::wstring::npos, text.find(L"prog.vantra(3)")) << Utf8(text);
  // No output was written, so no output window may exist beside the box.
  TFound output{GetProcessId(process), L"VantraScriptOutput", nullptr};
  EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&output));
  EXPECT_EQ(nullptr, output.hwnd);
  // Pressing OK lets the program end; an uncaught exception gives exit code 1.
  SendMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(1u, WaitExit(process));
}

TEST(Windowed, MissingByteCodeIsReportedInAMessageBox) {
  // Empty byte code, for which the program reports the missing resource and exits with code 2.
  CProgram program(L"windowed_empty_test.exe", {});
  ASSERT_TRUE(program.made_);
  HANDLE process = StartProcess(program.path_, L"");
  HWND box = WaitForWindow(process, L"#32770");
  ASSERT_NE(nullptr, box);
  EXPECT_NE(std::wstring::npos, TextOf(GetDlgItem(box, 0xFFFF)).find(L"\"VXB\" resource 101 is missing"));
  SendMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(2u, WaitExit(process));
}

}  // namespace
}  // namespace vantra
