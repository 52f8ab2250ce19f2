/*
 * Builds the editor's Find, Replace and Go to Line dialogs in memory with CDialogTemplate, runs
 * each one modally, and also runs the font and background-colour choosers. Each dialog procedure
 * gets a small state struct through the lParam of WM_INITDIALOG, stores it in DWLP_USER and reads
 * it back on every later message. The Find procedure writes the typed search text, replacement and
 * case flag straight into the editor's fields and calls the editor's FindNext, ReplaceAll and
 * model, so the editor follows each button press while the dialog stays open. Each Show method
 * holds a reference on the editor for the whole modal loop and then gives focus back to the editor
 * window.
 */
#include "EditorControl.h"

#include <commdlg.h>

#include <cstdlib>
#include <cwchar>

#include "DialogTemplate.h"
#include "core/TextSearch.h"

namespace {

// Control IDs shared by the templates built in the Show methods and the procedures that look the
// controls up; kStatus is the status line in Find and the prompt label in Go to Line.
enum : WORD {
  kFindEdit = 100,
  kReplaceEdit = 101,
  kMatchCase = 102,
  kFindPrevious = 103,
  kReplaceOne = 104,
  kReplaceAll = 105,
  kStatus = 106,
  kLineEdit = 110,
};

// The top-level window owns the dialogs, so a modal dialog disables the whole frame and not just
// the editor; with no root the editor window itself is the owner.
HWND DialogOwner(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  return root ? root : window;
}

}  // namespace

// The Find and Replace dialogs: they stay open while the user steps through the matches, and
// act on the editor directly.
struct CFindDialog {
  // The editor this dialog reads from and writes into, for as long as the modal loop runs.
  CEditorControl* editor;
  // Which layout was built; Proc does not read it.
  bool replace;

  // Every button except Close first copies the three inputs back into the editor, so searches,
  // Replace All and the next dialog all use what is typed now.
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer, so messages that arrive before it fall through
    // to the check below.
    CFindDialog* self = reinterpret_cast<CFindDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
      self = reinterpret_cast<CFindDialog*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      CEditorControl* editor = self->editor;
      // A selection within one line is what the user most likely wants to find.
      int64_t start = editor->SelectionStart();
      int64_t end = editor->SelectionEnd();
      const CTextStorage& text = editor->Text();
      // Seeds the find text from a non-empty selection that is shorter than 255 characters and
      // starts and ends on one line, so the text and its terminator fit the 256-character buffer;
      // a selection from 10 to 15 copies 5 characters and puts the terminator at index 5.
      if (end > start && end - start < 255 && text.LineFromPosition(start) == text.LineFromPosition(end)) {
        text.GetRange(start, reinterpret_cast<char16_t*>(editor->findText), end - start);
        editor->findText[end - start] = 0;
      }
      SetDlgItemTextW(dialog, kFindEdit, editor->findText);
      SetDlgItemTextW(dialog, kReplaceEdit, editor->replaceText);
      CheckDlgButton(dialog, kMatchCase, editor->findMatchCase ? BST_CHECKED : BST_UNCHECKED);
      // Selects all of the find text so that typing replaces it.
      SendDlgItemMessageW(dialog, kFindEdit, EM_SETSEL, 0, -1);
      return TRUE;
    }
    if (message != WM_COMMAND || !self) return FALSE;
    CEditorControl* editor = self->editor;
    WORD id = LOWORD(wParam);
    if (id == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    // Edit-control notifications and other commands are left to the dialog manager.
    if (id != IDOK && id != kFindPrevious && id != kReplaceOne && id != kReplaceAll) return FALSE;
    GetDlgItemTextW(dialog, kFindEdit, editor->findText, 256);
    GetDlgItemTextW(dialog, kReplaceEdit, editor->replaceText, 256);
    editor->findMatchCase = IsDlgButtonChecked(dialog, kMatchCase) == BST_CHECKED;
    wchar_t status[64] = L"";
    // Replace All only reports its count in the status line and does not search afterwards.
    if (id == kReplaceAll) {
      int replaced = 0;
      editor->ReplaceAll(editor->findText, editor->replaceText, editor->findMatchCase, &replaced);
      swprintf(status, 64, L"%d replaced", replaced);
    } else {
      if (id == kReplaceOne && editor->HasSelection()) {
        // Replaces the selection only when it is a match, then moves on to the next one.
        int64_t length = static_cast<int64_t>(wcslen(editor->findText));
        int64_t start = editor->SelectionStart();
        // The selection must be exactly as long as the find text and match it at its start, so a
        // selection the user moved elsewhere is never overwritten.
        bool match = editor->SelectionEnd() - start == length &&
                     MatchesAt(editor->Text(), start, reinterpret_cast<const char16_t*>(editor->findText), length,
                               editor->findMatchCase);
        if (match) {
          // Breaking coalescing and passing ECoalesce::None keeps this replacement a separate undo
          // step from any typing before it.
          editor->document->History().BreakCoalescing();
          editor->model.ReplaceSelection(reinterpret_cast<const char16_t*>(editor->replaceText),
                                   static_cast<int64_t>(wcslen(editor->replaceText)), ECoalesce::None);
          editor->EndCommand(true);
        }
      }
      // Find Next and Replace both search forwards afterwards and only Find Previous searches
      // back; an empty status clears an earlier message.
      if (!editor->FindNext(id != kFindPrevious)) wcscpy(status, L"Not found");
    }
    SetDlgItemTextW(dialog, kStatus, status);
    return TRUE;
  }
};

// Lays out controls in dialog units: the Replace layout moves the check box and status line from
// row 40 down to row 58 and adds the replace row and two buttons. Returns E_OUTOFMEMORY if any
// template step fails, the Win32 error if the dialog cannot be created, and S_OK however the user
// closed it.
STDMETHODIMP CEditorControl::ShowFind(bool replace) {
  if (!m_window) return E_HANDLE;
  CDialogTemplate dialog;
  short bottom = replace ? 58 : 40;
  // The dialog is 20 units taller than the check-box row: 60 for Find, 78 for Replace.
  bool ok = dialog.Begin(replace ? L"Replace" : L"Find", 260, static_cast<short>(bottom + 20)) &&
            dialog.Add(DIALOG_STATIC, L"Fi&nd what:", 0xFFFF, 7, 9, 48, 8, SS_LEFT) &&
            dialog.Add(DIALOG_EDIT, L"", kFindEdit, 58, 7, 130, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
  if (replace) {
    ok = ok && dialog.Add(DIALOG_STATIC, L"Re&place with:", 0xFFFF, 7, 27, 48, 8, SS_LEFT) &&
         dialog.Add(DIALOG_EDIT, L"", kReplaceEdit, 58, 25, 130, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
  }
  ok = ok && dialog.Add(DIALOG_BUTTON, L"Match &case", kMatchCase, 7, bottom, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP) &&
       dialog.Add(DIALOG_STATIC, L"", kStatus, 7, static_cast<short>(bottom + 10), 120, 8, SS_LEFT) &&
       dialog.Add(DIALOG_BUTTON, L"Find &Next", IDOK, 196, 6, 58, 14, BS_DEFPUSHBUTTON | WS_TABSTOP) &&
       dialog.Add(DIALOG_BUTTON, L"Find &Previous", kFindPrevious, 196, 23, 58, 14, BS_PUSHBUTTON | WS_TABSTOP);
  if (replace) {
    ok = ok && dialog.Add(DIALOG_BUTTON, L"&Replace", kReplaceOne, 196, 40, 58, 14, BS_PUSHBUTTON | WS_TABSTOP) &&
         dialog.Add(DIALOG_BUTTON, L"Replace &All", kReplaceAll, 196, 57, 58, 14, BS_PUSHBUTTON | WS_TABSTOP);
  }
  // Close sits under the last button of each layout: Find Previous at 23 in Find, Replace All at
  // 57 in Replace.
  ok = ok && dialog.Add(DIALOG_BUTTON, L"Close", IDCANCEL, 196, static_cast<short>(replace ? 74 : 40), 58, 14,
                        BS_PUSHBUTTON | WS_TABSTOP);
  if (!ok) return E_OUTOFMEMORY;
  // A stack object is enough because DialogBoxIndirectParamW returns only after EndDialog.
  CFindDialog state = {this, replace};
  AddRef();
  INT_PTR result = DialogBoxIndirectParamW(instance, dialog.Get(), DialogOwner(m_window), CFindDialog::Proc,
                                           reinterpret_cast<LPARAM>(&state));
  Release();
  // -1 means the dialog could not be created; a zero error code still yields a failure HRESULT.
  if (result == -1) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
  // The window is checked again because it can be gone once the modal loop ends.
  if (m_window) SetFocus(m_window);
  return S_OK;
}

namespace {

// lines is the line count used as the upper bound; chosen holds the caret's zero-based line going
// in and the user's zero-based choice coming out.
struct GO_TO_LINE {
  int64_t lines;
  int64_t chosen;
};

INT_PTR CALLBACK GoToLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GO_TO_LINE* state = reinterpret_cast<GO_TO_LINE*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    state = reinterpret_cast<GO_TO_LINE*>(lParam);
    wchar_t label[80];
    swprintf(label, 80, L"&Line number (1 - %lld):", static_cast<long long>(state->lines));
    SetDlgItemTextW(dialog, kStatus, label);
    wchar_t current[32];
    // The edit box starts with the current line, 1-based.
    swprintf(current, 32, L"%lld", static_cast<long long>(state->chosen + 1));
    SetDlgItemTextW(dialog, kLineEdit, current);
    SendDlgItemMessageW(dialog, kLineEdit, EM_SETSEL, 0, -1);
    return TRUE;
  }
  if (message != WM_COMMAND || !state) return FALSE;
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK) return FALSE;
  wchar_t typed[32] = L"";
  GetDlgItemTextW(dialog, kLineEdit, typed, 32);
  wchar_t* end = nullptr;
  long long line = wcstoll(typed, &end, 10);
  // Only whole decimal text from 1 to lines is taken: with 120 lines, "0", "121", an empty box and
  // "12a" are refused, while "45" stores chosen 44.
  if (end == typed || *end != 0 || line < 1 || line > state->lines) {
    // Out of range: the dialog stays, with the number selected for another try.
    MessageBeep(MB_ICONWARNING);
    SendDlgItemMessageW(dialog, kLineEdit, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kLineEdit));
    return TRUE;
  }
  state->chosen = line - 1;
  EndDialog(dialog, IDOK);
  return TRUE;
}

}  // namespace

// Returns S_FALSE on Cancel, GoToLine's result on OK, and the Win32 error if the dialog could not
// be created; focus goes back to the editor before the reference is released.
HRESULT CEditorControl::ShowGoToLine() {
  if (!m_window) return E_HANDLE;
  CDialogTemplate dialog;
  bool ok = dialog.Begin(L"Go to Line", 180, 62) &&
            dialog.Add(DIALOG_STATIC, L"", kStatus, 7, 7, 166, 8, SS_LEFT) &&
            dialog.Add(DIALOG_EDIT, L"", kLineEdit, 7, 18, 166, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL) &&
            dialog.Add(DIALOG_BUTTON, L"OK", IDOK, 69, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP) &&
            dialog.Add(DIALOG_BUTTON, L"Cancel", IDCANCEL, 123, 40, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  if (!ok) return E_OUTOFMEMORY;
  GO_TO_LINE state = {Text().Lines(), CaretLine()};
  AddRef();
  INT_PTR result = DialogBoxIndirectParamW(instance, dialog.Get(), DialogOwner(m_window), GoToLineProc,
                                           reinterpret_cast<LPARAM>(&state));
  HRESULT hr = S_FALSE;
  if (result == IDOK && m_window) hr = GoToLine(0, state.chosen);
  if (result == -1) hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
  if (m_window) SetFocus(m_window);
  Release();
  return hr;
}

// The font dialog runs first and, on success, the new font is applied before the colour dialog
// opens. Cancelling the font dialog returns E_ABORT and skips the colour dialog, but cancelling
// the colour dialog still returns S_OK. The int argument is not used.
STDMETHODIMP CEditorControl::ChooseFontAndColours(COLORREF* customColours, int, bool* coloursChanged, int* pointSize) {
  if (!customColours || !coloursChanged || !pointSize) return E_POINTER;
  if (!m_window) return E_HANDLE;
  *coloursChanged = false;
  LOGFONTW logFont = {};
  // The dialog opens at the editor's current font.
  if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return E_UNEXPECTED;
  CHOOSEFONTW fontChoice = {};
  fontChoice.lStructSize = sizeof(fontChoice);
  fontChoice.hwndOwner = DialogOwner(m_window);
  fontChoice.lpLogFont = &logFont;
  // Only fixed-pitch screen fonts without vertical faces are offered.
  fontChoice.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
  AddRef();
  if (!ChooseFontW(&fontChoice)) {
    DWORD error = CommDlgExtendedError();
    Release();
    // A zero extended error means the user cancelled the dialog rather than it failing.
    return error ? HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) : E_ABORT;
  }
  HFONT chosen = CreateFontIndirectW(&logFont);
  if (!chosen) {
    Release();
    return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
  }
  // iPointSize is in tenths of a point, so 105 reports 10.
  SetFont(chosen, TRUE);
  *pointSize = fontChoice.iPointSize / 10;

  // The colour chosen paints the background of the text in the current theme; the dialog's
  // custom-colour slots are the caller's, handed back changed if the user edited them.
  COLORREF slots[16];
  // customColours must hold 16 entries; the dialog edits a copy so that changes can be detected
  // afterwards.
  memcpy(slots, customColours, sizeof(slots));
  CHOOSECOLORW colourChoice = {};
  colourChoice.lStructSize = sizeof(colourChoice);
  colourChoice.hwndOwner = DialogOwner(m_window);
  colourChoice.rgbResult = palette.paper;
  colourChoice.lpCustColors = slots;
  colourChoice.Flags = CC_RGBINIT | CC_ANYCOLOR;
  if (ChooseColorW(&colourChoice)) {
    // The paper colour is kept per theme, index 1 for dark and 0 for light, and UpdatePalette
    // rebuilds the palette from it before the repaint.
    chosenPaper[dark ? 1 : 0] = colourChoice.rgbResult;
    UpdatePalette();
    Repaint();
  }
  // The slots are compared whether or not a colour was chosen.
  if (memcmp(slots, customColours, sizeof(slots)) != 0) {
    memcpy(customColours, slots, sizeof(slots));
    *coloursChanged = true;
  }
  Release();
  return S_OK;
}
