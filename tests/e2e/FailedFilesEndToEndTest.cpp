// The real program with files that cannot be opened: it says which file and why, and a file that
// failed to open never receives another file's text.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "FileBytes.h"
#include "RegistryBackup.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

// The message of a message box: its longest label.
std::wstring MessageText(HWND box) {
  std::wstring text;
  for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
       label = FindWindowExW(box, label, L"Static", nullptr)) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(label, buffer, 1024);
    if (wcslen(buffer) > text.size()) text = buffer;
  }
  return text;
}

// Presses a message box's button and waits for the box to go.
bool Press(HWND box, int button) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  return WaitFor([&] { return !IsWindow(box); });
}


// Selects the tree's n-th file and presses Return in the tree, as the keyboard does.
void OpenFromTree(StudioProcess& studio, int fileIndex) {
  HWND tree = studio.Tree();
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  for (int i = 0; i < fileIndex && item; ++i)
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  // The tree sends NM_RETURN when Return reaches it while it has the focus.
  RECT rect;
  GetWindowRect(tree, &rect);
  SetForegroundWindow(studio.Frame());
  SetCursorPos(rect.left + 40, rect.bottom - 10);  // below the items: the click selects nothing else
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  Sleep(300);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  PressKey(VK_RETURN);
}

class FailedFilesEndToEnd : public ::testing::Test {
 protected:
  RegistryBackup settings{L"Software\\Korrel\\VantraStudio"};
  TempFolder folder{L"vt_e2e_failed"};
};

TEST_F(FailedFilesEndToEnd, AMissingListedFileIsNamedAndNeverGetsTheOtherFilesText) {
  const std::wstring a = folder.Path(L"a.vantra"), b = folder.Path(L"b.vantra");
  WriteFileBytes(a, "\xEF\xBB\xBF" "alpha");
  WriteFileBytes(b, "\xEF\xBB\xBF" "beta");
  const std::wstring project = folder.Path(L"pair.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}, {\"path\": \".\\\\b.vantra\"}]}");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  ASSERT_TRUE(AnswerFileDialog(L"Open Project File", project));
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"pair - Vantra Studio (x64)"; }));

  // a.vantra open and typed into, not saved.
  OpenFromTree(studio, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }));
  PostMessageW(EditorWindow(studio.Frame()), WM_CHAR, L'1', 0);
  Sleep(300);

  // b.vantra goes away outside the program, then the user opens it from the tree.
  DeleteFileW(b.c_str());
  OpenFromTree(studio, 1);
  HWND box = WaitForDialog(L"Open File");
  ASSERT_NE(nullptr, box);
  std::wstring message = MessageText(box);
  EXPECT_NE(std::wstring::npos, message.find(b)) << testing::PrintToString(message);
  EXPECT_NE(std::wstring::npos, message.find(L"The file does not exist.")) << testing::PrintToString(message);
  ASSERT_TRUE(Press(box, IDOK));
  Sleep(500);
  EXPECT_EQ(nullptr, FindWindowW(L"#32770", L"Save Changes?")) << "b.vantra never opened: nothing to ask about";
  EXPECT_TRUE(IsWindowEnabled(EditorWindow(studio.Frame()))) << "a.vantra is shown again";

  // Closing the project asks about a.vantra only; Yes writes a.vantra's text into a.vantra.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  HWND question = WaitForDialog(L"Save Changes?");
  ASSERT_NE(nullptr, question);
  EXPECT_EQ(L"Would you like to save changes to .\\a.vantra?", MessageText(question));
  ASSERT_TRUE(Press(question, IDYES));
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"Vantra Studio (x64)"; }));
  EXPECT_EQ(nullptr, FindWindowW(L"#32770", L"Save Changes?"));
  EXPECT_EQ("\xEF\xBB\xBF" "1alpha", FileBytes(a, "<absent>"));
  EXPECT_EQ("<absent>", FileBytes(b, "<absent>"));

  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
  EXPECT_EQ(0u, exitCode);
}

TEST_F(FailedFilesEndToEnd, AProjectThatIsNotJsonIsNamedWithTheReason) {
  const std::wstring project = folder.Path(L"broken.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  ASSERT_TRUE(AnswerFileDialog(L"Open Project File", project));
  HWND box = WaitForDialog(L"Open Project");
  ASSERT_NE(nullptr, box);
  std::wstring message = MessageText(box);
  EXPECT_NE(std::wstring::npos, message.find(project)) << testing::PrintToString(message);
  EXPECT_NE(std::wstring::npos, message.find(L"not valid JSON")) << testing::PrintToString(message);
  EXPECT_EQ(studio.Frame(), GetWindow(box, GW_OWNER)) << "the frame owns the message";
  ASSERT_TRUE(Press(box, IDOK));
  EXPECT_EQ(L"Vantra Studio (x64)", studio.Caption());
  EXPECT_EQ(nullptr, ProjectWindow(studio.Frame()));

  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

}  // namespace
