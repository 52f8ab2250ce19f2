#include <cstdio>
#include <cstdlib>

#include "BenchRuns.h"
#include "BenchSupport.h"
#include "SampleColouring.h"

namespace {

const wchar_t kShownHostClass[] = L"ScrivelShownBenchCls";
const int kKeys = 200;

LRESULT CALLBACK ShownHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == EDITOR_NOTIFY_COLOUR) {
    ColourSampleLine(reinterpret_cast<EDITOR_COLOUR_REQUEST*>(lParam), false);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump(double milliseconds) {
  double until = Now() + milliseconds;
  MSG message;
  while (Now() < until) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
}

// The whole client area painted through the window's own WM_PAINT, as the system asks for it.
double FullPaint(HWND editorWindow) {
  InvalidateRect(editorWindow, nullptr, FALSE);
  double start = Now();
  UpdateWindow(editorWindow);
  GdiFlush();
  return Now() - start;
}

// Types kKeys characters at the caret, each followed by the paint the system would ask for.
void TypeAndPaint(const char* what, HWND editorWindow, double fullPaint) {
  static double times[kKeys];
  static double keysAlone[kKeys];
  long callsBefore = ScrollCalls();
  for (int i = 0; i < kKeys; ++i) {
    wchar_t c = (i % 7 == 6) ? L' ' : static_cast<wchar_t>(L'a' + i % 26);
    double start = Now();
    SendMessageW(editorWindow, WM_CHAR, c, 1);
    keysAlone[i] = Now() - start;
    UpdateWindow(editorWindow);
    GdiFlush();
    times[i] = Now() - start;
  }
  long calls = ScrollCalls() - callsBefore;
  double worst = Worst(times, kKeys);
  double median = Median(times, kKeys);
  char label[160];
  snprintf(label, sizeof(label), "%s: SetScrollInfo calls for %d keys", what, kKeys);
  Report(label, static_cast<double>(calls), "", 20);
  snprintf(label, sizeof(label), "%s: keystroke + paint, median", what);
  Report(label, median, "ms", 0.4 * fullPaint);
  snprintf(label, sizeof(label), "%s: keystroke + paint, worst", what);
  printf("%-62s %10.3f ms\n", label, worst);
  snprintf(label, sizeof(label), "%s: the keystroke alone (WM_CHAR), median", what);
  printf("%-62s %10.3f ms\n", label, Median(keysAlone, kKeys));
  snprintf(label, sizeof(label), "%s: median against the full-screen paint", what);
  ReportRatio(label, median / fullPaint, 0.4);
}

// Ctrl+End as the keyboard gives it: the editor reads Ctrl from the thread's key state.
void PressControlEnd(HWND editorWindow) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE control = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(editorWindow, WM_KEYDOWN, VK_END, 1);
  keys[VK_CONTROL] = control;
  SetKeyboardState(keys);
}

// The paints a user waits for on a text just shown: the first one after SetText, before any
// other paint has filled a cache, and the one after Ctrl+End jumps to the text's end. Each is
// one event per load, so the text is loaded kFirstPaintRounds times for a median; the first round
// is printed apart, as it alone replaces another text (the gutter and the bars change most), and
// the counts are those of the first round.
const int kFirstPaintRounds = 5;

struct FIRST_PAINTS {
  // The first round (into the editor as the earlier text left it) and the median of the rounds.
  double firstLoad;
  double afterLoad;
  double endKey;
  double afterEnd;
  long scrollCalls;
  long scrollRedraws;
};

HRESULT LoadAndJump(IEditorControl* editor, HWND editorWindow, const wchar_t* text, INT64 length, FIRST_PAINTS* out) {
  static double afterLoad[kFirstPaintRounds];
  static double endKey[kFirstPaintRounds];
  static double afterEnd[kFirstPaintRounds];
  for (int round = 0; round < kFirstPaintRounds; ++round) {
    HRESULT hr = editor->SetText(text, length);
    if (FAILED(hr)) return hr;
    long callsBefore = ScrollCalls();
    long redrawsBefore = ScrollRedraws();
    double start = Now();
    UpdateWindow(editorWindow);
    GdiFlush();
    afterLoad[round] = Now() - start;
    start = Now();
    PressControlEnd(editorWindow);
    endKey[round] = Now() - start;
    start = Now();
    UpdateWindow(editorWindow);
    GdiFlush();
    afterEnd[round] = Now() - start;
    if (round == 0) {
      out->firstLoad = afterLoad[0];
      out->scrollCalls = ScrollCalls() - callsBefore;
      out->scrollRedraws = ScrollRedraws() - redrawsBefore;
    }
    Pump(100);
  }
  out->afterLoad = Median(afterLoad, kFirstPaintRounds);
  out->endKey = Median(endKey, kFirstPaintRounds);
  out->afterEnd = Median(afterEnd, kFirstPaintRounds);
  return S_OK;
}

void ReportFirstPaints(const char* what, const FIRST_PAINTS& paints, double fullPaint) {
  char label[160];
  snprintf(label, sizeof(label), "%s: first paint after SetText, first round", what);
  printf("%-62s %10.3f ms\n", label, paints.firstLoad);
  snprintf(label, sizeof(label), "%s: first paint after SetText, median of %d", what, kFirstPaintRounds);
  printf("%-62s %10.3f ms\n", label, paints.afterLoad);
  snprintf(label, sizeof(label), "%s: Ctrl+End alone (WM_KEYDOWN), median", what);
  printf("%-62s %10.3f ms\n", label, paints.endKey);
  snprintf(label, sizeof(label), "%s: paint after Ctrl+End, median", what);
  printf("%-62s %10.3f ms\n", label, paints.afterEnd);
  snprintf(label, sizeof(label), "%s: SetScrollInfo calls in the first round's two paints", what);
  printf("%-62s %10ld (%ld redraw a bar)\n", label, paints.scrollCalls, paints.scrollRedraws);
  snprintf(label, sizeof(label), "%s: first round's first paint against the full-screen one", what);
  ReportRatio(label, paints.firstLoad / fullPaint, 2);
  snprintf(label, sizeof(label), "%s: first paint (median) against the full-screen paint", what);
  ReportRatio(label, paints.afterLoad / fullPaint, 2);
  snprintf(label, sizeof(label), "%s: paint after Ctrl+End against it", what);
  ReportRatio(label, paints.afterEnd / fullPaint, 2);
}

double MedianFullPaint(HWND editorWindow) {
  static double paints[15];
  // The first paints after a load or a jump fill the caches; the steady figure is the one a user meets.
  for (int i = 0; i < 5; ++i) FullPaint(editorWindow);
  for (double& paint : paints) paint = FullPaint(editorWindow);
  return Median(paints, 15);
}

}  // namespace

void RunShownWindow() {
  if (!CountScrollCalls()) {
    printf("could not wrap SetScrollInfo\n");
    return;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = ShownHostProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kShownHostClass;
  RegisterClassExW(&windowClass);
  RECT frame = {0, 0, 1000, 800};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND host = CreateWindowExW(0, kShownHostClass, L"scrivel_bench shown window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  RECT rect = {0, 0, 1000, 800};
  IEditorControl* editor = nullptr;
  if (!host || FAILED(ScrivelCreateEditor(host, &rect, 4, false, false, &editor))) {
    printf("could not create the shown window\n");
    return;
  }
  editor->SetOption(EDITOR_OPTION_OWNER_COLOURING, 1);
  HWND editorWindow = nullptr;
  IOleWindow* oleWindow = nullptr;
  editor->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow));
  oleWindow->GetWindow(&editorWindow);
  oleWindow->Release();
  editor->Focus();
  Pump(1500);
  RECT client;
  GetClientRect(editorWindow, &client);
  printf("\nShown window: editor %d x %d with scroll bars, client %d x %d, visible %d\n", 1000, 800,
         static_cast<int>(client.right), static_cast<int>(client.bottom), IsWindowVisible(editorWindow) ? 1 : 0);

  INT64 length = 0;
  wchar_t* text = BuildLines(2000000, 50, &length);
  FIRST_PAINTS first = {};
  HRESULT hr = text ? LoadAndJump(editor, editorWindow, text, length, &first) : E_OUTOFMEMORY;
  free(text);
  if (SUCCEEDED(hr)) {
    editor->GoToLine(0, 1000003);
    SendMessageW(editorWindow, WM_KEYDOWN, VK_END, 1);
    UpdateWindow(editorWindow);
    double fullPaint = MedianFullPaint(editorWindow);
    printf("%-62s %10.3f ms\n", "100 MB text: full-screen paint, median of 15", fullPaint);
    ReportFirstPaints("100 MB text", first, fullPaint);
    TypeAndPaint("100 MB text, end of the widest line", editorWindow, fullPaint);
    printf("100 MB text: full-screen paint after typing, median of 15: %.3f ms\n", MedianFullPaint(editorWindow));
  }

  // 2 million empty lines: every line is as wide as the others until typing widens one.
  const INT64 lines = 2000000;
  text = static_cast<wchar_t*>(malloc(static_cast<size_t>(lines) * 2 * sizeof(wchar_t)));
  for (INT64 i = 0; text && i < lines; ++i) {
    text[2 * i] = L'\r';
    text[2 * i + 1] = L'\n';
  }
  hr = text ? LoadAndJump(editor, editorWindow, text, lines * 2, &first) : E_OUTOFMEMORY;
  free(text);
  if (SUCCEEDED(hr)) {
    editor->GoToLine(0, lines / 2);
    UpdateWindow(editorWindow);
    double fullPaint = MedianFullPaint(editorWindow);
    printf("%-62s %10.3f ms\n", "2 million empty lines: full-screen paint, median of 15", fullPaint);
    ReportFirstPaints("2 million empty lines", first, fullPaint);
    TypeAndPaint("2 million empty lines, end of a line", editorWindow, fullPaint);
  }
  editor->Release();
  DestroyWindow(host);
  Pump(50);
}
