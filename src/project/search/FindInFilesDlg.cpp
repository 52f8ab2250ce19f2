/*
 * Runs the Find in Files dialog. The constructor seeds the text field, and OnInit fills the
 * controls and, in the dark theme, makes two brushes. OnDialogMessage routes initialisation,
 * control colouring and the OK and Cancel commands. OnOk copies the field and the two checkboxes
 * into the members the caller reads after the dialog ends, and it refuses an empty field. The
 * brushes live until the destructor; while m_face is null, every colour message falls back to the
 * default handling.
 */
#include "FindInFilesDlg.h"

#include <cwchar>
#include "resource.h"

namespace {

// The dark palette of the bottom pane's lists, so that the dialog sits with them.
const COLORREF kDarkFace = RGB(45, 45, 48);
const COLORREF kDarkField = RGB(31, 31, 34);
const COLORREF kDarkText = RGB(218, 218, 218);

}  // namespace

CFindInFilesDlg::CFindInFilesDlg(const ThemeState* theme, const wchar_t* initialText)
    : CBaseDialog(IDD_FIND_IN_FILES), m_theme(theme) {
  // A text of kMaxText characters or more would not fit with its terminator, so it is dropped and
  // the field starts empty, since m_text is zero-initialised.
  if (initialText && wcslen(initialText) < kMaxText) wcscpy(m_text, initialText);
}

CFindInFilesDlg::~CFindInFilesDlg() {
  // Both brushes are made in OnInit only in the dark theme, so either may still be null here.
  if (m_face) DeleteObject(m_face);
  if (m_field) DeleteObject(m_field);
}

void CFindInFilesDlg::OnInit() {
  HWND field = GetDlgItem(m_window, IDC_FIND_TEXT);
  // The edit control takes at most kMaxText - 1 characters, so the read in OnOk always fits m_text
  // with its terminator.
  SendMessageW(field, EM_LIMITTEXT, kMaxText - 1, 0);
  SetWindowTextW(field, m_text);
  CheckDlgButton(m_window, IDC_FIND_WHOLE_WORD, m_wholeWord ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_window, IDC_FIND_MATCH_CASE, m_matchCase ? BST_CHECKED : BST_UNCHECKED);
  if (m_theme) {
    ApplyDarkTitleBar(*m_theme, m_window);
    if (m_theme->isDark) {
      m_face = CreateSolidBrush(kDarkFace);
      m_field = CreateSolidBrush(kDarkField);
    }
  }
  // The text is selected whole, so that typing replaces the word taken from the caret.
  SendMessageW(field, EM_SETSEL, 0, -1);
  SetFocus(field);
  if (m_host) m_host->CenterOnScreen();
}

bool CFindInFilesDlg::OnOk() {
  GetDlgItemTextW(m_window, IDC_FIND_TEXT, m_text, kMaxText);
  // An empty field keeps the dialog open: the beep and the returned focus tell the user, and false
  // keeps End(IDOK) from being called.
  if (!m_text[0]) {
    MessageBeep(MB_OK);
    SetFocus(GetDlgItem(m_window, IDC_FIND_TEXT));
    return false;
  }
  m_wholeWord = IsDlgButtonChecked(m_window, IDC_FIND_WHOLE_WORD) == BST_CHECKED;
  m_matchCase = IsDlgButtonChecked(m_window, IDC_FIND_MATCH_CASE) == BST_CHECKED;
  return true;
}

BOOL CFindInFilesDlg::Colour(HDC dc, LRESULT* result) {
  if (!m_face) return FALSE;  // the light theme keeps the system's colours
  SetTextColor(dc, kDarkText);
  // Edit fields get the darker field colour and brush, set apart from the face colour of the rest
  // of the dialog.
  SetBkColor(dc, kDarkField);
  *result = reinterpret_cast<LRESULT>(m_field);
  return TRUE;
}

BOOL CFindInFilesDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      *result = FALSE;  // the focus is set already
      return TRUE;
    case WM_CTLCOLORDLG:
      // Returning FALSE for a colour message leaves it to the default handling, which is what the
      // light theme gets.
      if (!m_face) return FALSE;
      *result = reinterpret_cast<LRESULT>(m_face);
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      if (!m_face) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kDarkText);
      SetBkColor(dc, kDarkFace);
      *result = reinterpret_cast<LRESULT>(m_face);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
      return Colour(reinterpret_cast<HDC>(wParam), result);
    case WM_COMMAND:
      // OK ends the dialog only once OnOk accepts the text; either way the command counts as
      // handled.
      if (LOWORD(wParam) == IDOK) {
        if (OnOk()) End(IDOK);
        *result = 0;
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        End(IDCANCEL);
        *result = 0;
        return TRUE;
      }
      return FALSE;
  }
  (void)lParam;
  return FALSE;
}
