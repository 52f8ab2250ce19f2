#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "FileBytes.h"
#include "RegistryBackup.h"
#include "StudioProcess.h"
#include "TempFolder.h"
#include "resource.h"

namespace {

const wchar_t kSettings[] = L"Software\\Korrel\\VantraStudio";
const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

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
  RECT frame, expected = DefaultFrameRect();  // no saved placement
  GetWindowRect(studio.Frame(), &frame);
  EXPECT_EQ(expected.right - expected.left, frame.right - frame.left);
  EXPECT_EQ(expected.bottom - expected.top, frame.bottom - frame.top);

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
            FileBytes(path));
  EXPECT_EQ(1, TreeCount(studio.Tree()));

  // Close Project empties the tree and restores the caption.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"Vantra Studio (x64)"; }));
  EXPECT_EQ(0, TreeCount(studio.Tree()));

  // Open it again (now with two files) through the Open dialog.
  WriteFileBytes(path, "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}, {\"path\": \".\\\\b.vantra\"}]}");
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  ASSERT_TRUE(AnswerFileDialog(L"Open Project File", path));
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"demo - Vantra Studio (x64)"; }));
  ASSERT_EQ(3, TreeCount(studio.Tree()));

  // Set Default on b (row 2), then Remove a (row 1), through the tree's context menu.
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(ChooseFromContextMenu(studio.Tree(), 2, 'D'));
  ASSERT_TRUE(WaitFor([&] { return FileBytes(path).find("\"default\": true") != std::string::npos; }));
  std::string saved = FileBytes(path);
  EXPECT_LT(saved.find("b.vantra"), saved.find("\"default\""));
  ASSERT_TRUE(ChooseFromContextMenu(studio.Tree(), 1, 'R'));
  ASSERT_TRUE(WaitFor([&] { return TreeCount(studio.Tree()) == 2; }));
  EXPECT_EQ(std::string::npos, FileBytes(path).find("a.vantra"));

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

// ---- Editing in tabs ----

void SendKeys(std::initializer_list<INPUT> keys) {
  std::vector<INPUT> inputs(keys);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Sleep(30);
}

INPUT Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

void CtrlKey(WORD vk) { SendKeys({Key(VK_CONTROL, false), Key(vk, false), Key(vk, true), Key(VK_CONTROL, true)}); }

void ClickAt(POINT screen, int clicks) {
  SetCursorPos(screen.x, screen.y);
  Sleep(100);
  for (int i = 0; i < clicks; ++i) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    Sleep(40);
  }
  Sleep(300);
}


// The editor's whole text, through Select All and Copy.
std::wstring EditorTextByClipboard(HWND frame) {
  SetForegroundWindow(frame);
  ClickAt([&] {
    RECT r;
    GetWindowRect(EditorWindow(frame), &r);
    return POINT{r.left + 200, r.bottom - 60};
  }(), 1);
  CtrlKey('A');
  CtrlKey('C');
  Sleep(300);
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data) {
    const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data));
    if (chars) text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// How many pixels of the window's screen image have exactly that colour.
int CountColour(HWND window, COLORREF colour) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  UINT32* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const UINT32 wanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  int count = 0;
  for (int i = 0; i < width * height; ++i) count += (bits[i] & 0xFFFFFF) == wanted;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return count;
}

// A console project written by the test, opened through File > Open Project.
bool OpenProjectFile(StudioProcess& studio, const std::wstring& path) {
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_OPEN_PROJECT, 0);
  return AnswerFileDialog(L"Open Project File", path) &&
         WaitFor([&] { return ProjectWindow(studio.Frame()) != nullptr; });
}


// Opens the tree's n-th file with the keyboard: select it, then Return.
void OpenFileFromTree(StudioProcess& studio, int fileIndex) {
  // The file dialog is gone before the project has filled its tree: wait for the file's item.
  HWND tree = studio.Tree();
  HTREEITEM item = nullptr;
  WaitFor([&] {
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    item = root ? reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)))
                : nullptr;
    for (int i = 0; i < fileIndex && item; ++i)
      item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    return item != nullptr;
  }, 5000);
  ClickAt(TreeRow(tree, 0), 1);
  // Enter goes to the window with the keyboard focus: on a loaded machine the click may not have
  // given it to the tree yet, and the key would land elsewhere and open nothing.
  WaitFor([&] { return HasFocus(tree); }, 5000);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  PressKey(VK_RETURN);
  Sleep(300);
}

// Starts the program, opens the project and its first file, and brings the frame to the front
// with the editor ready for keys.
bool StartWithFirstFileOpen(StudioProcess& studio, const std::wstring& project) {
  if (!studio.Start()) return false;
  SetForegroundWindow(studio.Frame());
  if (!OpenProjectFile(studio, project)) return false;
  OpenFileFromTree(studio, 0);
  if (!WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; })) return false;
  SetForegroundWindow(studio.Frame());
  return true;
}

TEST_F(StudioEndToEnd, TypeSaveAndCloseWithTheSaveQuestion) {
  std::wstring project = folder.Path(L"edit.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": []}");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(OpenProjectFile(studio, project));

  // New File adds the file, opens it in a tab and gives the editor the focus.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_NEW_FILE, 0);
  std::wstring script = folder.Path(L"main.vantra");
  ASSERT_TRUE(AnswerFileDialog(L"Add New File To Project", script));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }));
  SetForegroundWindow(studio.Frame());
  Sleep(300);
  // Typed keys go where the focus is: under load the editor may not have it back yet from the
  // closed file dialog.
  WaitFor([&] { return HasFocus(EditorWindow(studio.Frame())); }, 5000);
  // The lines are typed without indentation: the editor indents them as they are typed.
  TypeText(L"function main()\n{\nprint(len(\"abc\"));\n}");
  CtrlKey('S');
  ASSERT_TRUE(WaitFor([&] { return FileBytes(script).size() > 3; }, 5000));
  std::string saved = FileBytes(script);
  EXPECT_EQ("\xEF\xBB\xBF", saved.substr(0, 3));
  EXPECT_EQ("function main()\n{\n\tprint(len(\"abc\"));\n}", WithoutCr(saved.substr(3)));

  // Cancel keeps the project open, No closes it without saving.
  TypeText(L"\n// more");
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  HWND question = WaitForDialog(L"Save Changes?");
  ASSERT_NE(nullptr, question);
  PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(question); }));
  Sleep(300);
  EXPECT_EQ(L"edit - Vantra Studio (x64)", studio.Caption());
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  question = WaitForDialog(L"Save Changes?");
  ASSERT_NE(nullptr, question);
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"Vantra Studio (x64)"; }));
  EXPECT_EQ(saved, FileBytes(script));

  // Yes saves on the way out of the program.
  ASSERT_TRUE(OpenProjectFile(studio, project));
  OpenFileFromTree(studio, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(EditorWindow(studio.Frame())) != FALSE; }));
  SetForegroundWindow(studio.Frame());
  CtrlKey(VK_END);
  TypeText(L"\nmain();");
  PostMessageW(studio.Frame(), WM_CLOSE, 0, 0);
  question = WaitForDialog(L"Save Changes?");
  ASSERT_NE(nullptr, question);
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
  EXPECT_EQ("function main()\n{\n\tprint(len(\"abc\"));\n}\nmain();", WithoutCr(FileBytes(script).substr(3)));
}

TEST_F(StudioEndToEnd, TwentyTabsOverflowAndTheListBringsAHiddenOneBack) {
  ThemeValue restore;
  ThemeValue::Set(1);
  std::string list;
  for (int i = 1; i <= 20; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"file%02d.vantra", i);
    char text[64];
    snprintf(text, sizeof(text), "\xEF\xBB\xBFwhile (true) print(%d); // file %02d", i, i);
    WriteFileBytes(folder.Path(name), text);
    char entry[64];
    snprintf(entry, sizeof(entry), "%s{\"path\": \".\\\\file%02d.vantra\"}", i > 1 ? "," : "", i);
    list += entry;
  }
  std::wstring project = folder.Path(L"many.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [" + list + "]}");
  StudioProcess studio;
  ASSERT_TRUE(studio.Start());
  SetForegroundWindow(studio.Frame());
  ASSERT_TRUE(OpenProjectFile(studio, project));
  for (int i = 0; i < 20; ++i) OpenFileFromTree(studio, i);
  EXPECT_EQ(L"while (true) print(20); // file 20", EditorTextByClipboard(studio.Frame()));

  // The list button sits left of the close button at the strip's right end.
  HWND window = ProjectWindow(studio.Frame());
  RECT client;
  GetClientRect(window, &client);
  POINT list96 = {client.right - 29, 14};
  ClientToScreen(window, &list96);
  ClickAt(list96, 1);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 5000));
  Sleep(200);
  PressKey(VK_DOWN);  // the first name in sorted order: file01, opened first and pushed out of sight
  Sleep(100);
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(menu); }, 5000));
  Sleep(300);
  EXPECT_EQ(L"while (true) print(1); // file 01", EditorTextByClipboard(studio.Frame()));

  // The open editor takes the dark colours when the system theme changes: keywords go from blue
  // to the dark theme's light blue.
  HWND editor = EditorWindow(studio.Frame());
  const COLORREF lightKeyword = RGB(0, 0, 255), darkKeyword = RGB(0, 162, 232);
  EXPECT_GT(CountColour(editor, lightKeyword), 10);
  EXPECT_EQ(0, CountColour(editor, darkKeyword));
  ThemeValue::Set(0);
  SendMessageTimeoutW(studio.Frame(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_BLOCK, 5000, nullptr);
  Sleep(500);
  EXPECT_GT(CountColour(editor, darkKeyword), 10);
  EXPECT_EQ(0, CountColour(editor, lightKeyword));

  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

// The width of the program's context menu opened from the keyboard at the caret.
int ContextMenuWidth(StudioProcess& studio) {
  SendKeys({Key(VK_SHIFT, false), Key(VK_F10, false), Key(VK_F10, true), Key(VK_SHIFT, true)});
  HWND menu = nullptr;
  DWORD studioId = GetWindowThreadProcessId(studio.Frame(), nullptr);
  WaitFor([&] {
    for (HWND w = FindWindowW(L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr))
      if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == studioId) menu = w;
    return menu != nullptr;
  }, 5000);
  if (!menu) return -1;
  Sleep(300);
  RECT r;
  GetWindowRect(menu, &r);
  PressKey(VK_ESCAPE);
  WaitFor([&] { return !IsWindowVisible(menu); }, 5000);
  Sleep(200);
  return r.right - r.left;
}

TEST_F(StudioEndToEnd, TheEditorsContextMenuOffersToFindTheWordAtTheCaret) {
  WriteFileBytes(folder.Path(L"find.vantra"), "\xEF\xBB\xBFprint(name);\r\n\r\n");
  std::wstring project = folder.Path(L"find.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\find.vantra\"}]}");
  StudioProcess studio;
  ASSERT_TRUE(StartWithFirstFileOpen(studio, project));
  CtrlKey(VK_HOME);
  for (int i = 0; i < 8; ++i) PressKey(VK_RIGHT);  // into "name"
  Sleep(200);
  // Wine does not let another process read a menu's items, so the item shows in the menu's
  // shape: "Find name..." stands in a column of its own before the editor's items. The text, ID
  // and column break are checked in the project tests.
  const int onWord = ContextMenuWidth(studio);
  CtrlKey(VK_END);  // the empty last line: no word, the editor's menu alone
  Sleep(200);
  const int onBlank = ContextMenuWidth(studio);
  ASSERT_GT(onBlank, 0);
  EXPECT_GT(onWord, onBlank + 20);
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(studio.WaitForExit(10000, &exitCode));
}

}  // namespace

namespace {

// The Problems tab's list, the first list of the pane under the editor.
HWND ProblemsList(HWND frame) {
  HWND pane = FindWindowExW(ProjectWindow(frame), nullptr, L"BottomPaneCls", nullptr);
  return pane ? FindWindowExW(pane, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
}

int RowCount(HWND list) { return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0; }

}  // namespace

TEST_F(StudioEndToEnd, AnErrorTypedShowsInProblemsAndGoesWhenFixed) {
  std::wstring project = folder.Path(L"check.vtproj");
  WriteFileBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\"}]}");
  WriteFileBytes(folder.Path(L"main.vantra"), "function main()\r\n{\r\n}\r\n");
  StudioProcess studio;
  ASSERT_TRUE(StartWithFirstFileOpen(studio, project));
  ASSERT_TRUE(WaitFor([&] { return HasFocus(EditorWindow(studio.Frame())); }, 5000));

  // A call left open inside the function body.
  CtrlKey(VK_HOME);
  PressKey(VK_DOWN);
  PressKey(VK_END);
  TypeText(L"\nprint(1");
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] { return RowCount(list = ProblemsList(studio.Frame())) > 0; }, 30000));
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(L"main.vantra", RemoteCellText(list, 0, 0));
  // The error belongs to the line left open, not to the brace after it.
  EXPECT_EQ(L"3", RemoteCellText(list, 0, 1));
  EXPECT_FALSE(RemoteCellText(list, 0, 2).empty());

  // Typing the rest of the call empties the list at the next check.
  ASSERT_TRUE(HasFocus(EditorWindow(studio.Frame())));
  TypeText(L");");
  EXPECT_TRUE(WaitFor([&] { return RowCount(ProblemsList(studio.Frame())) == 0; }, 30000));
  // The pane stays open, now empty, until the user closes it.
  EXPECT_TRUE(IsWindowVisible(ProblemsList(studio.Frame())));

  PostMessageW(studio.Frame(), WM_COMMAND, IDM_CLOSE_PROJECT, 0);
  HWND question = WaitForDialog(L"Save Changes?");
  ASSERT_NE(nullptr, question);
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  ASSERT_TRUE(WaitFor([&] { return studio.Caption() == L"Vantra Studio (x64)"; }));
}
