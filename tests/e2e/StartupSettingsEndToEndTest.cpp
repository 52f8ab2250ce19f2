// The real program with what it finds on the machine: stored window placements it never wrote,
// and script and project files saved as UTF-8 without a byte-order mark.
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

const wchar_t kSettingsKey[] = L"Software\\Korrel\\VantraStudio";

void StorePlacement(const std::string& bytes, DWORD type) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExW(key, L"WindowPlacement", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

std::string Record(UINT showCommand, RECT normal) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  placement.showCmd = showCommand;
  placement.rcNormalPosition = normal;
  return std::string(reinterpret_cast<const char*>(&placement), sizeof(placement));
}

bool Exit(StudioProcess& studio) {
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  return studio.WaitForExit(10000, &exitCode) && exitCode == 0;
}

class StartupSettingsEndToEnd : public ::testing::Test {
 protected:
  RegistryBackup settings{kSettingsKey};
  TempFolder folder{L"vt_e2e_settings"};
};

// Start() waits for a visible main window: a value that used to hide it fails there.
TEST_F(StartupSettingsEndToEnd, BadStoredPlacementGivesAVisibleDefaultWindow) {
  struct {
    const char* what;
    std::string bytes;
    DWORD type;
  } cases[] = {
      {"8 bytes", Record(SW_SHOWNORMAL, {100, 100, 700, 500}).substr(0, 8), REG_BINARY},
      {"show command SW_HIDE", Record(SW_HIDE, {100, 100, 700, 500}), REG_BINARY},
      {"off every monitor", Record(SW_SHOWNORMAL, {30000, 30000, 30600, 30400}), REG_BINARY},
  };
  for (const auto& c : cases) {
    StorePlacement(c.bytes, c.type);
    StudioProcess studio;
    ASSERT_TRUE(studio.Start()) << c.what;
    EXPECT_TRUE(IsWindowVisible(studio.Frame())) << c.what;
    EXPECT_FALSE(IsIconic(studio.Frame())) << c.what;
    EXPECT_NE(nullptr, MonitorFromWindow(studio.Frame(), MONITOR_DEFAULTTONULL)) << c.what;
    RECT frame, expected = DefaultFrameRect();  // the default place and size at 96 DPI
    GetWindowRect(studio.Frame(), &frame);
    EXPECT_EQ(expected.left, frame.left) << c.what;
    EXPECT_EQ(expected.top, frame.top) << c.what;
    EXPECT_EQ(expected.right - expected.left, frame.right - frame.left) << c.what;
    EXPECT_EQ(expected.bottom - expected.top, frame.bottom - frame.top) << c.what;
    EXPECT_TRUE(Exit(studio)) << c.what;
  }
}

TEST_F(StartupSettingsEndToEnd, Utf8WithoutMarkKeepsItsCharactersThroughOpenAndSave) {
  // Both files in UTF-8 without a mark; the script's name has an "é" as well.
  std::wstring script = folder.Path(L"\u00E9t\u00E9.vantra");
  WriteFileBytes(script, "s = \"\xC3\xA9\";\r\n");
  std::wstring project = folder.Path(L"demo.vtproj");
  WriteFileBytes(project, "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\\xC3\xA9t\xC3\xA9.vantra\"}]}");

  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  ASSERT_TRUE(AnswerFileDialog(L"Open Project File", project));
  HWND tree = studio.Tree();
  ASSERT_TRUE(WaitFor([&] { return SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 2; }));

  // The tree names the file with its own characters.
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  ASSERT_NE(nullptr, item);

  // Open it with the keyboard (select, Return), then save it.
  RECT rect;
  GetWindowRect(tree, &rect);
  SetCursorPos(rect.left + 40, rect.top + 8);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  Sleep(300);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  PressKey(VK_RETURN);
  HWND projectWindow = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    projectWindow = FindWindowExW(studio.Frame(), nullptr, L"VantraProjectCls", nullptr);
    HWND editor = projectWindow ? FindWindowExW(projectWindow, nullptr, L"ScrivelEditCls", nullptr) : nullptr;
    return editor && IsWindowEnabled(editor);
  }));
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_SAVE_FILE, 0);
  ASSERT_TRUE(WaitFor([&] { return FileBytes(script).compare(0, 3, "\xEF\xBB\xBF") == 0; }));
  // "é" is still C3 A9, not C3 83 C2 A9.
  EXPECT_EQ("\xEF\xBB\xBFs = \"\xC3\xA9\";\r\n", FileBytes(script));
  EXPECT_TRUE(Exit(studio));
}

}  // namespace
