// check_typing_bench: typing in a real, shown project window's editor with the check as the user
// types on and off. The same generated script (3,000 lines by default) and the same keystrokes
// in both: a statement typed in the script's last function and taken back with Backspace, at a
// typist's pace with a pause now and then long enough for the check to start, so that checks run
// on their thread while keys arrive. "Off" puts a check that finds nothing at once in the parser's
// place; rounds of the two alternate, so that a change of the machine's load meets both.
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "BenchClock.h"
#include "BenchProjectHost.h"
#include "BenchScript.h"
#include "TComPtr.h"

namespace {

// Valid where it is typed at every full word, and free of the characters that open completion or
// close brackets by themselves, so each key inserts or removes exactly one character.
const wchar_t kTyped[] = L"sum = sum + items * 2 - 1; ";
// A typist's gap between keys, and the pause after every tenth key: longer than the check's
// delay after the last change (300 ms), so a check starts in each.
constexpr DWORD kKeyGap = 80;
constexpr DWORD kPause = 420;

std::atomic<int> g_checks{0};

HRESULT STDAPICALLTYPE ParserCheck(const wchar_t* startFile, const VpSourceText* texts, unsigned int count,
                                   IVantraCompilerStatus* status) {
  ++g_checks;
  return VpCheckTexts(startFile, texts, count, status);
}

HRESULT STDAPICALLTYPE NoCheck(const wchar_t*, const VpSourceText*, unsigned int, IVantraCompilerStatus*) {
  ++g_checks;
  return S_OK;
}

struct CModeFigures {
  std::vector<double> keys;   // one key's WM_CHAR and the editor's paint
  double longestMessage = 0;  // the longest message the window thread handled between keys
  UINT longestMessageId = 0;  // and which message it was: the check's result, its timer, a paint
  int checks = 0;
  double Median() {
    std::sort(keys.begin(), keys.end());
    return keys[keys.size() / 2];
  }
  double Worst() { return *std::max_element(keys.begin(), keys.end()); }
};

// Handles the thread's messages (the check's timer, its result, paints) until `milliseconds`
// pass, as the window's loop does between a typist's keys.
void PumpFor(DWORD milliseconds, CModeFigures* figures) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      LARGE_INTEGER start = Now();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      const double took = Milliseconds(start, Now());
      if (took > figures->longestMessage) {
        figures->longestMessage = took;
        figures->longestMessageId = msg.message;
      }
    }
  }
}

void Key(HWND editor, wchar_t c, int index, CModeFigures* figures) {
  LARGE_INTEGER start = Now();
  SendMessageW(editor, WM_CHAR, c, 1);
  UpdateWindow(editor);
  figures->keys.push_back(Milliseconds(start, Now()));
  PumpFor(index % 10 == 9 ? kPause : kKeyGap, figures);
}

// One round: the statement typed, then taken back; the script is as before when it ends.
void TypeRound(HWND editor, CModeFigures* figures) {
  const int before = g_checks;
  int index = 0;
  for (const wchar_t* c = kTyped; *c; ++c) Key(editor, *c, index++, figures);
  for (size_t i = 0; i < wcslen(kTyped); ++i) Key(editor, 0x08, index++, figures);
  PumpFor(kPause, figures);
  figures->checks += g_checks - before;
}

void Print(const char* what, CModeFigures& figures) {
  printf("  check %-4s keystroke + paint median %6.2f ms, worst %6.2f ms (%zu keys); longest message between keys "
         "%6.2f ms (%s); %d checks\n",
         what, figures.Median(), figures.Worst(), figures.keys.size(), figures.longestMessage,
         figures.longestMessageId == kCheckDoneMessage ? "the check's result"
         : figures.longestMessageId == WM_PAINT     ? "a paint"
         : figures.longestMessageId == WM_TIMER     ? "a timer"
                                                    : "another message",
         figures.checks);
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? atoi(argv[1]) : 3000;
  if (lines <= 0) lines = 3000;
  int rounds = argc > 2 ? atoi(argv[2]) : 3;
  if (rounds <= 0) rounds = 3;
  CBenchProjectHost host;
  host.Start(L"CheckTypingBenchFrame");
  // The script's last function closed, so that the program is clean where the typing ends.
  const std::wstring projectFile = WriteBenchProject(L"vt_check_typing_bench", BenchScript(lines) + "\r\n}\r\n");
  CVantraProject* project = host.OpenWithFirstFile(projectFile.c_str());
  if (!project) return 1;
  IEditorControl* editor = project->Editor();
  IEditorDocument* document = editor->GetDocument();
  const INT64 lastLine = document->LineFromPosition(document->GetLength());
  // The line of two spaces before the function's closing brace.
  const INT64 caret = document->LineEnd(lastLine - 2);
  editor->SetSelection(caret, caret);
  HWND editorWindow = nullptr;
  TComPtr<IBaseWindow> window;
  editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window));
  window->GetWindow(&editorWindow);
  SetFocus(editorWindow);
  printf("script: %lld lines; %d rounds of %zu keys each way, %lu ms between keys, %lu ms after every tenth\n",
         static_cast<long long>(document->GetLineCount()), rounds, 2 * wcslen(kTyped),
         static_cast<unsigned long>(kKeyGap), static_cast<unsigned long>(kPause));

  CModeFigures off, on;
  for (int round = 0; round < rounds; ++round) {
    project->SetChecker(NoCheck);
    TypeRound(editorWindow, &off);
    project->SetChecker(ParserCheck);
    TypeRound(editorWindow, &on);
  }
  const CCheckResult* problems = project->Problems();
  printf("last check: %d problems\n", problems ? problems->Count() : -1);
  Print("off", off);
  Print("on", on);
  printf("  on / off: median %.2fx, worst %.2fx (bar 1.1x)\n", on.Median() / off.Median(), on.Worst() / off.Worst());
  project->EmptyFileTable();
  project->Destroy();
  project->Release();
  return 0;
}
