#include <cstdlib>
#include <cwchar>

#include "EditorControl.h"
#include "core/CharClass.h"
#include "core/TextSearch.h"

namespace {

const char16_t* AsText(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// A run of characters built up before it goes into the document in one edit.
class CTextBuilder {
 public:
  ~CTextBuilder() { free(data); }
  bool Append(const char16_t* text, int64_t count) {
    if (length + count > capacity) {
      int64_t grown = capacity * 2 > length + count ? capacity * 2 : length + count + 64;
      char16_t* buffer = static_cast<char16_t*>(realloc(data, static_cast<size_t>(grown) * sizeof(char16_t)));
      if (!buffer) return false;
      data = buffer;
      capacity = grown;
    }
    memcpy(data + length, text, static_cast<size_t>(count) * sizeof(char16_t));
    length += count;
    return true;
  }
  bool Append(char16_t c) { return Append(&c, 1); }
  char16_t* data = nullptr;
  int64_t length = 0;
  int64_t capacity = 0;
};

}  // namespace

void CEditorControl::SelectRange(int64_t newAnchor, int64_t newCaret) {
  int64_t length = Text().Length();
  anchor = newAnchor < 0 ? 0 : (newAnchor > length ? length : newAnchor);
  caret = newCaret < 0 ? 0 : (newCaret > length ? length : newCaret);
  desiredColumn = -1;
}

void CEditorControl::MoveCaret(int64_t position, bool extend, bool keepDesiredColumn) {
  int64_t keep = desiredColumn;
  SelectRange(extend ? anchor : position, position);
  if (keepDesiredColumn) desiredColumn = keep;
  document->History().BreakCoalescing();
}

int64_t CEditorControl::LineIndentEnd(int64_t line) const {
  const CTextStorage& text = Text();
  int64_t position = text.LineStart(line);
  int64_t end = text.LineEnd(line);
  while (position < end && IsBlank(text.CharAt(position))) ++position;
  return position;
}

HRESULT CEditorControl::ReplaceSelection(const char16_t* characters, int64_t length, ECoalesce coalesce) {
  int64_t start = SelectionStart();
  HRESULT hr = S_OK;
  if (HasSelection()) {
    CUndoHistory& history = document->History();
    history.BeginGroup();
    hr = document->Delete(start, SelectionEnd() - start, ECoalesce::None);
    if (SUCCEEDED(hr)) hr = document->Insert(start, characters, length, ECoalesce::None);
    history.EndGroup();
  } else {
    hr = document->Insert(start, characters, length, coalesce);
  }
  if (FAILED(hr)) return hr;
  SelectRange(start + length, start + length);
  return S_OK;
}

HRESULT CEditorControl::TypeCharacters(const char16_t* characters, int64_t length) {
  const CTextStorage& text = Text();
  HRESULT hr;
  if (overwrite && !HasSelection() && caret < text.LineEnd(CaretLine())) {
    // Overwriting replaces the character under the caret, a surrogate pair as a whole.
    int64_t next = AdjustToCharacter(text, caret + 1, true);
    CUndoHistory& history = document->History();
    history.BeginGroup();
    hr = document->Delete(caret, next - caret, ECoalesce::None);
    if (SUCCEEDED(hr)) hr = document->Insert(caret, characters, length, ECoalesce::None);
    history.EndGroup();
    if (SUCCEEDED(hr)) SelectRange(caret + length, caret + length);
  } else {
    hr = ReplaceSelection(characters, length, ECoalesce::Typing);
  }
  if (FAILED(hr)) return hr;
  EndCommand(true);
  if (length == 1 && (characters[0] == u':' || characters[0] == u'}')) NotifyCharacter(static_cast<wchar_t>(characters[0]));
  return S_OK;
}

HRESULT CEditorControl::InsertLineBreak() {
  const CTextStorage& text = Text();
  CTextBuilder inserted;
  bool ok = document->UsesCrLf() ? inserted.Append(u"\r\n", 2) : inserted.Append(u'\n');
  if (keepIndent) {
    int64_t line = text.LineFromPosition(SelectionStart());
    int64_t start = text.LineStart(line);
    int64_t end = LineIndentEnd(line);
    if (end > SelectionStart()) end = SelectionStart();
    for (int64_t p = start; ok && p < end; ++p) ok = inserted.Append(text.CharAt(p));
  }
  if (!ok) return E_OUTOFMEMORY;
  document->History().BreakCoalescing();
  HRESULT hr = ReplaceSelection(inserted.data, inserted.length, ECoalesce::None);
  if (FAILED(hr)) return hr;
  EndCommand(true);
  NotifyCharacter(L'\n');
  return S_OK;
}

HRESULT CEditorControl::DeleteSelection() {
  int64_t start = SelectionStart();
  HRESULT hr = document->Delete(start, SelectionEnd() - start, ECoalesce::None);
  if (SUCCEEDED(hr)) SelectRange(start, start);
  return hr;
}

HRESULT CEditorControl::Backspace(bool wholeWord) {
  if (HasSelection()) return DeleteSelection();
  if (caret == 0) return S_FALSE;
  const CTextStorage& text = Text();
  int64_t start = wholeWord ? PreviousWordStart(text, caret) : AdjustToCharacter(text, caret - 1, false);
  HRESULT hr = document->Delete(start, caret - start, wholeWord ? ECoalesce::None : ECoalesce::Backspace);
  if (SUCCEEDED(hr)) SelectRange(start, start);
  return hr;
}

HRESULT CEditorControl::DeleteForward(bool wholeWord) {
  if (HasSelection()) return DeleteSelection();
  const CTextStorage& text = Text();
  if (caret >= text.Length()) return S_FALSE;
  int64_t end = wholeWord ? NextWordStart(text, caret) : AdjustToCharacter(text, caret + 1, true);
  int64_t at = caret;
  HRESULT hr = document->Delete(at, end - at, wholeWord ? ECoalesce::None : ECoalesce::DeleteForward);
  if (SUCCEEDED(hr)) SelectRange(at, at);
  return hr;
}

HRESULT CEditorControl::IndentLines(bool outdent) {
  const CTextStorage& text = Text();
  int64_t firstLineOfBlock = text.LineFromPosition(SelectionStart());
  int64_t lastLineOfBlock = text.LineFromPosition(SelectionEnd());
  if (!outdent && firstLineOfBlock == lastLineOfBlock) {
    static const char16_t tab = u'\t';
    return ReplaceSelection(&tab, 1, ECoalesce::Typing);
  }
  // A selection ending at the very start of a line does not take that line along.
  if (lastLineOfBlock > firstLineOfBlock && SelectionEnd() == text.LineStart(lastLineOfBlock)) --lastLineOfBlock;
  bool forward = caret >= anchor;
  CUndoHistory& history = document->History();
  history.BreakCoalescing();
  history.BeginGroup();
  HRESULT hr = S_OK;
  for (int64_t line = firstLineOfBlock; SUCCEEDED(hr) && line <= lastLineOfBlock; ++line) {
    int64_t start = text.LineStart(line);
    if (!outdent) {
      if (text.LineEnd(line) > start) hr = document->Insert(start, u"\t", 1, ECoalesce::None);
      continue;
    }
    // One tab, or up to a tab stop's worth of spaces.
    int64_t remove = 0;
    if (text.CharAt(start) == u'\t') {
      remove = 1;
    } else {
      while (remove < tabWidth && text.CharAt(start + remove) == u' ') ++remove;
    }
    if (remove > 0) hr = document->Delete(start, remove, ECoalesce::None);
  }
  history.EndGroup();
  int64_t blockStart = text.LineStart(firstLineOfBlock);
  int64_t blockEnd = text.LineEnd(lastLineOfBlock);
  if (firstLineOfBlock == lastLineOfBlock && !HasSelection()) return hr;
  if (forward)
    SelectRange(blockStart, blockEnd);
  else
    SelectRange(blockEnd, blockStart);
  return hr;
}

HRESULT CEditorControl::CopySelection() {
  int64_t start = SelectionStart();
  int64_t length = SelectionEnd() - start;
  if (length <= 0) return S_FALSE;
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
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INTERNAL_ERROR);
    GlobalFree(memory);
  }
  CloseClipboard();
  return hr;
}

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
    hr = PasteText(text, static_cast<int64_t>(length));
    GlobalUnlock(data);
  }
  CloseClipboard();
  EndCommand(true);
  return hr;
}

HRESULT CEditorControl::PasteText(const wchar_t* text, int64_t length) {
  // Pasted line ends become those of the document, whichever kind the source had.
  CTextBuilder converted;
  const char16_t* source = AsText(text);
  bool crlf = document->UsesCrLf();
  bool ok = true;
  for (int64_t i = 0; ok && i < length; ++i) {
    char16_t c = source[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < length && source[i + 1] == u'\n') ++i;
      ok = crlf ? converted.Append(u"\r\n", 2) : converted.Append(u'\n');
    } else {
      ok = converted.Append(c);
    }
  }
  if (!ok) return E_OUTOFMEMORY;
  document->History().BreakCoalescing();
  HRESULT hr = ReplaceSelection(converted.data, converted.length, ECoalesce::None);
  document->History().BreakCoalescing();
  return hr;
}

bool CEditorControl::FindNext(bool forward) {
  int64_t length = static_cast<int64_t>(wcslen(findText));
  if (length == 0) return false;
  int64_t from = forward ? SelectionEnd() : SelectionStart();
  int64_t found = FindText(Text(), from, AsText(findText), length, findMatchCase, forward);
  if (found < 0) {
    MessageBeep(MB_OK);
    return false;
  }
  SelectRange(found, found + length);
  document->History().BreakCoalescing();
  ScrollCaretIntoView(true);
  EndCommand(true);
  return true;
}

HRESULT CEditorControl::ReplaceAll(const wchar_t* find, const wchar_t* replacement, bool matchCase, int* replaced) {
  *replaced = 0;
  int64_t findLength = static_cast<int64_t>(wcslen(find));
  int64_t replaceLength = static_cast<int64_t>(wcslen(replacement));
  if (findLength == 0) return E_INVALIDARG;
  CUndoHistory& history = document->History();
  history.BreakCoalescing();
  history.BeginGroup();
  HRESULT hr = S_OK;
  int64_t from = 0;
  for (;;) {
    int64_t found = FindText(Text(), from, AsText(find), findLength, matchCase, true);
    // The search wraps around; a match before where we stand is one already replaced.
    if (found < from) break;
    hr = document->Delete(found, findLength, ECoalesce::None);
    if (SUCCEEDED(hr)) hr = document->Insert(found, AsText(replacement), replaceLength, ECoalesce::None);
    if (FAILED(hr)) break;
    ++*replaced;
    from = found + replaceLength;
  }
  history.EndGroup();
  EndCommand(true);
  return hr;
}

LRESULT CEditorControl::Notify(NMHDR* header) {
  if (!m_window) return 0;
  HWND parent = GetParent(m_window);
  if (!parent) return 0;
  header->hwndFrom = m_window;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void CEditorControl::NotifyCaret() {
  if (caret == notifiedCaret) return;
  notifiedCaret = caret;
  EDITOR_CARET_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_CARET;
  int64_t line = CaretLine();
  notify.line = static_cast<INT32>(line);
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
  EDITOR_CHAR_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_CHAR;
  int64_t line = CaretLine();
  notify.line = static_cast<INT32>(line);
  notify.column = static_cast<INT32>(caret - Text().LineStart(line));
  notify.caret = caret;
  notify.character = character;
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
    changePending = false;
    NotifyChanged();
  }
  NotifyCaret();
}
