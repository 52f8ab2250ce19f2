// Shows the editor with a coloured script in the light or the dark theme, for looking at it:
//   wine explorer /desktop=Scrivel,1000x680 build/bin/scrivel_showcase.exe dark   (light without "dark")
// It closes itself after 30 seconds, so that nothing waits for a person.
#include <windows.h>

#include <cwchar>

#include "SampleColouring.h"
#include "Scrivel.h"

namespace {

const wchar_t kFrameClass[] = L"ScrivelShowcaseCls";
// Set by wWinMain only after the frame exists. FrameProc tests it for null because the frame gets
// WM_SIZE while it is being created, before the editor does.
IEditorControl* editor = nullptr;
// Read on every colour notification, so the colouring follows the theme chosen on the command
// line.
bool dark = false;

// Lines end in CR LF. The seventh line ends in a // comment and the eighth starts with two tabs
// before return, which wWinMain's selection relies on.
const wchar_t kSample[] =
    L"// Sums the lengths of the names and prints the total.\r\n"
    L"class Tally {\r\n"
    L"\tvar total = 0;\r\n"
    L"\r\n"
    L"\tfunction add(string name) {\r\n"
    L"\t\tif (name == null) return false;\r\n"
    L"\t\ttotal = total + len(name); // one more\r\n"
    L"\t\treturn true;\r\n"
    L"\t}\r\n"
    L"}\r\n"
    L"\r\n"
    L"var tally = new Tally();\r\n"
    L"for (var i = 0; i < 10; i++) {\r\n"
    L"\ttally.add(\"name \" + i);\r\n"
    L"}\r\n"
    L"while (false) { break; }\r\n"
    L"println(\"Total: \" + tally.total + \", root \" + sqrt(tally.total));\r\n";

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Every WM_NOTIFY returns 0; only colour requests are answered, with the current theme's
    // colours.
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == EDITOR_NOTIFY_COLOUR)
        ColourSampleLine(reinterpret_cast<EDITOR_COLOUR_REQUEST*>(lParam), dark);
      return 0;
    case WM_SIZE:
      if (editor) {
        IOleWindow* base = nullptr;
        if (SUCCEEDED(editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&base)))) {
          HWND child = nullptr;
          base->GetWindow(&child);
          // The editor child fills the new client area, whose width and height WM_SIZE carries in
          // the low and high words of lParam; TRUE repaints it.
          MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
          base->Release();
        }
      }
      return 0;
    case WM_SETFOCUS:
      if (editor) editor->Focus();
      return 0;
    // The only timer is the one wWinMain sets, so its first tick destroys the frame. WM_DESTROY
    // then posts the quit that ends the message loop.
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
  // Any occurrence of the substring dark in the command line turns on the dark theme.
  dark = wcsstr(commandLine, L"dark") != nullptr;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = FrameProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kFrameClass;
  RegisterClassExW(&windowClass);
  if (FAILED(ScrivelRegisterClass())) return 1;
  HWND frame = CreateWindowExW(0, kFrameClass, dark ? L"Scrivel - dark" : L"Scrivel - light", WS_OVERLAPPEDWINDOW,
                               20, 20, 900, 600, nullptr, nullptr, instance, nullptr);
  if (!frame) return 1;
  RECT client;
  GetClientRect(frame, &client);
  // The editor covers the frame's whole client area. The same dark flag picks its theme here and
  // the colours in FrameProc.
  if (FAILED(ScrivelCreateEditor(frame, &client, 4, dark, false, &editor))) return 1;
  editor->SetText(kSample, static_cast<INT64>(wcslen(kSample)));
  // The caret on the comment line, and a word selected on the line below it.
  editor->SetSelection(0, 0);
  editor->GoToLine(0, 6);
  // GoToLine(0, 6) has put the caret on the seventh line, which ends in a comment. LineStart(7) +
  // 2 skips the next line's two tabs, so the six selected characters spell return.
  INT64 start = editor->GetDocument()->LineStart(7) + 2;
  editor->SetSelection(start, start + 6);
  ShowWindow(frame, show);
  UpdateWindow(frame);
  editor->Focus();
  SetTimer(frame, 1, 30000, nullptr);
  MSG message;
  // GetMessageW returns 0 on the quit message and -1 on error, and the > 0 test ends the loop on
  // both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The editor is released after the loop, when destroying the frame has already destroyed its
  // child window.
  editor->Release();
  ScrivelUnregisterClass();
  return 0;
}
