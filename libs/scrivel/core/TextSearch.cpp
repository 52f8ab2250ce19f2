/*
 * Column arithmetic, word movement and plain-text search over a CTextStorage, working character by
 * character through CharAt or ForEachSegment. The column functions fold Advance over a range. The
 * word functions class each character as blank, word, other or line end and move over runs of one
 * class. FindText tries MatchesAt at each start and wraps once, and AdjustToCharacter keeps
 * results off the inside of a surrogate pair or a CR LF.
 */
#include "TextSearch.h"

#include "CaseFold.h"
#include "CharClass.h"

namespace {

// 0 blank, 1 word, 2 other, 3 line end.
int ClassOf(char16_t c) {
  if (c == u'\r' || c == u'\n') return 3;
  if (IsBlank(c)) return 0;
  return IsWordChar(c) ? 1 : 2;
}

}  // namespace

// Walks the stored runs directly. With tabWidth 4, "a\tb" from column 0 reaches 1, then 4, then 5.
int64_t ColumnOfPosition(const CTextStorage& text, int64_t from, int64_t position, int tabWidth, int64_t fromColumn) {
  int64_t column = fromColumn;
  text.ForEachSegment(from, position - from, [&column, tabWidth](const char16_t* run, int64_t runLength) {
    for (int64_t i = 0; i < runLength; ++i) column = Advance(run[i], column, tabWidth);
  });
  return column;
}

int64_t ColumnOfPositionSeeingTabs(const CTextStorage& text, int64_t from, int64_t position, int tabWidth,
                                   int64_t fromColumn, bool* sawTab) {
  int64_t column = fromColumn;
  bool tab = false;
  text.ForEachSegment(from, position - from, [&column, &tab, tabWidth](const char16_t* run, int64_t runLength) {
    for (int64_t i = 0; i < runLength; ++i) {
      char16_t c = run[i];
      tab |= c == u'\t';
      column = Advance(c, column, tabWidth);
    }
  });
  *sawTab = tab;
  return column;
}

int64_t PositionOfColumn(const CTextStorage& text, int64_t from, int64_t lineEnd, int64_t column, int tabWidth,
                         int64_t fromColumn) {
  int64_t current = fromColumn;
  // Stops at the first character whose next column passes `column`, so a column inside a tab lands
  // on the tab. For a tab at column 0, width 4 and column 2, next is 4 > 2, so the tab's position
  // is returned. Stepping back off a low surrogate gives the pair's start.
  for (int64_t position = from; position < lineEnd; ++position) {
    char16_t c = text.CharAt(position);
    int64_t next = Advance(c, current, tabWidth);
    if (next > column) return AdjustToCharacter(text, position, false);
    current = next;
  }
  return lineEnd;
}

bool MatchesAt(const CTextStorage& text, int64_t position, const char16_t* needle, int64_t needleLength,
               bool matchCase) {
  if (position < 0 || needleLength > text.Length() - position) return false;
  for (int64_t i = 0; i < needleLength; ++i) {
    char16_t c = text.CharAt(position + i);
    if (matchCase ? c != needle[i] : !SameIgnoringCase(c, needle[i])) return false;
  }
  return true;
}

int64_t AdjustToCharacter(const CTextStorage& text, int64_t position, bool forward) {
  // Positions at or beyond either end are clamped to [0, Length()] and need no other adjustment.
  if (position <= 0 || position >= text.Length()) return position < 0 ? 0 : (position > text.Length() ? text.Length() : position);
  char16_t c = text.CharAt(position);
  char16_t before = text.CharAt(position - 1);
  // Only a low surrogate after a high one, or an LF after a CR, counts as the inside of a
  // character.
  bool inside = (IsLowSurrogate(c) && IsHighSurrogate(before)) || (c == u'\n' && before == u'\r');
  if (!inside) return position;
  return forward ? position + 1 : position - 1;
}

int64_t NextWordStart(const CTextStorage& text, int64_t position) {
  int64_t length = text.Length();
  if (position >= length) return length;
  int kind = ClassOf(text.CharAt(position));
  // At a line end the move passes the whole line break. From the CR of a CR LF, position+1 lands
  // on the LF and is pushed one further.
  if (kind == 3) return AdjustToCharacter(text, position + 1, true);
  while (position < length && ClassOf(text.CharAt(position)) == kind) ++position;
  while (position < length && ClassOf(text.CharAt(position)) == 0) ++position;
  return position;
}

int64_t PreviousWordStart(const CTextStorage& text, int64_t position) {
  if (position <= 0) return 0;
  while (position > 0 && ClassOf(text.CharAt(position - 1)) == 0) --position;
  if (position == 0) return 0;
  int kind = ClassOf(text.CharAt(position - 1));
  // A line break before the blanks stops the move just before it, and before its CR when it is CR
  // LF.
  if (kind == 3) return AdjustToCharacter(text, position - 1, false);
  while (position > 0 && ClassOf(text.CharAt(position - 1)) == kind) --position;
  return position;
}

void WordAround(const CTextStorage& text, int64_t position, int64_t* start, int64_t* end) {
  int64_t length = text.Length();
  int kind = position < length ? ClassOf(text.CharAt(position)) : 3;
  // At a line end or the text's end, the character before decides, so a double-click just after a
  // word still takes the word.
  if (kind == 3 && position > 0) kind = ClassOf(text.CharAt(position - 1));
  if (kind == 3) {
    *start = *end = position;
    return;
  }
  int64_t s = position;
  int64_t e = position;
  while (s > 0 && ClassOf(text.CharAt(s - 1)) == kind) --s;
  while (e < length && ClassOf(text.CharAt(e)) == kind) ++e;
  *start = s;
  *end = e;
}

int64_t FindText(const CTextStorage& text, int64_t from, const char16_t* needle, int64_t needleLength,
                 bool matchCase, bool forward) {
  int64_t length = text.Length();
  if (needleLength <= 0 || needleLength > length) return -1;
  int64_t last = length - needleLength;
  if (from < 0) from = 0;
  if (from > length) from = length;
  if (forward) {
    for (int64_t p = from; p <= last; ++p)
      if (MatchesAt(text, p, needle, needleLength, matchCase)) return p;
    for (int64_t p = 0; p < from && p <= last; ++p)
      if (MatchesAt(text, p, needle, needleLength, matchCase)) return p;
  } else {
    // Backward matches must end at or before `from`. With length 10, needle 3 and from 5, start is
    // 2, so the scan covers 2, 1, 0 and then wraps over 7 down to 3.
    int64_t start = from - needleLength;
    if (start > last) start = last;
    for (int64_t p = start; p >= 0; --p)
      if (MatchesAt(text, p, needle, needleLength, matchCase)) return p;
    for (int64_t p = last; p > start; --p)
      if (MatchesAt(text, p, needle, needleLength, matchCase)) return p;
  }
  return -1;
}
