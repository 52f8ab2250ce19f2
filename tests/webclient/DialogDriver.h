#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "RunWebServiceDlg.h"

// Shows a dialog modally on the test's thread while `driver` works it from a second thread,
// the way a person would: fields, buttons, message boxes. The dialog is closed afterwards if
// the driver left it open. Returns the host's result.
int ShowDriven(CRunWebServiceDlg* dialog, const std::function<void(HWND)>& driver);

// Waits for `condition` for up to a minute (a bound only a broken program reaches).
bool WaitFor(const std::function<bool()>& condition);

std::wstring FieldText(HWND dialog, int id);
void SetField(HWND dialog, int id, const std::wstring& text);
// Clicks a button as the mouse would: WM_COMMAND with BN_CLICKED from the button.
void Click(HWND dialog, int id);
// The window with the keyboard focus on the dialog's thread.
HWND FocusOf(HWND dialog);
// A message box of the dialog's thread with this caption, or null.
HWND FindMessageBox(HWND dialog, const wchar_t* caption);
// The message text of a message box.
std::wstring MessageBoxText(HWND box);
// Runs the request and waits until "Run" is enabled again or an error box has appeared
// (returned, still open; null otherwise).
HWND RunAndWait(HWND dialog);
