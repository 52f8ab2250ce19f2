/*
 * Drives a separately started studio program from end-to-end tests through real input.
 * StudioProcess launches the executable that sits beside the test binary, keeps its process
 * handles, and finds its visible main window by process id and window class. The free helpers then
 * act on that window through SendInput keys and clicks, window messages and, for list views,
 * memory in the program's process. Most of them wait on polled conditions through WaitFor rather
 * than on fixed delays. StartWithOneFile chains the pieces: it writes the files, calls Start, then
 * calls OpenFirstListedFile.
 */
#include "StudioProcess.h"
#include <commctrl.h>
#include "resource.h"

namespace {
// Carries the process id into EnumWindows through its LPARAM and the found window out of it; frame
// stays null until a match.
struct FindFrame {
  DWORD processId;
  HWND frame;
};

// Returning FALSE stops the enumeration at the first match and TRUE moves on. A window counts only
// when it belongs to the process, has the frame's class and is visible, so the frame is found only
// once it has shown.
BOOL CALLBACK MatchFrame(HWND window, LPARAM param) {
  FindFrame* find = reinterpret_cast<FindFrame*>(param);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t name[64];
  if (processId == find->processId && GetClassNameW(window, name, 64) && wcscmp(name, L"VantraStudioCls") == 0 &&
      IsWindowVisible(window)) {
    find->frame = window;
    return FALSE;
  }
  return TRUE;
}

// One mouse event with no movement, so it acts wherever the cursor already is; each caller moves
// the cursor with SetCursorPos first.
void SendMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}
}  // namespace

// A process still running, where a zero-time wait gives WAIT_TIMEOUT, is ended with exit code 1.
// Both handles are closed either way; a null hProcess means Start never created a process.
StudioProcess::~StudioProcess() {
  if (m_process.hProcess) {
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_process.hProcess, 1);
    CloseHandle(m_process.hProcess);
    CloseHandle(m_process.hThread);
  }
}

bool StudioProcess::Start(const std::wstring& arguments) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash) return false;
  wcscpy(slash + 1, L"VantraStudio.exe");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // The quoted path comes first as the program's argv[0]. CreateProcessW may write into the
  // command-line buffer, so it gets the string's own writable storage.
  std::wstring commandLine = L"\"" + std::wstring(path) + L"\" " + arguments;
  if (!CreateProcessW(path, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
    return false;
  FindFrame find{m_process.dwProcessId, nullptr};
  WaitFor([&] {
    EnumWindows(MatchFrame, reinterpret_cast<LPARAM>(&find));
    return find.frame != nullptr;
  });
  // On a time-out m_frame stays null and Start returns false while the process runs on; the
  // destructor ends it.
  m_frame = find.frame;
  return m_frame != nullptr;
}

// On a time-out or a failed wait, exitCode is left untouched.
bool StudioProcess::WaitForExit(DWORD milliseconds, DWORD* exitCode) {
  if (WaitForSingleObject(m_process.hProcess, milliseconds) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(m_process.hProcess, exitCode);
  return true;
}

std::wstring StudioProcess::Caption() const {
  wchar_t text[260] = {};
  GetWindowTextW(m_frame, text, 260);
  return text;
}

// The condition is always checked at least once, even for 0 ms. Unsigned subtraction keeps the
// elapsed time right when GetTickCount wraps, and a time-out is noticed at most one 50 ms sleep
// late.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(50);
  }
  return true;
}

HWND WaitForDialog(const wchar_t* title, DWORD milliseconds) {
  HWND dialog = nullptr;
  // The handle is assigned inside the condition so it outlives the wait; on a time-out it can
  // still hold a dialog that was found but never became visible.
  WaitFor([&] { return (dialog = FindWindowW(L"#32770", title)) != nullptr && IsWindowVisible(dialog); }, milliseconds);
  if (dialog) Sleep(200);  // let it finish initialising its controls
  return dialog;
}

// OK is posted rather than sent, so the test thread does not wait on the dialog. Success means the
// dialog window was destroyed within the default wait.
bool AnswerFileDialog(const wchar_t* title, const std::wstring& path) {
  HWND dialog = WaitForDialog(title);
  if (!dialog) return false;
  SetDlgItemTextW(dialog, 0x47C, path.c_str());
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return WaitFor([&] { return !IsWindow(dialog); });
}

// The pauses let the cursor move be handled before the button goes down, and keep down and up
// apart.
void RightClickAt(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  Sleep(100);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  Sleep(50);
  SendMouse(MOUSEEVENTF_RIGHTUP);
}

// Both events go in one SendInput call, so no other input lands between press and release.
void PressKey(WORD virtualKey) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = virtualKey;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// The sent order is modifier down, key down, key up, modifier up.
void PressChord(WORD modifier, WORD virtualKey) {
  INPUT keys[4] = {};
  for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[3].ki.wVk = modifier;
  keys[1].ki.wVk = keys[2].ki.wVk = virtualKey;
  keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof(INPUT));
}

// The order is Ctrl down, Shift down, key down, then the same keys up in reverse; the first three
// carry no flag.
void PressCtrlShift(WORD virtualKey) {
  INPUT keys[6] = {};
  const WORD order[6] = {VK_CONTROL, VK_SHIFT, virtualKey, virtualKey, VK_SHIFT, VK_CONTROL};
  for (int i = 0; i < 6; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = order[i];
    keys[i].ki.dwFlags = i < 3 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(6, keys, sizeof(INPUT));
}

// `index` counts siblings from the first child of the root; an index past the end leaves item
// null.
void OpenTreeFile(StudioProcess& studio, int index) {
  HWND tree = studio.Tree();
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
  for (int i = 0; i < index && item; ++i)
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  RECT rect;
  GetWindowRect(tree, &rect);
  SetForegroundWindow(studio.Frame());
  // The click, 40 px from the left and 10 px above the tree's bottom edge, gives the tree the
  // focus. The 300 ms pause lets it be handled before the selection is set by message.
  SetCursorPos(rect.left + 40, rect.bottom - 10);  // below the items: the click selects nothing else
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(300);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  PressKey(VK_RETURN);
}

void PressCtrlF5() { PressChord(VK_CONTROL, VK_F5); }

// For a 1920x1040 work area at 0,0 this gives 1280x693 at 320,173. For 800x600 it gives 600x460 at
// 100,70. The full screen stands in when SPI_GETWORKAREA fails.
RECT DefaultFrameRect() {
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  LONG areaWidth = work.right - work.left, areaHeight = work.bottom - work.top;
  LONG width = areaWidth * 2 / 3, height = areaHeight * 2 / 3;
  if (width < 600) width = areaWidth < 600 ? areaWidth : 600;
  if (height < 460) height = areaHeight < 460 ? areaHeight : 460;
  LONG left = work.left + (areaWidth - width) / 2, top = work.top + (areaHeight - height) / 2;
  return RECT{left, top, left + width, top + height};
}

// Types text through the keyboard queue; a line feed is the Return key.
void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c == L'\n') {
      PressKey(VK_RETURN);
    } else {
      // With KEYEVENTF_UNICODE the character travels in wScan with no virtual key, so characters
      // without a key on the layout arrive too. The 15 ms per character and 200 ms at the end give
      // the program time to take them.
      INPUT input[2] = {};
      input[0].type = input[1].type = INPUT_KEYBOARD;
      input[0].ki.wScan = input[1].ki.wScan = c;
      input[0].ki.dwFlags = KEYEVENTF_UNICODE;
      input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
      SendInput(2, input, sizeof(INPUT));
    }
    Sleep(15);
  }
  Sleep(200);
}

// A cell of a list in the program's process: the list writes the text into memory of its own
// process, so the buffer is made there and read back.
std::wstring RemoteCellText(HWND list, int row, int column) {
  DWORD processId = 0;
  GetWindowThreadProcessId(list, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return std::wstring();
  const int capacity = 260;
  char* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + capacity * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  std::wstring text;
  if (remote) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
    item.cchTextMax = capacity;
    wchar_t buffer[capacity] = {};
    if (WriteProcessMemory(process, remote, &item, sizeof(item), nullptr) &&
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote)) >= 0 &&
        ReadProcessMemory(process, item.pszText, buffer, sizeof(buffer) - sizeof(wchar_t), nullptr))
      text = buffer;
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

// Only direct children are searched, and the first window of the class is taken.
HWND ProjectWindow(HWND frame) { return FindWindowExW(frame, nullptr, L"VantraProjectCls", nullptr); }
HWND EditorWindow(HWND frame) { return FindWindowExW(ProjectWindow(frame), nullptr, L"ScrivelEditCls", nullptr); }

bool HasFocus(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  // GetGUIThreadInfo takes the window's own thread id, so this works for a window of another
  // process.
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The file is read in 4096-byte chunks until ReadFile reports zero bytes.
std::string ReadBytes(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[4096];
  DWORD read = 0;
  while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) text.append(buffer, read);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return text;
}

void LeftClickAt(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  Sleep(100);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(300);
}

bool OpenFirstListedFile(StudioProcess& studio) {
  const HWND frame = studio.Frame();
  if (!WaitFor([&] { return ProjectWindow(frame) != nullptr; })) return false;
  // The tree is filled after the project window shows; the file opens once its item is there.
  const HWND tree = studio.Tree();
  if (!WaitFor([&] {
        const LPARAM root = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        return root && SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, root) != 0;
      }))
    return false;
  // The editor handle is looked up once, before opening. Its becoming enabled is what counts as a
  // file having opened.
  const HWND editor = EditorWindow(frame);
  // The first Return in the tree now and then opens nothing (2 runs in 4): one more try.
  for (int attempt = 0; attempt < 2; ++attempt) {
    OpenTreeFile(studio, 0);
    if (WaitFor([&] { return IsWindowEnabled(editor) != FALSE; }, 5000)) return true;
  }
  return false;
}

void ExitAnsweringNo(StudioProcess& studio, const wchar_t* question, DWORD wait) {
  // Exit is posted so the test is not blocked by the question box. If no box shows within `wait`,
  // the helper just waits up to 10 s for the process to end; the exit code is not checked.
  PostMessageW(studio.Frame(), WM_COMMAND, IDM_EXIT, 0);
  HWND box = WaitForDialog(question, wait);
  if (box) PostMessageW(box, WM_COMMAND, IDNO, 0);
  DWORD exitCode = 1;
  studio.WaitForExit(10000, &exitCode);
}

bool StartWithOneFile(StudioProcess& studio, const std::wstring& project, const std::wstring& script, const std::string& text) {
  WriteBytes(script, text);
  const std::wstring name = script.substr(script.find_last_of(L'\\') + 1);
  // The project lists the script by its name relative to the project folder. For C:\t\a.txt the
  // JSON text holds .\\a.txt, which is .\a.txt once parsed.
  WriteBytes(project, "\xEF\xBB\xBF{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\" + std::string(name.begin(), name.end()) + "\"}]}");
  // The project path is quoted so it stays one argument when it holds spaces.
  return studio.Start(L"\"" + project + L"\"") && OpenFirstListedFile(studio);
}
