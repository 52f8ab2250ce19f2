// Find in Files and Find All References in the real program, on a text typed and not saved: both
// read what the tab holds, not what is on disk, and References keeps to the local's own scope.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <set>
#include <string>
#include <vector>
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

void Press(WORD vk, int times) {
  for (int i = 0; i < times; ++i) {
    PressKey(vk);
    Sleep(30);
  }
  Sleep(150);
}


// The rows of the pane's list in front (each tab has a list of its own; only the active one shows).
std::vector<std::wstring> FrontRows(HWND frame) {
  std::vector<std::wstring> rows;
  HWND pane = FindWindowExW(ProjectWindow(frame), nullptr, L"BottomPaneCls", nullptr);
  if (!pane || !IsWindowVisible(pane)) return rows;
  for (HWND list = FindWindowExW(pane, nullptr, WC_LISTVIEWW, nullptr); list; list = FindWindowExW(pane, list, WC_LISTVIEWW, nullptr)) {
    if (!IsWindowVisible(list)) continue;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) rows.push_back(RemoteCellText(list, row, 0));
    break;
  }
  return rows;
}

// The line numbers of the rows that name a place in main.vantra: "main.vantra(7): text".
std::multiset<int> MainLines(const std::vector<std::wstring>& rows) {
  std::multiset<int> lines;
  const std::wstring prefix = L"main.vantra(";
  for (const std::wstring& row : rows)
    if (row.compare(0, prefix.size(), prefix) == 0) lines.insert(_wtoi(row.c_str() + prefix.size()));
  return lines;
}

std::string Joined(const std::vector<std::wstring>& rows) {
  std::string text;
  for (const std::wstring& row : rows) text += std::string(row.begin(), row.end()) + "\n";
  return text;
}

// The global "sum" is used on lines 1 and 9 (from 1); the function's own "sum" shadows it inside.
const char kMain[] =
    "\xEF\xBB\xBF" "var sum = 5;\r\nfunction total(list) {\r\n  var sum = 0;\r\n  for (var item : list) {\r\n"
    "    sum = sum + item;\r\n  }\r\n  return sum;\r\n}\r\nprintln(sum);\r\n";

TEST(FindEndToEnd, FindInFilesAndReferencesReadTheUnsavedText) {
  TempFolder folder(L"vt_e2e_find_unsaved");
  const std::wstring main = folder.Path(L"main.vantra");
  StudioProcess studio;
  ASSERT_TRUE(StartWithOneFile(studio, folder.Path(L"find.vtproj"), main, kMain));
  const HWND frame = studio.Frame();
  const HWND editor = EditorWindow(frame);
  SetForegroundWindow(frame);
  ASSERT_TRUE(WaitFor([&] { return HasFocus(editor); }, 5000));

  // A line typed before "return sum;", at its start: line 7 of the unsaved text, with a word that
  // is nowhere on disk.
  PressChord(VK_CONTROL, VK_HOME);
  Press(VK_DOWN, 6);
  TypeText(L"sum = sum * 2; // quokka\n");
  ASSERT_EQ(std::string(kMain), ReadBytes(main)) << "the typed line is not saved";

  PressCtrlShift('F');
  HWND dialog = WaitForDialog(L"Find in Files");
  ASSERT_NE(nullptr, dialog);
  SetDlgItemTextW(dialog, IDC_FIND_TEXT, L"quokka");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  std::vector<std::wstring> rows;
  EXPECT_TRUE(WaitFor([&] { return MainLines(rows = FrontRows(frame)) == std::multiset<int>{7}; }, 15000))
      << Joined(rows);
  bool typedLineShown = false;
  for (const std::wstring& row : rows) typedLineShown |= row.find(L"(7): sum = sum * 2; // quokka") != std::wstring::npos;
  EXPECT_TRUE(typedLineShown) << Joined(rows);

  // Back in the editor, the caret on the typed "sum": its uses are the function's, the typed one
  // among them, and none of the global's.
  SetForegroundWindow(frame);
  RECT rect;
  GetWindowRect(editor, &rect);
  LeftClickAt(POINT{rect.left + 60, rect.top + 8});
  ASSERT_TRUE(WaitFor([&] { return HasFocus(editor); }, 5000));
  PressChord(VK_CONTROL, VK_HOME);
  Press(VK_DOWN, 6);
  PressChord(VK_SHIFT, VK_F12);
  const std::multiset<int> uses = {3, 5, 5, 7, 7, 8};
  EXPECT_TRUE(WaitFor([&] { return MainLines(rows = FrontRows(frame)) == uses; }, 15000)) << Joined(rows);
  EXPECT_EQ(std::string(kMain), ReadBytes(main));

  ExitAnsweringNo(studio, L"Save Changes?", 5000);
}

}  // namespace
