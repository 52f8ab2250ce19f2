/*
 * Drives a modal dialog from a second thread as a user would. ShowDriven runs the modal loop on
 * the calling thread. Meanwhile a worker finds the dialog among that thread's windows by caption
 * and hands it to the driver. If the dialog is still open afterwards, the worker dismisses an
 * Error box and cancels the dialog. The helpers mostly use SendMessageW, which blocks until the
 * dialog's thread handles the message, so that thread keeps pumping until the worker signals it is
 * done.
 */
#include "DialogDriver.h"
#include <thread>
#include "resource.h"

namespace {

// Carries the caption into the enumeration and the first matching window out of it.
struct FindData {
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  FindData* data = reinterpret_cast<FindData*>(param);
  // A caption longer than 127 characters is cut when read and so never matches.
  wchar_t className[16] = {}, text[128] = {};
  GetClassNameW(window, className, 16);
  // Sends no message: the window's thread may be waiting for this one.
  InternalGetWindowText(window, text, 128);
  // #32770 is the dialog class, which message boxes share; hidden windows are passed over.
  if (wcscmp(className, L"#32770") == 0 && wcscmp(text, data->caption) == 0 && IsWindowVisible(window)) {
    data->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

HWND FindThreadDialog(DWORD thread, const wchar_t* caption) {
  FindData data = {caption, nullptr};
  EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

BOOL CALLBACK FindStaticText(HWND window, LPARAM param) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // The first Static child with text is taken; children without text are passed over, and text
  // past 511 characters is cut.
  if (_wcsicmp(className, L"Static") == 0 && GetWindowTextLengthW(window) > 0) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    *reinterpret_cast<std::wstring*>(param) = text;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition) {
  // 6000 tries 10 ms apart give about a minute; the check after the loop still counts a condition
  // that turns true at the very end.
  for (int i = 0; i < 6000; ++i) {
    if (condition()) return true;
    Sleep(10);
  }
  return condition();
}

int ShowDriven(CRunWebServiceDlg* dialog, const std::function<void(HWND)>& driver) {
  // The owner has no WS_VISIBLE, so it never shows; it gives the modal dialog an owner on this
  // thread.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  DWORD thread = GetCurrentThreadId();
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The worker captures locals by reference; the join below keeps them alive until it ends.
  std::thread worker([&] {
    HWND window = nullptr;
    // The dialog is searched for on this thread, where DoModal creates it.
    WaitFor([&] { return (window = FindThreadDialog(thread, L"Run Web Service")) != nullptr; });
    if (!window) {
      // If no dialog appears within the bound, the worker signals done without driving anything.
      SetEvent(done);
      return;
    }
    driver(window);
    if (IsWindow(window)) {
      // The Error box is dismissed first, then Cancel is posted; posting, unlike sending, never
      // blocks the worker on the dialog's thread.
      HWND box = FindMessageBox(window, L"Error");
      if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    SetEvent(done);
  });
  CDialogHost host(GetModuleHandleW(nullptr));
  host.DoModal(owner, dialog);
  // The driver may still be talking to this thread's windows: keep answering until it is done.
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  // The worker is joined before done is closed, because setting that event is the worker's last
  // step.
  worker.join();
  CloseHandle(done);
  DestroyWindow(owner);
  return host.Result();
}

std::wstring FieldText(HWND dialog, int id) {
  HWND field = GetDlgItem(dialog, id);
  int length = static_cast<int>(SendMessageW(field, WM_GETTEXTLENGTH, 0, 0));
  // One more character for the terminator: a field of 5 characters gets a buffer of 6.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(field, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  // Trimmed at the first NUL in case the text got shorter between the two messages.
  text.resize(wcslen(text.c_str()));
  return text;
}

void SetField(HWND dialog, int id, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND dialog, int id) {
  // The button's handle in lParam makes the message look like a notification from the control
  // itself.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

HWND FocusOf(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  // The focus is read from the dialog's thread, which GetFocus on the driving thread would not
  // report.
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

HWND FindMessageBox(HWND dialog, const wchar_t* caption) {
  return FindThreadDialog(GetWindowThreadProcessId(dialog, nullptr), caption);
}

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

HWND RunAndWait(HWND dialog) {
  Click(dialog, IDOK);
  HWND box = nullptr;
  // Run is disabled while a request runs; an enabled Run or an Error box ends the wait, and if the
  // bound runs out first, null is returned.
  WaitFor([&] {
    box = FindMessageBox(dialog, L"Error");
    return box || IsWindowEnabled(GetDlgItem(dialog, IDOK));
  });
  return box;
}
