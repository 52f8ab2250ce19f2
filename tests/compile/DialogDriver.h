#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Drives the modal UI of the test's main thread from a second thread. The script runs on the
// driver thread; when it ends, whatever dialog is still open with `closeTitle` is cancelled, so a
// failed step never leaves the test waiting.
class DialogDriver {
 public:
  DialogDriver(const wchar_t* closeTitle, std::function<void(DialogDriver&)> script);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The visible top-level dialog with that title (and that control, when given); null after about
  // 10 seconds.
  HWND Wait(const wchar_t* title, int control = 0);
  // Presses a button without waiting for what it starts (it may open further modal UI).
  static void Click(HWND dialog, int id);
  // Chooses a file in an Open or Save dialog with that title.
  bool ChooseFile(const wchar_t* title, const std::wstring& path);
  // Answers a message box with that title with a button; its text goes to *text when given.
  bool AnswerMessage(const wchar_t* title, int button, std::wstring* text = nullptr);
  // Keeps the dialog up for VT_DIALOG_HOLD_MS milliseconds when that is set, for screenshots.
  static void HoldForScreenshot();
  // Waits until no visible dialog with that title is left (true) or about 10 seconds have gone.
  bool WaitGone(const wchar_t* title);

 private:
  std::wstring closeTitle_;
  std::thread thread_;
};
