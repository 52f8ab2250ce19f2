#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Works a modal dialog from a second thread: once a visible dialog with that title shows, runs
// `script` on it (which fills controls and presses buttons with SendMessageW). The script must
// end the dialog. Joined at the end of the scope.
class DialogDriver {
 public:
  DialogDriver(const wchar_t* title, std::function<void(HWND)> script) : title_(title), script_(std::move(script)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~DialogDriver() {
    stop_ = true;
    thread_.join();
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;
  // Valid once the call that showed the dialog has returned.
  bool Ran() const { return ran_; }

  static std::wstring Text(HWND dialog, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
  }
  static void SetText(HWND dialog, int id, const std::wstring& text) {
    SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Presses a button and tells whether the dialog is still up afterwards.
  static bool Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return IsWindow(dialog) && IsWindowVisible(dialog);
  }

 private:
  void Run() {
    for (int waited = 0; waited < 15000 && !stop_; waited += 20) {
      HWND dialog = FindWindowW(L"#32770", title_.c_str());
      if (dialog && IsWindowVisible(dialog)) {
        // Marked before the script runs: the script's last press ends the dialog, and the test's
        // thread may ask Ran() as soon as the modal call returns, before this thread runs again.
        ran_ = true;
        script_(dialog);
        return;
      }
      Sleep(20);
    }
  }
  std::wstring title_;
  std::function<void(HWND)> script_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ran_{false};
  std::thread thread_;
};
