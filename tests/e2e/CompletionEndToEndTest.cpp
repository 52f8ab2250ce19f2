// Completion in the real program: real keys type "shape." in the editor, the list opens by itself
// and Escape closes it; Ctrl+Space (the accelerator of Edit > Complete Word) opens it again and
// Return puts the member in the text, which the saved file shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

// The program's completion list, when it shows.
bool ListShown(StudioProcess& studio) {
  const DWORD process = GetWindowThreadProcessId(studio.Frame(), nullptr);
  for (HWND w = FindWindowW(L"VantraCompletionListCls", nullptr); w; w = FindWindowExW(nullptr, w, L"VantraCompletionListCls", nullptr))
    if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == process) return true;
  return false;
}

void Type(const char* keys) {
  for (const char* c = keys; *c; ++c) {
    PressKey(*c == '.' ? VK_OEM_PERIOD : static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c));
    Sleep(60);
  }
}

TEST(CompletionEndToEnd, CtrlSpaceInsertsAMember) {
  TempFolder folder(L"vt_e2e_complete");
  const std::wstring main = folder.Path(L"main.vantra");
  StudioProcess studio;
  ASSERT_TRUE(StartWithOneFile(studio, folder.Path(L"complete.vtproj"), main,
                               "\xEF\xBB\xBF" "class CShape {\r\n  var width;\r\n  function describe() { return width; }\r\n}\r\n"
                               "var shape = new CShape();\r\n"));
  const HWND frame = studio.Frame();
  SetForegroundWindow(frame);
  PressChord(VK_CONTROL, VK_END);
  Sleep(200);
  Type("shape.");
  EXPECT_TRUE(WaitFor([&] { return ListShown(studio); }, 5000)) << "a typed '.' opens the list";
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return !ListShown(studio); }, 5000));
  PressChord(VK_CONTROL, VK_SPACE);
  ASSERT_TRUE(WaitFor([&] { return ListShown(studio); }, 5000)) << "Ctrl+Space opens it again";
  PressKey(VK_RETURN);  // the first row: "describe"
  ASSERT_TRUE(WaitFor([&] { return !ListShown(studio); }, 5000));
  PressChord(VK_CONTROL, 'S');
  const std::string expected = "var shape = new CShape();\r\nshape.describe";
  EXPECT_TRUE(WaitFor([&] {
    const std::string text = ReadBytes(main);
    return text.size() >= expected.size() && text.compare(text.size() - expected.size(), expected.size(), expected) == 0;
  }, 5000)) << ReadBytes(main);

  ExitAnsweringNo(studio, L"VantraStudio", 2000);
}

}  // namespace
