// "Find name..." in the real program: the editor's context menu, the parser's definitions, the
// "Go to Definition" list. Where the caret landed shows in the file once a letter is typed there
// and the file is saved.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "StudioProcess.h"
#include "TempFolder.h"
#include "VantraParser.h"
#include "resource.h"

namespace {
void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// The file's lines (after its byte-order mark), without their line ends.
std::vector<std::string> Lines(const std::wstring& path) {
  std::string text;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) text.append(buffer, n);
    CloseHandle(f);
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start - (end > start && text[end - 1] == '\r' ? 1 : 0)));
  return lines;
}

INPUT Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

void Chord(WORD modifier, WORD vk) {
  INPUT keys[4] = {Key(modifier, false), Key(vk, false), Key(vk, true), Key(modifier, true)};
  SendInput(4, keys, sizeof(INPUT));
  Sleep(100);
}

void Press(WORD vk, int times = 1) {
  for (int i = 0; i < times; ++i) {
    PressKey(vk);
    Sleep(30);
  }
  Sleep(150);
}


// Opens the tree's first file: select it, then Return with the tree focused.
void OpenFirstFile(StudioProcess& studio) {
  HWND tree = studio.Tree();
  RECT rect;
  GetWindowRect(tree, &rect);
  int height = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
  LeftClickAt(POINT{rect.left + 40, rect.top + 2 + height / 2});
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  Press(VK_RETURN);
}

// Puts the caret on a line and column (both from 0) and picks "Find name..." from the context menu.
void FindAt(StudioProcess& studio, int line, int column) {
  SetForegroundWindow(studio.Frame());
  Chord(VK_CONTROL, VK_HOME);
  Press(VK_DOWN, line);
  Press(VK_RIGHT, column);
  Chord(VK_SHIFT, VK_F10);
  DWORD studioId = GetWindowThreadProcessId(studio.Frame(), nullptr);
  WaitFor([&] {
    for (HWND w = FindWindowW(L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr))
      if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == studioId) return true;
    return false;
  }, 5000);
  Sleep(300);
  Press(VK_DOWN);  // the first item: "Find name..."
  Press(VK_RETURN);
}

// Types a marker where the caret stands and saves the file, so the caret's line can be read back.
void MarkAndSave() {
  Sleep(300);
  PressKey('Z');  // typed without Shift: a "z"
  Sleep(200);
  Chord(VK_CONTROL, 'S');
  Sleep(500);
}

class GoToDefinitionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    main = folder.Path(L"main.vantra");
    lib = folder.Path(L"lib.vantra");
    WriteText(main, "\xEF\xBB\xBF#include \"lib.vantra\"\r\nvar count = 1;\r\nfunction helper() {\r\n  return count;\r\n}\r\n"
                    "println(helper());\r\nprintln(count);\r\n");
    WriteText(lib, "\xEF\xBB\xBF// library\r\nfunction count() {\r\n  return 2;\r\n}\r\n");
    project = folder.Path(L"find.vtproj");
    WriteText(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}, "
                       "{\"path\": \".\\\\lib.vantra\"}]}");
    ASSERT_TRUE(studio.Start());
    SetForegroundWindow(studio.Frame());
    PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
    ASSERT_TRUE(AnswerFileDialog(L"Open Project File", project));
    ASSERT_TRUE(WaitFor([&] { return ProjectWindow(studio.Frame()) != nullptr; }));
    OpenFirstFile(studio);  // main.vantra, the first in the project file
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }));
  }
  void TearDown() override {
    PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
    HWND question = WaitForDialog(L"VantraStudio", 2000);
    if (question) PostMessageW(question, WM_COMMAND, IDNO, 0);
    DWORD exitCode = 1;
    studio.WaitForExit(10000, &exitCode);
  }

  TempFolder folder{L"vt_e2e_find"};
  std::wstring main, lib, project;
  StudioProcess studio;
};

TEST_F(GoToDefinitionEndToEnd, ANameDefinedOnceJumpsToItsLine) {
  FindAt(studio, 5, 10);  // "helper" in println(helper());
  MarkAndSave();
  const std::vector<std::string> lines = Lines(main);
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ("zfunction helper() {", lines[2]);
  EXPECT_EQ("println(helper());", lines[5]);
}

TEST_F(GoToDefinitionEndToEnd, ANameDefinedInTwoFilesIsChosenFromTheList) {
  // Which row is lib.vantra's: the list keeps the parser's order.
  IVantraDefinitionList* list = nullptr;
  ASSERT_EQ(S_OK, VpFindDefinitions(main.c_str(), L"count", &list));
  ASSERT_EQ(2u, list->Count());
  int libRow = -1;
  for (unsigned int i = 0; i < 2; ++i) {
    RStr file = 0;
    unsigned int line = 0;
    const wchar_t* type = nullptr;
    ASSERT_EQ(S_OK, list->GetDefinition(i, &file, &line, &type));
    if (CompareStringOrdinal(RStrChars(file), -1, lib.c_str(), -1, TRUE) == CSTR_EQUAL) libRow = static_cast<int>(i);
    RStrRelease(file);
  }
  list->Release();
  ASSERT_GE(libRow, 0);

  // The word runs from the last parenthesis before the caret: on "return count;" it would be
  // "return count", so the name is taken where it stands alone.
  FindAt(studio, 6, 10);  // "count" in println(count);
  HWND dialog = WaitForDialog(L"Go to Definition");
  ASSERT_NE(nullptr, dialog);
  HWND view = GetDlgItem(dialog, IDC_DEFINITION_LIST);
  EXPECT_EQ(2, static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)));
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(IsWindowVisible(dialog)) << "OK without a choice does nothing";
  SetForegroundWindow(dialog);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(view), TRUE);
  Press(VK_DOWN, libRow + 1);
  EXPECT_EQ(1, static_cast<int>(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0)));
  Press(VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  MarkAndSave();
  const std::vector<std::string> lines = Lines(lib);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("zfunction count() {", lines[1]);
  EXPECT_EQ("println(count);", Lines(main)[6]) << "the file the search started from is unchanged";
}
}  // namespace
