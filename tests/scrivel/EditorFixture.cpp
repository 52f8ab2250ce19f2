/*
 * Shared fixture for the editor tests. Once per suite it registers the editor class and a host
 * window class; each test then creates a hidden host and an editor child filling its client area.
 * The host's window procedure finds the running test through the static current, logs
 * notifications into received and calls the optional onColour, onChar, onMenu, onMenuClosed and
 * onHostCommand hooks. Input is sent straight to the editor window with SendMessageW, and
 * WhenDialogAppears gives tests a thread that acts on a modal dialog while the main thread waits
 * in it.
 */
#include "EditorFixture.h"

#include <thread>

// The static window procedure gets no test pointer, so it reads this; null between tests, when
// messages fall through to DefWindowProcW.
EditorTest* EditorTest::current = nullptr;

namespace {

const wchar_t kHostClass[] = L"ScrivelTestHostCls";

// Sent key messages carry no modifier state, so Control and Shift are set in this thread's
// keyboard state table, where key-state queries read them; 0x80 marks a key as down, and Alt is
// always cleared.
void SetModifiers(bool control, bool shift) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = control ? 0x80 : 0;
  state[VK_LCONTROL] = control ? 0x80 : 0;
  state[VK_SHIFT] = shift ? 0x80 : 0;
  state[VK_LSHIFT] = shift ? 0x80 : 0;
  state[VK_MENU] = 0;
  SetKeyboardState(state);
}

}  // namespace

void EditorTest::SetUpTestSuite() {
  ASSERT_EQ(ScrivelRegisterClass(), S_OK);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kHostClass;
  RegisterClassExW(&windowClass);
}

void EditorTest::TearDownTestSuite() {
  UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
  EXPECT_EQ(ScrivelUnregisterClass(), S_OK);
}

void EditorTest::SetUp() {
  // Set before the windows exist so notifications sent during creation already reach this test.
  current = this;
  // The parent stays hidden: under Xvfb without a window manager Wine takes seconds to show a
  // top-level window, and keys, mouse messages and WM_PRINTCLIENT need no visible window.
  host = CreateWindowExW(0, kHostClass, L"Scrivel test", WS_OVERLAPPEDWINDOW, 10, 10, 640, 480, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  RECT client;
  GetClientRect(host, &client);
  ASSERT_EQ(ScrivelCreateEditor(host, &client, 4, false, false, &editor), S_OK);
  IOleWindow* oleWindow = nullptr;
  ASSERT_EQ(editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)), S_OK);
  ASSERT_EQ(oleWindow->GetWindow(&editorWindow), S_OK);
  oleWindow->Release();
  // Focus also gives the editor the system caret that PointAt reads.
  SetFocus(editorWindow);
  SetModifiers(false, false);
  // Drops whatever creation logged.
  received.clear();
}

void EditorTest::TearDown() {
  // Reset so a test that stopped mid-key does not leave Control or Shift down.
  SetModifiers(false, false);
  // The editor is released before its host window is destroyed.
  if (editor) editor->Release();
  editor = nullptr;
  if (host) DestroyWindow(host);
  host = nullptr;
  current = nullptr;
}

LRESULT CALLBACK EditorTest::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EditorTest* test = current;
  if (test && message == WM_NOTIFY) {
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    // The fields are code, line, column, character and changed; each case fills those its
    // notification carries.
    RECEIVED r = {header->code, 0, 0, 0, false};
    switch (header->code) {
      case EDITOR_NOTIFY_CARET: {
        auto* n = reinterpret_cast<EDITOR_CARET_NOTIFY*>(header);
        r.line = n->line;
        r.column = n->column;
        break;
      }
      case EDITOR_NOTIFY_COLOUR:
        if (test->onColour) test->onColour(reinterpret_cast<EDITOR_COLOUR_REQUEST*>(header));
        break;
      case EDITOR_NOTIFY_CHAR: {
        auto* n = reinterpret_cast<EDITOR_CHAR_NOTIFY*>(header);
        r.line = n->line;
        r.column = n->column;
        r.character = n->character;
        if (test->onChar) test->onChar(n);
        break;
      }
      case EDITOR_NOTIFY_CONTEXT_MENU:
        if (test->onMenu) test->onMenu(reinterpret_cast<EDITOR_CONTEXT_MENU_NOTIFY*>(header));
        break;
      case EDITOR_NOTIFY_MARGIN_CLICK: {
        auto* n = reinterpret_cast<EDITOR_MARGIN_NOTIFY*>(header);
        r.line = static_cast<int>(n->line);
        // Margin clicks reuse column for the line's markers.
        r.column = static_cast<int>(n->markers);
        break;
      }
      case EDITOR_NOTIFY_CONTEXT_MENU_CLOSED:
        if (test->onMenuClosed) test->onMenuClosed(reinterpret_cast<EDITOR_MENU_CLOSED_NOTIFY*>(header));
        break;
      default:
        break;
    }
    // Colour requests are passed on but not logged, so Take never returns them.
    if (header->code != EDITOR_NOTIFY_COLOUR) test->received.push_back(r);
    return 0;
  }
  if (test && message == WM_COMMAND) {
    if (HIWORD(wParam) == EDITOR_COMMAND_CHANGED && test->editor) {
      // Reading the change through OnCommand consumes it: a second call for the same change
      // returns false.
      RECEIVED r = {EDITOR_COMMAND_CHANGED, 0, 0, 0, test->editor->OnCommand(0, wParam, lParam)};
      test->received.push_back(r);
      return 0;
    }
    // Any other command, such as an owner's menu item, goes to onHostCommand with its id.
    if (test->onHostCommand) test->onHostCommand(LOWORD(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EditorTest::Key(UINT key, bool control, bool shift) {
  SetModifiers(control, shift);
  SendMessageW(editorWindow, WM_KEYDOWN, key, 1);
  // 0xC0000001 sets the previous-state and transition bits a real key release carries, with a
  // repeat count of 1.
  SendMessageW(editorWindow, WM_KEYUP, key, 0xC0000001);
  SetModifiers(false, false);
}

void EditorTest::Char(wchar_t character, bool control, bool shift) {
  SetModifiers(control, shift);
  SendMessageW(editorWindow, WM_CHAR, character, 1);
  SetModifiers(false, false);
}

void EditorTest::Type(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c == L'\n') {
      // Enter is sent as a Return key-down followed by a '\r' character; no key-up follows.
      SendMessageW(editorWindow, WM_KEYDOWN, VK_RETURN, 1);
      Char(L'\r');
    } else {
      Char(c);
    }
  }
}

void EditorTest::Mouse(UINT message, int x, int y, WPARAM flags) {
  SendMessageW(editorWindow, message, flags, MAKELPARAM(x, y));
}

std::wstring EditorTest::Text() {
  IEditorDocument* document = editor->GetDocument();
  std::wstring text(static_cast<size_t>(document->GetLength()), L'\0');
  INT64 copied = 0;
  EXPECT_EQ(document->GetText(0, text.data(), document->GetLength(), &copied), S_OK);
  return text;
}

void EditorTest::SetText(const std::wstring& text) {
  ASSERT_EQ(editor->SetText(text.data(), static_cast<INT64>(text.size())), S_OK);
  // Notifications from loading the text are dropped.
  received.clear();
}

INT64 EditorTest::Caret() {
  INT64 anchor = 0;
  INT64 caret = 0;
  editor->GetSelection(&anchor, &caret);
  return caret;
}

INT64 EditorTest::Anchor() {
  INT64 anchor = 0;
  INT64 caret = 0;
  editor->GetSelection(&anchor, &caret);
  return anchor;
}

int EditorTest::CharWidth() {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0));
  HDC dc = GetDC(editorWindow);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, L"MMMMMMMMMM", 10, &size);
  SelectObject(dc, old);
  ReleaseDC(editorWindow, dc);
  // Average over ten M's, rounded: a width of 83 gives (83 + 5) / 10 = 8.
  return (size.cx + 5) / 10;
}

int EditorTest::LineHeight() {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0));
  HDC dc = GetDC(editorWindow);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(editorWindow, dc);
  return metrics.tmHeight;
}

POINT EditorTest::PointAt(INT64 position) {
  SetFocus(editorWindow);
  // Moves the selection, so the caller's previous selection is lost.
  editor->SetSelection(position, position);
  POINT point = {};
  GetCaretPos(&point);
  // One pixel right and half a line down lands inside the character cell after the caret.
  point.x += 1;
  point.y += LineHeight() / 2;
  return point;
}

std::vector<RECEIVED> EditorTest::Take(UINT code) {
  std::vector<RECEIVED> matching;
  for (const RECEIVED& r : received)
    if (r.code == code) matching.push_back(r);
  return matching;
}

namespace {

struct FIND_DIALOG {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK FindDialogOnThread(HWND window, LPARAM lParam) {
  FIND_DIALOG* search = reinterpret_cast<FIND_DIALOG*>(lParam);
  wchar_t className[32] = {};
  wchar_t title[128] = {};
  GetClassNameW(window, className, 32);
  GetWindowTextW(window, title, 128);
  // "#32770" is the system dialog class; returning FALSE stops the enumeration at the first
  // visible match with the exact title.
  if (wcscmp(className, L"#32770") == 0 && wcscmp(title, search->title) == 0 && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::thread WhenDialogAppears(DWORD thread, const wchar_t* title, std::function<void(HWND)> action) {
  // Copied so the thread does not depend on the caller's pointer.
  std::wstring wanted = title;
  return std::thread([thread, wanted, action]() {
    // Polls every 25 ms for up to 200 tries, five seconds; if the dialog never shows, the thread
    // ends without acting.
    for (int attempt = 0; attempt < 200; ++attempt) {
      FIND_DIALOG search = {wanted.c_str(), nullptr};
      EnumThreadWindows(thread, FindDialogOnThread, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        // The action runs 50 ms after the dialog is first seen.
        Sleep(50);
        action(search.found);
        return;
      }
      Sleep(25);
    }
  });
}
