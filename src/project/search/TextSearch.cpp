// Line-by-line matching for Find in Files: one pass over the text that jumps from one candidate
// first character to the next, and counts lines only up to the places it reports.
#include "TextSearch.h"

#include <cwchar>

namespace {

// Beyond ASCII the system's tables decide (the C library's stop at ASCII in the "C" locale);
// code is mostly ASCII, so the fast path is taken nearly always.
bool IsWordChar(wchar_t c) {
  if (c < 0x80) return c == L'_' || (c >= L'0' && c <= L'9') || ((c | 32) >= L'a' && (c | 32) <= L'z');
  return IsCharAlphaNumericW(c) != FALSE;
}

wchar_t Fold(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
  return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

wchar_t Unfold(wchar_t c) {
  if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
  return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

bool MatchesAt(const wchar_t* at, const TEXT_QUERY& query) {
  if (query.matchCase) return wmemcmp(at, query.text, query.length) == 0;
  for (UINT32 i = 0; i < query.length; ++i)
    if (Fold(at[i]) != Fold(query.text[i])) return false;
  return true;
}

// The next place at or after `from` whose character can start a match.
UINT32 NextCandidate(const wchar_t* text, UINT32 from, UINT32 last, const TEXT_QUERY& query) {
  const wchar_t first = query.text[0];
  const bool caseless = Fold(first) == first && Unfold(first) == first;
  if (query.matchCase || caseless) {
    // A character without case: the library's scan is the fastest way there.
    const wchar_t* hit = wmemchr(text + from, first, last - from);
    return hit ? static_cast<UINT32>(hit - text) : last;
  }
  const wchar_t folded = Fold(first);
  for (UINT32 i = from; i < last; ++i)
    if (Fold(text[i]) == folded) return i;
  return last;
}

bool IsLineBreak(wchar_t c) { return c == L'\n' || c == L'\r'; }

}  // namespace

HRESULT FindInText(const wchar_t* text, UINT32 length, const TEXT_QUERY& query, CLineMatches* sink) {
  if (!text || !query.text || query.length == 0 || query.length > length) return S_OK;
  const UINT32 last = length - query.length + 1;  // past the last place a match can start
  UINT32 line = 1, lineStart = 0, counted = 0;    // lines are counted up to `counted`
  UINT32 at = NextCandidate(text, 0, last, query);
  while (at < last) {
    bool found = MatchesAt(text + at, query);
    if (found && query.wholeWord)
      found = (at == 0 || !IsWordChar(text[at - 1])) &&
              (at + query.length >= length || !IsWordChar(text[at + query.length]));
    if (!found) {
      at = NextCandidate(text, at + 1, last, query);
      continue;
    }
    for (; counted < at; ++counted) {
      wchar_t c = text[counted];
      if (c == L'\r' && counted + 1 < length && text[counted + 1] == L'\n') ++counted;
      if (IsLineBreak(c)) {
        ++line;
        lineStart = counted + 1;
      }
    }
    UINT32 lineEnd = at;
    while (lineEnd < length && !IsLineBreak(text[lineEnd])) ++lineEnd;
    HRESULT hr = sink->OnLine(line, at - lineStart + 1, text + lineStart, lineEnd - lineStart);
    if (FAILED(hr)) return hr;
    // One row per line: go on after its end.
    at = lineEnd < last ? NextCandidate(text, lineEnd, last, query) : last;
  }
  return S_OK;
}
