#include "CallAtCaret.h"

namespace {

// How far back a call may have opened: a call's argument list longer than this is rare, and the
// scan runs on every keystroke inside one.
constexpr INT64 kScanLimit = 4000;
constexpr int kMaxDepth = 64;

struct COpenBracket {
  INT64 position;
  wchar_t bracket;
  int commas;
};

}  // namespace

bool IsNameChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c >= 0x80;
}

INT64 NameStartBefore(IEditorDocument* document, INT64 caret) {
  INT64 start = caret;
  while (start > 0 && IsNameChar(document->CharAt(start - 1))) --start;
  return start;
}

bool IsInTextOrComment(IEditorDocument* document, INT64 position) {
  for (INT64 at = document->LineStart(document->LineFromPosition(position)); at < position; ++at) {
    const wchar_t c = document->CharAt(at);
    if (c == L'"' || c == L'\'') {
      for (++at; at < position && document->CharAt(at) != c; ++at)
        if (document->CharAt(at) == L'\\') ++at;
      if (at >= position) return true;
    } else if (c == L'/' && at + 1 < position && document->CharAt(at + 1) == L'/') {
      return true;
    } else if (c == L'/' && at + 1 < position && document->CharAt(at + 1) == L'*') {
      for (at += 2; at + 1 < position && !(document->CharAt(at) == L'*' && document->CharAt(at + 1) == L'/'); ++at) {
      }
      if (at + 1 >= position) return true;
      ++at;  // past the "*/"
    }
  }
  return false;
}

bool FindCallAtCaret(IEditorDocument* document, INT64 caret, INT64* nameEnd, int* argument) {
  // Forward from a line start some way back, so that strings and comments read the right way
  // round; brackets still open at the caret are the ones around it.
  INT64 from = caret > kScanLimit ? caret - kScanLimit : 0;
  from = document->LineStart(document->LineFromPosition(from));
  COpenBracket open[kMaxDepth];
  int depth = 0;
  for (INT64 at = from; at < caret; ++at) {
    const wchar_t c = document->CharAt(at);
    if (c == L'"' || c == L'\'') {
      for (++at; at < caret; ++at) {
        const wchar_t s = document->CharAt(at);
        if (s == L'\\') ++at;
        else if (s == c || s == L'\n') break;
      }
    } else if (c == L'/' && document->CharAt(at + 1) == L'/') {
      while (at < caret && document->CharAt(at) != L'\n') ++at;
    } else if (c == L'(' || c == L'[' || c == L'{') {
      if (depth == kMaxDepth) return false;
      open[depth++] = COpenBracket{at, c, 0};
    } else if (c == L')' || c == L']' || c == L'}') {
      if (depth > 0) --depth;
    } else if (c == L',' && depth > 0) {
      ++open[depth - 1].commas;
    }
  }
  // Inside an array's elements the call around it is still the one being written; inside a
  // closure's body or a map it is not.
  while (depth > 0 && open[depth - 1].bracket == L'[') --depth;
  if (depth > 0 && open[depth - 1].bracket == L'{') return false;
  if (depth == 0) return false;
  INT64 end = open[depth - 1].position;
  while (end > 0 && (document->CharAt(end - 1) == L' ' || document->CharAt(end - 1) == L'\t')) --end;
  if (end == 0 || !IsNameChar(document->CharAt(end - 1))) return false;
  *nameEnd = end;
  *argument = open[depth - 1].commas;
  return true;
}
