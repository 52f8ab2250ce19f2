/*
 * Editing commands of the editor control (typing, line breaks, clipboard copy and paste, find and
 * replace) and the notifications sent to the parent window. Each command goes through the model
 * and then EndCommand, which refreshes the scroll bars, the invalidated areas and the caret, then
 * reports a pending change and a caret move to the parent.
 */
#include <cwchar>

#include "EditorControl.h"

namespace {

const char16_t* AsText(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

// A failed model edit returns before EndCommand; the character notification for a single ':' or
// '}' is sent afterwards, so the parent sees the updated caret.
HRESULT CEditorControl::TypeCharacters(const char16_t* characters, int64_t length) {
  EEdit result = model.Type(characters, length);
  if (!Succeeded(result)) return ToHResult(result);
  EndCommand(true);
  if (length == 1 && (characters[0] == u':' || characters[0] == u'}')) NotifyCharacter(static_cast<wchar_t>(characters[0]));
  return S_OK;
}

HRESULT CEditorControl::InsertLineBreak() {
  EEdit result = model.InsertLineBreak();
  if (!Succeeded(result)) return ToHResult(result);
  EndCommand(true);
  NotifyCharacter(L'\n');
  return S_OK;
}

HRESULT CEditorControl::CopySelection() {
  int64_t start = SelectionStart();
  int64_t length = SelectionEnd() - start;
  if (length <= 0) return S_FALSE;
  // Keeps (length + 1) * sizeof(wchar_t) from overflowing SIZE_T.
  if (static_cast<uint64_t>(length) >= (SIZE_MAX / sizeof(wchar_t)) - 1) return E_OUTOFMEMORY;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length + 1) * sizeof(wchar_t));
  if (!memory) return E_OUTOFMEMORY;
  wchar_t* target = static_cast<wchar_t*>(GlobalLock(memory));
  if (!target) {
    GlobalFree(memory);
    return E_OUTOFMEMORY;
  }
  // The line ends go out as the text has them.
  Text().GetRange(start, reinterpret_cast<char16_t*>(target), length);
  target[length] = 0;
  GlobalUnlock(memory);
  if (!OpenClipboard(m_window)) {
    GlobalFree(memory);
    return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
  }
  EmptyClipboard();
  HRESULT hr = S_OK;
  // Once SetClipboardData succeeds the memory belongs to the system and is not freed here; on
  // failure it is freed.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
    GlobalFree(memory);
  }
  CloseClipboard();
  return hr;
}

// Returns S_FALSE when there is no Unicode text; EndCommand runs whether or not the paste worked.
STDMETHODIMP CEditorControl::Paste() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return S_FALSE;
  if (!OpenClipboard(m_window)) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
  HRESULT hr = S_FALSE;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (text) {
    // The terminator is looked for only inside the block, which another program filled.
    size_t limit = GlobalSize(data) / sizeof(wchar_t);
    size_t length = wcsnlen(text, limit);
    hr = ToHResult(model.Paste(AsText(text), static_cast<int64_t>(length)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  EndCommand(true);
  return hr;
}

bool CEditorControl::FindNext(bool forward) {
  int64_t length = static_cast<int64_t>(wcslen(findText));
  // An empty find text fails without a beep; only a search that finds nothing beeps.
  if (length == 0) return false;
  if (!model.FindNext(AsText(findText), length, findMatchCase, forward)) {
    MessageBeep(MB_OK);
    return false;
  }
  ScrollCaretIntoView(true);
  EndCommand(true);
  return true;
}

// An empty find text is refused with a count of 0; otherwise EndCommand runs whatever the model
// returns.
HRESULT CEditorControl::ReplaceAll(const wchar_t* find, const wchar_t* replacement, bool matchCase, int* replaced) {
  *replaced = 0;
  int64_t findLength = static_cast<int64_t>(wcslen(find));
  if (findLength == 0) return E_INVALIDARG;
  EEdit result = model.ReplaceAll(AsText(find), findLength, AsText(replacement),
                                  static_cast<int64_t>(wcslen(replacement)), matchCase, replaced);
  EndCommand(true);
  return ToHResult(result);
}

// Fills in the sender fields of the header; returns 0 when there is no window or parent.
LRESULT CEditorControl::Notify(NMHDR* header) {
  if (!m_window) return 0;
  HWND parent = GetParent(m_window);
  if (!parent) return 0;
  header->hwndFrom = m_window;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void CEditorControl::NotifyCaret() {
  int64_t caret = model.Caret();
  // Sent only when the caret has moved since the last report.
  if (caret == notifiedCaret) return;
  notifiedCaret = caret;
  EDITOR_CARET_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_CARET;
  int64_t line = CaretLine();
  notify.line = static_cast<INT32>(line);
  // Columns count UTF-16 units from the line start: caret 57 on a line starting at 50 gives column
  // 7.
  notify.column = static_cast<INT32>(caret - Text().LineStart(line));
  Notify(&notify.header);
}

void CEditorControl::NotifyChanged() {
  if (!m_window) return;
  HWND parent = GetParent(m_window);
  if (!parent) return;
  int id = GetDlgCtrlID(m_window);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EDITOR_COMMAND_CHANGED), reinterpret_cast<LPARAM>(m_window));
}

void CEditorControl::NotifyCharacter(wchar_t character) {
  int64_t caret = model.Caret();
  EDITOR_CHAR_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_CHAR;
  int64_t line = CaretLine();
  notify.line = static_cast<INT32>(line);
  notify.column = static_cast<INT32>(caret - Text().LineStart(line));
  notify.caret = caret;
  notify.character = character;
  // The flag is set while the parent handles the message, and the earlier value is put back so a
  // nested call does not clear an outer one.
  bool outer = inCharNotification;
  inCharNotification = true;
  Notify(&notify.header);
  inCharNotification = outer;
}

void CEditorControl::EndCommand(bool scrollToCaret) {
  if (!m_window) return;
  UpdateScrollBars();
  if (scrollToCaret) ScrollCaretIntoView(false);
  InvalidateChanges();
  PlaceCaret();
  if (changePending) {
    // Cleared before notifying, so a command the parent runs in response does not report the same
    // change twice.
    changePending = false;
    NotifyChanged();
  }
  NotifyCaret();
}
