#pragma once
#include <windows.h>
#include <string>

// Answers the "pause" of a batch file that runs in its own console window: presses Return in
// every console window whose title is `title` (the batch file sets it). Console windows are
// Wine's "WineConsoleClass" (Windows' own are "ConsoleWindowClass"). The number of windows keyed.
inline int AnswerConsolePause(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    int keyed;
  } search = {&title, 0};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        Search* s = reinterpret_cast<Search*>(param);
        wchar_t name[64] = {}, text[512] = {};
        GetClassNameW(window, name, 64);
        GetWindowTextW(window, text, 512);
        if ((lstrcmpW(name, L"WineConsoleClass") == 0 || lstrcmpW(name, L"ConsoleWindowClass") == 0) &&
            *s->title == text) {
          PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0x001C0001);
          PostMessageW(window, WM_CHAR, L'\r', 0x001C0001);
          PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC01C0001);
          ++s->keyed;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.keyed;
}
