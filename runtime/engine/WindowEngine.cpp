/*
 * Runs a loaded program on a worker thread with a 16 MB stack while this thread runs the output
 * window's message loop. The worker's text is buffered in CWindowSink under a mutex and signalled
 * with a posted kOutputMessage, and the window drains the buffer into a read-only edit control.
 * The window is shown only when the first text arrives. After the run, kDoneMessage flushes what
 * is left and reports any error. A window that was never shown is then destroyed, which ends the
 * loop. A shown window instead shows the exit code in its title. CRun lives in RunWindowEngine's
 * frame; the window reaches it through GWLP_USERDATA and the worker through its thread parameter.
 */
#include "WindowEngine.h"

#include <mutex>

#include "DapServer.h"
#include "EngineRun.h"
#include "ProgramSource.h"

namespace vantra {
namespace {

// Private messages in the WM_APP range, posted by the worker and handled in OutputProc.
constexpr UINT kOutputMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;
constexpr int kEditId = 100;

// Text from the program's thread, taken by the window on its own thread.
class CWindowSink : public IOutputSink {
 public:
  HWND window = nullptr;
  void WriteText(const std::u16string& text) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (char16_t c : text) {
        // The edit control breaks lines at CR LF only.
        if (c == u'\n' && last_ != u'\r') pending_.push_back(L'\r');
        pending_.push_back(wchar_t(c));
        last_ = c;
      }
    }
    // Posted outside the lock. Several posts may reach the window for one buffer, since Take
    // drains everything at once; a later one then finds the buffer empty.
    PostMessageW(window, kOutputMessage, 0, 0);
  }
  std::wstring Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::wstring out;
    out.swap(pending_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::wstring pending_;
  char16_t last_ = 0;
};

struct CRun {
  ProgramSource source;
  CWindowSink sink;
  std::u16string error;
  int exitCode = 0;
  // Whether the window has been shown; it stays false for a program that prints nothing.
  bool shown = false;
  // Created in WM_CREATE and deleted only after the message loop ends.
  HFONT font = nullptr;
};

void ShowOutput(HWND hwnd, CRun* run) {
  std::wstring text = run->sink.Take();
  if (text.empty()) return;
  HWND edit = GetDlgItem(hwnd, kEditId);
  int length = GetWindowTextLengthW(edit);
  // Collapsing the selection at the end makes EM_REPLACESEL append rather than overwrite.
  SendMessageW(edit, EM_SETSEL, length, length);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  if (!run->shown) {
    run->shown = true;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
}

LRESULT CALLBACK OutputProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_CREATE stores it; the messages before that fall to DefWindowProcW.
  auto* run = reinterpret_cast<CRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      run = static_cast<CRun*>(cs->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
      HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                      ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                  0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(INT_PTR(kEditId)),
                                  cs->hInstance, nullptr);
      run->font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                              FIXED_PITCH | FF_MODERN, L"Courier New");
      SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(run->font), FALSE);
      // A limit of 0 lifts the control's default text limit, so long output is not cut off.
      SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kEditId), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(hwnd, kEditId));
      return 0;
    case kOutputMessage:
      ShowOutput(hwnd, run);
      return 0;
    case kDoneMessage: {
      ShowOutput(hwnd, run);
      std::wstring caption = run->source.name + L" - VantraScript";
      if (!run->error.empty()) {
        // Without a shown window the box gets no owner, since a hidden owner would hide the box.
        MessageBoxW(run->shown ? hwnd : nullptr, WideChars(run->error), caption.c_str(), MB_ICONERROR | MB_OK);
      }
      if (!run->shown) {
        // WM_DESTROY posts the quit message, so the engine exits without ever showing a window.
        DestroyWindow(hwnd);
        return 0;
      }
      wchar_t title[400];
      wsprintfW(title, L"%ls - finished (exit code %d)", caption.c_str(), run->exitCode);
      SetWindowTextW(hwnd, title);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

DWORD WINAPI RunProgramThread(void* param) {
  auto* run = static_cast<CRun*>(param);
  CEngineHost host(&run->sink, false);
  // Exit code and error are written before kDoneMessage is posted, so the window reads them only
  // after they are final.
  run->exitCode = RunByteCode(run->source.bytes, run->source.args, &host, &run->error);
  PostMessageW(run->sink.window, kDoneMessage, 0, 0);
  return 0;
}

}  // namespace

int RunWindowEngine(HINSTANCE instance, bool embedded) {
  // Under the debugger the output goes to the client as events, so no window is made.
  int adapterCode;
  // Only the script engine tries the debug adapter; when it takes the run, its code is returned.
  if (!embedded && RunDebugAdapter(false, &adapterCode)) return adapterCode;
  CRun run;
  std::wstring loadError;
  if (!(embedded ? LoadEmbeddedSource(&run.source, &loadError) : LoadScriptSource(&run.source, &loadError))) {
    std::wstring caption = (run.source.name.empty() ? std::wstring(L"VantraScript") : run.source.name + L" - VantraScript");
    MessageBoxW(nullptr, loadError.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
    // Exit code 2 means the source did not load, and 4 means the window or the thread could not be
    // made.
    return 2;
  }
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = OutputProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"VantraScriptOutput";
  RegisterClassExW(&wc);
  std::wstring title = run.source.name + L" - VantraScript";
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 760, 480, nullptr, nullptr, instance, &run);
  if (!hwnd) return 4;
  // Set before the worker starts, because the worker posts to this handle.
  run.sink.window = hwnd;
  HANDLE worker = CreateThread(nullptr, 16u << 20, RunProgramThread, &run, 0, nullptr);
  if (!worker) return 4;
  MSG msg;
  // A result of -1 (error) ends the loop as well as 0 (WM_QUIT).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Closed while the program still runs: end the process without waiting for it.
  if (WaitForSingleObject(worker, 0) != WAIT_OBJECT_0) ExitProcess(UINT(run.exitCode));
  CloseHandle(worker);
  if (run.font) DeleteObject(run.font);
  return run.exitCode;
}

}  // namespace vantra
