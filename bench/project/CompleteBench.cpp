// complete_bench: Ctrl+Space in a real, shown project window on a generated script of about
// 10,000 lines (classes with fields and methods, functions with locals), with the caret in the
// last function: once after "shape." (the members of a class), once on an empty name (every
// visible name, the built-ins and the keywords). For each, the median and worst of 21 rounds of
// the VantraParser.dll call alone (ordinal 9, with the editor's text handed over as an unsaved
// text, as the program does) and of the whole command up to the list's first paint, against the
// bar of 100 ms.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "BenchClock.h"
#include "BenchProjectHost.h"
#include "BenchScript.h"
#include "TComPtr.h"
#include "resource.h"

namespace {

struct CTimes {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  void Print(const char* what, const char* bar = "") {
    std::sort(values.begin(), values.end());
    printf("  %-34s median %7.2f ms, worst %7.2f ms%s\n", what, values[values.size() / 2], values.back(), bar);
  }
};

void Measure(const char* what, CVantraProject* project, const wchar_t* typed, int rounds) {
  IEditorControl* editor = project->Editor();
  IEditorDocument* document = editor->GetDocument();
  const INT64 end = document->GetLength();
  editor->SetSelection(end, end);
  HWND editorWindow = nullptr;
  TComPtr<IBaseWindow> window;
  editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window));
  window->GetWindow(&editorWindow);
  SetFocus(editorWindow);
  for (const wchar_t* c = typed; *c; ++c) SendMessageW(editorWindow, WM_CHAR, *c, 1);
  CCodeCompletion* completion = project->Completion();
  completion->Close();
  const INT64 caret = document->GetLength();
  CTimes call, opened, painted, shown;
  unsigned int items = 0;
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER start = Now();
    IVantraCompletionList* list = nullptr;
    HRESULT hr = project->CompletionsAt(caret, &list);
    call.Add(Milliseconds(start, Now()));
    if (FAILED(hr) || !list) {
      printf("the completion call failed: %08lX\n", static_cast<unsigned long>(hr));
      return;
    }
    items = list->Count();
    list->Release();

    start = Now();
    project->Exec(nullptr, IDM_COMPLETE_WORD, 0, nullptr, nullptr);
    LARGE_INTEGER open = Now();
    UpdateWindow(completion->ListWindow());
    LARGE_INTEGER end = Now();
    opened.Add(Milliseconds(start, open));
    painted.Add(Milliseconds(open, end));
    shown.Add(Milliseconds(start, end));
    if (!completion->IsListShown()) {
      printf("the list did not show\n");
      return;
    }
    completion->Close();
  }
  printf("%s: %u items\n", what, items);
  call.Print("VantraParser.dll ordinal 9");
  shown.Print("Ctrl+Space to the list painted", " (bar 100 ms)");
  opened.Print("of which the command (list shown)");
  painted.Print("and the first paint");
  for (size_t i = wcslen(typed); i > 0; --i) SendMessageW(editorWindow, WM_CHAR, 0x08, 1);
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? atoi(argv[1]) : 10000;
  if (lines <= 0) lines = 10000;
  CBenchProjectHost host;
  host.Start(L"CompleteBenchFrame");
  const std::wstring projectFile = WriteBenchProject(L"vt_complete_bench", BenchScript(lines));
  CVantraProject* project = host.OpenWithFirstFile(projectFile.c_str());
  if (!project) return 1;
  printf("script: %lld lines\n", static_cast<long long>(project->Editor()->GetDocument()->GetLineCount()));
  Measure("after \"shape.\"", project, L"shape.", 21);
  Measure("on an empty name", project, L"", 21);
  project->EmptyFileTable();
  project->Destroy();
  project->Release();
  return 0;
}
