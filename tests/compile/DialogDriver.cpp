/*
 * Drives the program's modal dialogs from a second thread while the test's own thread sits in the
 * dialog loop. The constructor starts a thread that runs the script, then posts Cancel to any
 * still-open dialog with the close title, up to 50 times 100 ms apart; the destructor joins that
 * thread. Dialogs are found by the standard dialog class and their title, and Wait and WaitGone
 * poll every 20 ms for up to 10 seconds.
 */
#include "DialogDriver.h"

namespace {
// Control 0 skips the control check. Otherwise the dialog must contain that control, which tells
// apart dialogs sharing a title.
HWND FindDialog(const wchar_t* title, int control) {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", title)) != nullptr)
    if (IsWindowVisible(dialog) && (!control || GetDlgItem(dialog, control))) return dialog;
  return nullptr;
}
}  // namespace

DialogDriver::DialogDriver(const wchar_t* closeTitle, std::function<void(DialogDriver&)> script)
    : closeTitle_(closeTitle) {
  // Uses closeTitle_, which the initializer list has already set before the thread starts.
  thread_ = std::thread([this, script] {
    script(*this);
    for (int i = 0; i < 50; ++i) {
      HWND left = FindDialog(closeTitle_.c_str(), 0);
      if (!left) break;
      PostMessageW(left, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      Sleep(100);
    }
  });
}

// Blocks until the script and the clean-up loop have finished, so the driver outlives the thread
// that refers to it.
DialogDriver::~DialogDriver() { thread_.join(); }

HWND DialogDriver::Wait(const wchar_t* title, int control) {
  for (int waited = 0; waited < 10000; waited += 20) {
    HWND dialog = FindDialog(title, control);
    if (dialog) return dialog;
    Sleep(20);
  }
  return nullptr;
}

void DialogDriver::Click(HWND dialog, int id) {
  // Posted rather than sent, so the driver thread does not wait while the dialog handles the
  // click.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool DialogDriver::ChooseFile(const wchar_t* title, const std::wstring& path) {
  HWND dialog = Wait(title, IDOK);
  if (!dialog) return false;
  // Fills the dialog's name box, then also the plain edit box when present.
  SendDlgItemMessageW(dialog, 0x47C, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  HWND edit = GetDlgItem(dialog, 0x480);  // the plain edit box some file dialogs use instead
  if (edit) SetWindowTextW(edit, path.c_str());
  Click(dialog, IDOK);
  return true;
}

bool DialogDriver::AnswerMessage(const wchar_t* title, int button, std::wstring* text) {
  HWND box = Wait(title, button);
  if (!box) return false;
  if (text) {
    text->clear();
    // Read whole: a message longer than a fixed buffer must be seen as it is shown.
    for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
         label = FindWindowExW(box, label, L"Static", nullptr)) {
      std::wstring line(static_cast<size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
      line.resize(static_cast<size_t>(GetWindowTextW(label, &line[0], static_cast<int>(line.size()))));
      // Empty labels are skipped and the last non-empty one is kept.
      if (!line.empty()) *text = line;
    }
  }
  Click(box, button);
  return true;
}

bool DialogDriver::WaitGone(const wchar_t* title) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (!FindDialog(title, 0)) return true;
    Sleep(20);
  }
  return false;
}

void DialogDriver::HoldForScreenshot() {
  wchar_t value[16] = {};
  // Milliseconds to pause; unset means no pause, and text that is not a number gives 0.
  if (GetEnvironmentVariableW(L"VT_DIALOG_HOLD_MS", value, 16)) Sleep(static_cast<DWORD>(_wtoi(value)));
}
