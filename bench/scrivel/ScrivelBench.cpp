// Prints the editor's figures on a 100 MB text of 2 million lines, in a hidden and in a shown
// window, on single lines of 10 to 80 MB and for 2 million empty lines, each next to its bar.
// Run from the worktree: tools/wine-run.sh "$PWD/build" build/bin/scrivel_bench.exe [part]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "BenchRuns.h"
#include "BenchSupport.h"
#include "SampleColouring.h"
#include "Scrivel.h"

namespace {

const wchar_t kHostClass[] = L"ScrivelBenchHostCls";
// Counts EDITOR_NOTIFY_COLOUR notifications. RunHiddenWindow resets it before its averaged paints
// and divides by the number of paints to print requests per paint.
int colourRequests = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Each colour notification is answered with the light-theme sample colouring and returns 0;
  // every other message goes to DefWindowProcW.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == EDITOR_NOTIFY_COLOUR) {
    ++colourRequests;
    ColourSampleLine(reinterpret_cast<EDITOR_COLOUR_REQUEST*>(lParam), false);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Committed private memory; Wine leaves PrivateUsage at 0, so its pagefile figure stands in.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  // The extended structure is passed through the base pointer type, with its full size in cb and
  // in the size argument, so PrivateUsage is filled as well.
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// Ascending qsort comparator for doubles. It compares rather than subtracts, because a difference
// of two times would be truncated when returned as int.
int CompareTimes(const void* a, const void* b) {
  double x = *static_cast<const double*>(a);
  double y = *static_cast<const double*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Paints the whole client area into a memory bitmap, as WM_PAINT would into the window.
struct CCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // The memory DC is made compatible with the window's DC, which is released at once. The bitmap
  // stays selected until the destructor puts the old object back, which must come before the
  // bitmap and the DC are deleted.
  CCanvas(HWND window, int width, int height) {
    HDC screen = GetDC(window);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    old = SelectObject(dc, bitmap);
    ReleaseDC(window, screen);
  }
  ~CCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  double Paint(HWND window) {
    double start = Now();
    // WM_PRINTCLIENT with PRF_CLIENT asks the window to draw its client area into dc. GdiFlush
    // keeps batched drawing inside the timed span.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    return Now() - start;
  }
};

// Returns the pixel height of the editor's font, as tmHeight, after selecting the font WM_GETFONT
// returns into a window DC. The previous object is restored before the DC is released.
int LineHeightOf(HWND editorWindow) {
  HDC dc = GetDC(editorWindow);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(editorWindow, dc);
  return metrics.tmHeight;
}

}  // namespace

// Builds lines * lineLength wide characters, with *length set to that total before allocating.
// Each line takes one of four script shapes in turn, padded with spaces or cut to lineLength - 1
// characters, and ends in LF. For 2,000,000 lines of 50 that is 100,000,000 characters. The caller
// frees the buffer. On allocation failure nullptr is returned, with *length already set.
wchar_t* BuildLines(INT64 lines, INT64 lineLength, INT64* length) {
  *length = lines * lineLength;
  wchar_t* text = static_cast<wchar_t*>(malloc(static_cast<size_t>(*length) * sizeof(wchar_t)));
  if (!text) return nullptr;
  static const wchar_t* const shapes[] = {
      L"\tvar total = len(items) + count; // running sum",
      L"\tif (total > limit) { print(\"over the limit\"); }",
      L"function compute(value, factor) { return value; }",
      L"\t\tstring name = \"a string with // no comment\";",
  };
  wchar_t* out = text;
  for (INT64 i = 0; i < lines; ++i) {
    const wchar_t* shape = shapes[i % 4];
    INT64 n = static_cast<INT64>(wcslen(shape));
    // Characters past a shape's end become spaces; a shape longer than lineLength - 1 would be cut
    // there.
    for (INT64 c = 0; c < lineLength - 1; ++c) out[c] = c < n ? shape[c] : L' ';
    out[lineLength - 1] = L'\n';
    out += lineLength;
  }
  return text;
}

namespace {

// The figures of the hidden window: loading, painting and typing on the 100 MB text and a 10 MB line.
int RunHiddenWindow() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kHostClass;
  RegisterClassExW(&windowClass);
  HWND host = CreateWindowExW(0, kHostClass, L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 1200, 1200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  RECT rect = {0, 0, 1000, 1000};
  IEditorControl* editor = nullptr;
  // Returns 1 when the host or the editor can't be created; main passes this on as the exit code.
  if (!host || FAILED(ScrivelCreateEditor(host, &rect, 4, false, false, &editor))) return 1;
  HWND editorWindow = nullptr;
  IOleWindow* oleWindow = nullptr;
  editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow));
  oleWindow->GetWindow(&editorWindow);
  oleWindow->Release();
  // A screen of exactly 60 lines (plus the horizontal scroll bar).
  int lineHeight = LineHeightOf(editorWindow);
  RECT client = {0, 0, 1000, 60 * lineHeight};
  AdjustWindowRectEx(&client, WS_CHILD | WS_VSCROLL | WS_HSCROLL, FALSE, 0);
  // The editor is sized to 1000 pixels by 60 line heights, plus the width of a vertical and the
  // height of a horizontal scroll bar, so its client area is meant to hold 60 lines.
  MoveWindow(editorWindow, 0, 0, 1000 + GetSystemMetrics(SM_CXVSCROLL),
             60 * lineHeight + GetSystemMetrics(SM_CYHSCROLL), FALSE);
  RECT inside;
  GetClientRect(editorWindow, &inside);
  // The canvas takes the client size read back after the move, so each Paint covers exactly the
  // visible area.
  CCanvas canvas(editorWindow, inside.right, inside.bottom);
  printf("Scrivel editor, screen %d x %d pixels = %d lines of %d pixels\n\n", static_cast<int>(inside.right),
         static_cast<int>(inside.bottom), static_cast<int>(inside.bottom / lineHeight), lineHeight);

  // 100 MB of ASCII text in 2 million lines of 50 characters.
  const INT64 lines = 2000000;
  INT64 length = 0;
  wchar_t* text = BuildLines(lines, 50, &length);
  if (!text) return 1;
  // Private bytes are read right before and after SetText, while the source buffer is still
  // allocated, so the difference counts only what loading added.
  SIZE_T before = PrivateBytes();
  double start = Now();
  HRESULT hr = editor->SetText(text, length);
  double loaded = Now() - start;
  SIZE_T after = PrivateBytes();
  free(text);
  if (FAILED(hr)) {
    printf("SetText failed: %08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  IEditorDocument* document = editor->GetDocument();
  double utf16 = static_cast<double>(length) * 2;
  // The bar allows 1.25 times the UTF-16 size plus 16 bytes per line. For 100,000,000 characters
  // and 2,000,000 lines that is 250,000,000 + 32,000,000 = 282,000,000 bytes, about 268.9 MB.
  double memoryBar = 1.25 * utf16 + 16.0 * static_cast<double>(lines);
  printf("text: %lld characters, %lld lines\n", static_cast<long long>(document->GetLength()),
         static_cast<long long>(document->GetLineCount()));
  Report("SetText, 100 MB in 2 million lines", loaded, "ms", 1500);
  Report("document memory (text, gaps and line index)", static_cast<double>(document->GetAllocatedBytes()) / 1048576.0,
         "MB", memoryBar / 1048576.0);
  Report("process private bytes added by SetText", static_cast<double>(after - before) / 1048576.0, "MB",
         memoryBar / 1048576.0);

  // The first paint is timed apart from the 20 averaged ones. colourRequests is reset after it, so
  // the per-paint count comes only from the averaged paints.
  double firstPaint = canvas.Paint(editorWindow);
  double total = 0;
  const int paints = 20;
  colourRequests = 0;
  for (int i = 0; i < paints; ++i) total += canvas.Paint(editorWindow);
  printf("first paint (allocates the back buffer): %.3f ms; colour requests per paint: %d\n", firstPaint,
         colourRequests / paints);
  Report("paint a screen of 60 lines with colouring, average", total / paints, "ms", 5);

  // Typing in the middle: the first key right after loading, then the steady cost.
  editor->GoToLine(0, lines / 2);
  // A paint after GoToLine comes before the first key, so firstKey does not include that screen's
  // first paint.
  canvas.Paint(editorWindow);
  start = Now();
  SendMessageW(editorWindow, WM_CHAR, L'x', 1);
  double firstKey = Now() - start;
  total = 0;
  const int keys = 2000;
  static double times[keys];
  for (int i = 0; i < keys; ++i) {
    // Every seventh character is a space, so six-letter words are typed; the letters follow i %
    // 26.
    wchar_t c = (i % 7 == 6) ? L' ' : static_cast<wchar_t>(L'a' + i % 26);
    double t = Now();
    SendMessageW(editorWindow, WM_CHAR, c, 1);
    times[i] = Now() - t;
    total += times[i];
  }
  // After sorting, index keys / 2 = 1000 is the median, keys * 99 / 100 = 1980 the 99th
  // percentile, and keys - 1 the slowest.
  qsort(times, keys, sizeof(double), CompareTimes);
  Report("first keystroke in the middle, right after loading", firstKey, "ms", 1);
  Report("keystroke in the middle, average of 2000, no painting", total / keys, "ms", 1);
  Report("keystroke in the middle, median", times[keys / 2], "ms", 1);
  Report("keystroke in the middle, 99th percentile", times[keys * 99 / 100], "ms", 1);
  printf("keystroke in the middle, slowest: %.3f ms\n", times[keys - 1]);
  for (int i = 0; i < 2; ++i) {
    start = Now();
    // Enter is sent as a VK_RETURN key-down followed by the CR character, as the keyboard delivers
    // it.
    SendMessageW(editorWindow, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(editorWindow, WM_CHAR, L'\r', 1);
    Report(i == 0 ? "Enter in the middle, the first" : "Enter in the middle, the second",
           Now() - start, "ms", 1);
  }

  // Lines added one by one outgrow the line index's slack: growth must stay amortised.
  start = Now();
  const int enters = 100000;
  for (int i = 0; i < enters; ++i) {
    SendMessageW(editorWindow, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(editorWindow, WM_CHAR, L'\r', 1);
  }
  // The time covers the whole loop of 100000 key-down and character pairs, and is divided by
  // enters for the mean per Enter.
  Report("Enter in the middle, average of 100000 in a row", (Now() - start) / enters, "ms", 1);

  start = Now();
  // GetLineCount is read after the Enters, so the jump reaches the last line that now exists. Line
  // numbers count from 0, hence the - 1.
  editor->GoToLine(0, document->GetLineCount() - 1);
  double jumped = Now() - start;
  double painted = canvas.Paint(editorWindow);
  printf("go to the last line: %.3f ms, then paint: %.3f ms\n", jumped, painted);
  Report("jump to the last line and paint", jumped + painted, "ms", 50);

  start = Now();
  editor->Undo();
  Report("undo of the 2000 keystrokes' last word", Now() - start, "ms", 50);

  // One line of 10 MB: painting only looks at the visible columns.
  const INT64 longLength = 10 * 1024 * 1024;
  wchar_t* longLine = static_cast<wchar_t*>(malloc(static_cast<size_t>(longLength) * sizeof(wchar_t)));
  static const wchar_t pattern[] = L"value = len(name) + 1; if (x) { print(\"text\"); }\t";
  const INT64 patternLength = static_cast<INT64>(wcslen(pattern));
  // The same pattern as the long-lines run fills all 10,485,760 characters, so the text is one
  // line with tabs and no line break.
  for (INT64 i = 0; i < longLength; ++i) longLine[i] = pattern[i % patternLength];
  start = Now();
  editor->SetText(longLine, longLength);
  double longLoad = Now() - start;
  free(longLine);
  printf("\nSetText of one 10 MB line: %.3f ms\n", longLoad);
  Report("paint a screen of the 10 MB line at its start", canvas.Paint(editorWindow), "ms", 50);
  // End moves to the end of the long line. The first paint there and a repeat are timed
  // separately, to show what the first paint at that place costs over the next.
  SendMessageW(editorWindow, WM_KEYDOWN, VK_END, 1);
  Report("paint a screen at the end of the 10 MB line (first time)", canvas.Paint(editorWindow), "ms", 50);
  Report("paint a screen at the end of the 10 MB line (again)", canvas.Paint(editorWindow), "ms", 50);
  start = Now();
  SendMessageW(editorWindow, WM_CHAR, L'z', 1);
  double typedAtEnd = Now() - start;
  Report("keystroke at the end of the 10 MB line", typedAtEnd, "ms", 50);
  Report("paint after that keystroke (line measured again)", canvas.Paint(editorWindow), "ms", 50);
  editor->GoToLine(0, 0);
  start = Now();
  // Each VK_RIGHT is a separate key-down, and the total of 100 is divided by 100 for the time per
  // move.
  for (int i = 0; i < 100; ++i) SendMessageW(editorWindow, WM_KEYDOWN, VK_RIGHT, 1);
  Report("caret move right at the start of the 10 MB line, average of 100", (Now() - start) / 100, "ms", 1);
  SendMessageW(editorWindow, WM_KEYDOWN, VK_END, 1);
  start = Now();
  for (int i = 0; i < 100; ++i) SendMessageW(editorWindow, WM_KEYDOWN, VK_LEFT, 1);
  Report("caret move left at the end of the 10 MB line, average of 100", (Now() - start) / 100, "ms", 1);

  editor->Release();
  DestroyWindow(host);
  return 0;
}

}  // namespace

// With no argument every part runs, the memory part first so that its peak is its own; an
// argument picks one part: memory, shown, hidden or long.
int main(int argc, char** argv) {
  // The editor's window class is registered once for every part and unregistered after them all; a
  // failed registration ends the program with 1.
  if (FAILED(ScrivelRegisterClass())) return 1;
  const char* part = argc > 1 ? argv[1] : "all";
  bool all = strcmp(part, "all") == 0;
  int result = 0;
  if (all || strcmp(part, "memory") == 0) RunEmptyLinesMemory();
  if (all || strcmp(part, "shown") == 0) RunShownWindow();
  // The order of the parts is fixed by these tests whatever the argument. Only the hidden part's
  // result becomes the exit code, so an unknown argument runs nothing and returns 0.
  if (all || strcmp(part, "hidden") == 0) result = RunHiddenWindow();
  if (all || strcmp(part, "long") == 0) RunLongLines();
  ScrivelUnregisterClass();
  return result;
}
