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

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadBytes(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[4096];
  DWORD read = 0;
  while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) text.append(buffer, read);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return text;
}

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
  WriteBytes(main, "\xEF\xBB\xBF" "class CShape {\r\n  var width;\r\n  function describe() { return width; }\r\n}\r\n"
                   "var shape = new CShape();\r\n");
  const std::wstring project = folder.Path(L"complete.vtproj");
  WriteBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}]}");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start(L"\"" + project + L"\""));
  const HWND frame = studio.Frame();
  ASSERT_TRUE(WaitFor([&] { return FindWindowExW(frame, nullptr, L"VantraProjectCls", nullptr) != nullptr; }));
  // The tree is filled after the project window shows; the file opens once its item is there.
  const HWND tree = studio.Tree();
  ASSERT_TRUE(WaitFor([&] {
    const LPARAM root = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    return root && SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, root) != 0;
  }));
  const HWND editor = FindWindowExW(FindWindowExW(frame, nullptr, L"VantraProjectCls", nullptr), nullptr, L"ScrivelEditCls", nullptr);
  // The first Return in the tree now and then opened nothing here (2 runs in 4): one more try.
  bool opened = false;
  for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
    OpenTreeFile(studio, 0);
    opened = WaitFor([&] { return IsWindowEnabled(editor) != FALSE; }, 5000);
  }
  ASSERT_TRUE(opened);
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

  PostMessageW(frame, WM_COMMAND, IDM_EXIT, 0);
  HWND question = WaitForDialog(L"VantraStudio", 2000);
  if (question) PostMessageW(question, WM_COMMAND, IDNO, 0);
  DWORD exitCode = 1;
  studio.WaitForExit(10000, &exitCode);
}

}  // namespace
