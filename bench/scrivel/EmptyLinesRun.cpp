/*
 * Measures the editor's memory for a text of two million empty CR LF lines. It builds the text,
 * loads it with SetText while the editor's heap is tracked, and prints four figures: the
 * document's own byte count per line, the heap still held per line, the peak during loading, and
 * the ratio of peak to settled. TrackEditorHeap must succeed before anything runs. ResetHeapPeak
 * is called just before SetText, so the peak covers that call alone.
 */
#include <cstdio>
#include <cstdlib>

#include "BenchRuns.h"
#include "BenchSupport.h"

void RunEmptyLinesMemory() {
  if (!TrackEditorHeap()) {
    printf("could not track the editor's heap\n");
    return;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND host = CreateWindowExW(0, L"STATIC", L"memory", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, instance,
                              nullptr);
  RECT rect = {0, 0, 780, 560};
  IEditorControl* editor = nullptr;
  if (!host || FAILED(ScrivelCreateEditor(host, &rect, 4, false, false, &editor))) return;
  const INT64 lines = 2000000;
  // Each line is two characters, CR then LF, so the buffer holds 4,000,000 wide characters and
  // SetText gets lines * 2 as its length.
  wchar_t* text = static_cast<wchar_t*>(malloc(static_cast<size_t>(lines) * 2 * sizeof(wchar_t)));
  if (!text) return;
  for (INT64 i = 0; i < lines; ++i) {
    text[2 * i] = L'\r';
    text[2 * i + 1] = L'\n';
  }
  long long before = EditorHeapBytes();
  ResetHeapPeak();
  double start = Now();
  HRESULT hr = editor->SetText(text, lines * 2);
  double loaded = Now() - start;
  free(text);
  if (FAILED(hr)) {
    printf("SetText failed: %08lX\n", static_cast<unsigned long>(hr));
    return;
  }
  long long settled = EditorHeapBytes() - before;
  long long peak = EditorHeapPeak() - before;
  INT64 count = editor->GetDocument()->GetLineCount();
  INT64 allocated = editor->GetDocument()->GetAllocatedBytes();
  printf("\n2 million empty lines (CR LF): %lld lines, SetText %.3f ms\n", static_cast<long long>(count), loaded);
  Report("document memory per line (the document's own count)", static_cast<double>(allocated) / count, "B", 8.5);
  Report("editor heap held after SetText, per line", static_cast<double>(settled) / count, "B", 8.5);
  printf("%-62s %10.1f MB\n", "editor heap peak during SetText", static_cast<double>(peak) / 1048576.0);
  ReportRatio("peak during load against settled", static_cast<double>(peak) / static_cast<double>(settled), 1.25);
  editor->Release();
  DestroyWindow(host);
}
