// The word under the caret that the editor's context menu offers to find.
#include <cwchar>
#include "HResult.h"
#include "WordAtCaret.h"

HRESULT CCaretWord::Extract(const wchar_t* text, INT64 caret) {
  if (!text || caret < 0) return E_INVALIDARG;
  const INT64 length = static_cast<INT64>(wcslen(text));
  if (caret > length) caret = length;
  // The word starts after the last parenthesis before the caret.
  INT64 start = 0;
  for (INT64 i = caret - 1; i >= 0; --i) {
    if (text[i] == L'(' || text[i] == L')') {
      start = i + 1;
      break;
    }
  }
  while (start < length && ((text[start] >= 9 && text[start] <= 13) || text[start] == L' ' || text[start] == L'[' ||
                            text[start] == L'.'))
    ++start;
  INT64 end = length;
  for (INT64 i = caret; i < length; ++i) {
    if (wcschr(L"]().,;", text[i])) {
      end = i;
      break;
    }
  }
  if (end < start) end = start;  // the caret sits in the blanks the start skipped
  const INT64 count = end - start;
  // No word (a blank line, a caret between brackets): nothing to offer.
  if (count == 0) {
    m_text[0] = 0;
    return S_FALSE;
  }
  if (count > static_cast<INT64>(sizeof(m_text) / sizeof(m_text[0])) - 1) return kBufferTooSmall;
  wmemcpy(m_text, text + start, static_cast<size_t>(count));
  m_text[count] = 0;
  return S_OK;
}
