#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "RegistryBackup.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

const wchar_t kSettings[] = L"Software\\Korrel\\VantraStudio";
const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::string ReadText(const std::wstring& path) {
  std::string bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.append(buffer, n);
  CloseHandle(f);
  return bytes;
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

COLORREF TreeBackground(HWND tree) { return static_cast<COLORREF>(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)); }

int TreeCount(HWND tree) { return static_cast<int>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

// The screen point in the middle of the tree's n-th visible row.
POINT TreeRow(HWND tree, int row) {
  RECT rect;
  GetWindowRect(tree, &rect);
  int height = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
  return POINT{rect.left + 40, rect.top + 2 + height * row + height / 2};
}

// Right-clicks a row of the tree and picks a context-menu item by its mnemonic.
bool ChooseFromContextMenu(HWND tree, int row, WORD mnemonic) {
  RightClickAt(TreeRow(tree, row));
  HWND menu = nullptr;
  if (!WaitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 5000))
    return false;
  Sleep(150);
  PressKey(mnemonic);
  return WaitFor([&] { return !IsWindowVisible(menu); }, 5000);
}

class StudioEndToEnd : public ::testing::Test {
 protected:
  RegistryBackup settings{kSettings};
  TempFolder folder{L"vt_e2e"};
};

TEST_F(StudioEndToEnd, CreateCloseOpenEditTreeAndExit) {
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  EXPECT_EQ(L"Vantra Studio (x64)", studio.Caption());
  RECT frame;
  GetWindowRect(studio.Frame(), &frame);
  EXPECT_EQ(600, frame.right - frame.left);  // no saved placement: 600 x 460 at 96 DPI
  EXPECT_EQ(460, frame.bottom - frame.top);

  // New Project through dialog 110: Windowed target, path from Browse.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_NEW_PROJECT, 0);
  HWND dialog = WaitForDialog(L"Create New Project");
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(dialog, IDC_TARGET_CONSOLE, BM_GETCHECK, 0, 0));
  SendDlgItemMessageW(dialog, IDC_TARGET_WINDOWED, BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDC_BROWSE, 0);
  std::wstring path = folder.Path(L"demo.vtproj");
  ASSERT_TRUE(AnswerFileDialog(L"Create Project File", path));
  wchar_t shown[MAX_PATH] = {};
  GetDlgItemTextW(dialog, IDC_PROJECT_PATH, shown, MAX_PATH);
  EXPECT_EQ(0, lstrcmpiW(path.c_str(), shown));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"demo - Vantra Studio (x64)"; }));
  EXPECT_EQ("\xEF\xBB\xBF{\"target\":\"wvrx\",\"args\":\"\",\"argsEmbedded\":\"\",\"startDir\":\".\\\\\",\"files\":[]}",
            ReadText(path));
  EXPECT_EQ(1, TreeCount(studio.Tree()));

  // Close Project empties the tree and restores the caption.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"Vantra Studio (x64)"; }));
  EXPECT_EQ(0, TreeCount(studio.Tree()));

  // Open it again (now with two files) through the Open dialog.
  WriteText(path, "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}, {\"path\": \".\\\\b.vantra\"}]}");
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  ASSERT_TRUE(AnswerFileDialog(L"Open Project File", path));
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"demo - Vantra Studio (x64)"; }));
  ASSERT_EQ(3, TreeCount(studio.Tree()));

  // Set Default on b (row 2), then Remove a (row 1), through the tree's context menu.
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(ChooseFromContextMenu(studio.Tree(), 2, 'D'));
  ASSERT_TRUE(WaitFor([&] { return ReadText(path).find("\"default\": true") != std::string::npos; }));
  std::string saved = ReadText(path);
  EXPECT_LT(saved.find("b.vantra"), saved.find("\"default\""));
  ASSERT_TRUE(ChooseFromContextMenu(studio.Tree(), 1, 'R'));
  ASSERT_TRUE(WaitFor([&] { return TreeCount(studio.Tree()) == 2; }));
  EXPECT_EQ(std::string::npos, ReadText(path).find("a.vantra"));

  // Exit ends the process with code 0.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  ASSERT_TRUE(studio.WaitForExit(10000, &exitCode));
  EXPECT_EQ(0u, exitCode);
}

TEST_F(StudioEndToEnd, PlacementAndTreeWidthComeBack) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  DWORD width = 200;
  RegSetValueExW(key, L"TreeWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof(width));
  RegCloseKey(key);
  {
    StudioProcess studio;
    ASSERT_TRUE(studio.Start());
    RECT tree;
    GetWindowRect(studio.Tree(), &tree);
    EXPECT_EQ(200, tree.right - tree.left);  // stored in 96-DPI units; the test display is 96 DPI
    SetWindowPos(studio.Frame(), nullptr, 120, 90, 700, 520, SWP_NOZORDER);
    PostMessageW(studio.Frame(), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(studio.WaitForExit(10000, &exitCode));
    EXPECT_EQ(0u, exitCode);
  }
  StudioProcess again;
  ASSERT_TRUE(again.Start());
  RECT frame;
  GetWindowRect(again.Frame(), &frame);
  EXPECT_EQ(120, frame.left);
  EXPECT_EQ(90, frame.top);
  EXPECT_EQ(700, frame.right - frame.left);
  EXPECT_EQ(520, frame.bottom - frame.top);
  RECT tree;
  GetWindowRect(again.Tree(), &tree);
  EXPECT_EQ(200, tree.right - tree.left);
  PostMessageW(again.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(again.WaitForExit(10000, &exitCode));
}

// The app-theme value, put back at the end.
class ThemeValue {
 public:
  ThemeValue() {
    DWORD size = sizeof(m_value);
    m_present = RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &m_value,
                             &size) == ERROR_SUCCESS;
  }
  ~ThemeValue() {
    if (m_present) Set(m_value);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
  }
  static void Set(DWORD light) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
  }

 private:
  DWORD m_value = 1;
  bool m_present = false;
};

TEST_F(StudioEndToEnd, FollowsTheSystemThemeWhileRunning) {
  ThemeValue restore;
  ThemeValue::Set(1);
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  EXPECT_EQ(CLR_NONE, TreeBackground(studio.Tree()));  // the system default
  ThemeValue::Set(0);
  SendMessageTimeoutW(studio.Frame(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_BLOCK, 5000, nullptr);
  EXPECT_EQ(0x282828u, TreeBackground(studio.Tree()));
  ThemeValue::Set(1);
  SendMessageTimeoutW(studio.Frame(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_BLOCK, 5000, nullptr);
  EXPECT_EQ(CLR_NONE, TreeBackground(studio.Tree()));  // the system default
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

}  // namespace
