/*
 * Runs a modal dialog that picks a new project's target and file path. WM_INITDIALOG checks the
 * console button, and Browse fills the read-only path box from the file prompt. OK goes through
 * Accept, which sends the focus to Browse while the path is empty; otherwise it copies the checked
 * button's target string into target and ends with IDOK.
 */
#include "NewProjectDlg.h"
#include <cwchar>
#include "resource.h"

namespace {
// The project's "target" by radio button, in the order the buttons are asked.
struct TargetButton {
  int id;
  const wchar_t* target;
};
constexpr TargetButton kTargets[] = {
    {IDC_TARGET_CONSOLE, L"vrx"}, {IDC_TARGET_WINDOWED, L"wvrx"}, {IDC_TARGET_WEB, L"web"}};
}  // namespace

// Display text and pattern are each null-terminated, and the literal's own terminator supplies the
// closing double null.
extern const wchar_t kProjectFilter[] = L"Project (*.vtproj)\0*.vtproj\0";

CNewProjectDlg::CNewProjectDlg() : CBaseDialog(IDD_NEWPROJECT) {}

void CNewProjectDlg::Browse() {
  // Only a successful prompt with exactly one result changes the path box; a cancelled prompt
  // leaves the box as it was.
  HRESULT hr = fileDialog.Prompt(m_window, FALSE, L"Create Project File", kProjectFilter, 0x82006);
  if (SUCCEEDED(hr) && fileDialog.results.count == 1) SetDlgItemTextW(m_window, IDC_PROJECT_PATH, fileDialog.results.data[0]);
}

void CNewProjectDlg::Accept() {
  if (GetWindowTextLengthW(GetDlgItem(m_window, IDC_PROJECT_PATH)) == 0) {
    SetFocus(GetDlgItem(m_window, IDC_BROWSE));
    return;
  }
  // If no target button is checked, OK leaves the dialog open.
  for (const TargetButton& button : kTargets) {
    if (IsDlgButtonChecked(m_window, button.id) == BST_CHECKED) {
      // wcsncpy leaves the string unterminated when the source reaches the limit, so the last slot
      // is zeroed by hand.
      wcsncpy(target, button.target, kTargetCapacity - 1);
      target[kTargetCapacity - 1] = 0;
      End(IDOK);
      return;
    }
  }
}

BOOL CNewProjectDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      CheckDlgButton(m_window, IDC_TARGET_CONSOLE, BST_CHECKED);
      SetFocus(GetDlgItem(m_window, IDC_TARGET_CONSOLE));
      if (Host()) Host()->CenterOnScreen();
      // Returning FALSE keeps the focus just given to the console button.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          Browse();
          *result = TRUE;
          return TRUE;
        case IDOK:
          Accept();
          *result = TRUE;
          return TRUE;
        case IDCANCEL:
          End(IDCANCEL);
          *result = TRUE;
          return TRUE;
      }
      break;
  }
  return FALSE;
}
