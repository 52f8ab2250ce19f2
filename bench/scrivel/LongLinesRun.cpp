/*
 * Times typing at the end of one very long line of script text with tabs, at 10, 20, 40 and 80 MB,
 * each keystroke followed by a paint into an off-screen bitmap. For each size the line is built
 * from a repeated pattern and loaded with SetText. The caret is sent to the end with End and kKeys
 * characters are typed. The medians of the keystroke alone and of keystroke plus paint are
 * printed, and the 80 MB median is set against the 10 MB one. One memory DC and bitmap, sized to
 * the editor rectangle, serve every size and are released at the end.
 */
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "BenchRuns.h"
#include "BenchSupport.h"

namespace {

const wchar_t kLongHostClass[] = L"ScrivelLongBenchCls";
const int kKeys = 21;

// Paints the whole client area into a memory bitmap, as WM_PAINT would into the window.
double PrintClient(HWND window, HDC dc) {
  double start = Now();
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // GdiFlush makes batched GDI drawing reach the bitmap before the time is taken, so the figure
  // includes the drawing itself.
  GdiFlush();
  return Now() - start;
}

}  // namespace

void RunLongLines() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kLongHostClass;
  RegisterClassExW(&windowClass);
  HWND host = CreateWindowExW(0, kLongHostClass, L"long lines", WS_OVERLAPPEDWINDOW, 0, 0, 1100, 900, nullptr, nullptr,
                              instance, nullptr);
  RECT rect = {0, 0, 1000, 800};
  IEditorControl* editor = nullptr;
  if (!host || FAILED(ScrivelCreateEditor(host, &rect, 4, false, false, &editor))) return;
  HWND editorWindow = nullptr;
  IOleWindow* oleWindow = nullptr;
  editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow));
  // The editor's child window is reached through IOleWindow; both the key messages and
  // WM_PRINTCLIENT are sent to it, not to the host.
  oleWindow->GetWindow(&editorWindow);
  oleWindow->Release();
  HDC screen = GetDC(editorWindow);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 800);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ReleaseDC(editorWindow, screen);

  printf("\nSingle long lines (with tabs), keystroke at the end then a paint, median of %d\n", kKeys);
  static const wchar_t pattern[] = L"value = len(name) + 1; if (x) { print(\"text\"); }\t";
  const INT64 patternLength = static_cast<INT64>(wcslen(pattern));
  double tenMegabytes = 0;
  static const int sizes[] = {10, 20, 40, 80};
  for (int megabytes : sizes) {
    INT64 length = static_cast<INT64>(megabytes) * 1024 * 1024;
    wchar_t* line = static_cast<wchar_t*>(malloc(static_cast<size_t>(length) * sizeof(wchar_t)));
    if (!line) break;
    // i % patternLength restarts the pattern at its first character, so the tab at the pattern's
    // end recurs every patternLength characters and the line has no line break.
    for (INT64 i = 0; i < length; ++i) line[i] = pattern[i % patternLength];
    HRESULT hr = editor->SetText(line, length);
    free(line);
    if (FAILED(hr)) break;
    // End moves the caret to the end of the line, so every typed character is appended there. One
    // untimed paint comes before the timed loop.
    SendMessageW(editorWindow, WM_KEYDOWN, VK_END, 1);
    PrintClient(editorWindow, dc);
    static double keys[kKeys];
    static double typed[kKeys];
    for (int i = 0; i < kKeys; ++i) {
      double start = Now();
      // Letters cycle through i % 26, so the 21 keys type a through u.
      SendMessageW(editorWindow, WM_CHAR, static_cast<wchar_t>(L'a' + i % 26), 1);
      typed[i] = Now() - start;
      PrintClient(editorWindow, dc);
      keys[i] = Now() - start;
    }
    // keys holds keystroke plus paint, measured from the same start as typed, so the two medians
    // differ by the paint.
    double median = Median(keys, kKeys);
    char label[120];
    snprintf(label, sizeof(label), "%d MB line: keystroke alone, median", megabytes);
    printf("%-62s %10.3f ms\n", label, Median(typed, kKeys));
    snprintf(label, sizeof(label), "%d MB line: keystroke + paint, median", megabytes);
    printf("%-62s %10.3f ms\n", label, median);
    // The 10 MB median is kept for the 80 MB ratio. A break on a failed allocation or SetText
    // leaves tenMegabytes or the 80 MB size unreached, and then no ratio is printed.
    if (megabytes == 10) tenMegabytes = median;
    if (megabytes == 80 && tenMegabytes > 0) ReportRatio("80 MB line against the 10 MB line", median / tenMegabytes, 1.5);
  }
  editor->SetText(nullptr, 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  editor->Release();
  DestroyWindow(host);
}
