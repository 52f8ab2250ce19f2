#pragma once

// Word characters for word-wise caret moves, double-click selection and undo steps: letters,
// digits and the underscore, and everything outside ASCII that is not a space.
inline bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         (c >= 0x80 && c != 0xA0 && c != 0x3000 && c != 0xFEFF);
}

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
