#pragma once
#include <windows.h>

// The word under the caret that the editor's context menu offers to find: the text after the
// last parenthesis before the caret, without leading blanks, '[' or '.', up to the next bracket,
// parenthesis, '.', ',' or ';'.
class CCaretWord {
 public:
  // S_FALSE when there is no word (it is then empty); kBufferTooSmall for 200 characters or
  // more, which leaves the word as it was.
  HRESULT Extract(const wchar_t* text, INT64 caret);
  const wchar_t* Text() const { return m_text; }

 private:
  wchar_t m_text[200] = {};
};
