#pragma once
#include <cstdint>
#include "CharClass.h"
#include "TextStorage.h"

// Column arithmetic, word boundaries and search over a CTextStorage. Columns count one per
// character, tabs advance to the next tab stop, and the low half of a surrogate pair takes no
// column of its own, so that with a fixed-pitch font a column is a fixed width.

// The column after `c`, which starts at `column`.
inline int64_t Advance(char16_t c, int64_t column, int tabWidth) {
  if (c == u'\t') return (column / tabWidth + 1) * tabWidth;
  if (IsLowSurrogate(c)) return column;
  return column + 1;
}

// The column of `position`, counting from `from`, which stands at column `fromColumn`.
int64_t ColumnOfPosition(const CTextStorage& text, int64_t from, int64_t position, int tabWidth,
                         int64_t fromColumn = 0);

// As ColumnOfPosition, also telling whether a tab lies on [from, position).
int64_t ColumnOfPositionSeeingTabs(const CTextStorage& text, int64_t from, int64_t position, int tabWidth,
                                   int64_t fromColumn, bool* sawTab);

// The position on [from, lineEnd] of the character that covers `column` (the line's end when
// the line is shorter); `from` stands at column `fromColumn`.
int64_t PositionOfColumn(const CTextStorage& text, int64_t from, int64_t lineEnd, int64_t column, int tabWidth,
                         int64_t fromColumn = 0);

// Ctrl+Right: past the rest of the current word class and any blanks after it; stops at a line end.
int64_t NextWordStart(const CTextStorage& text, int64_t position);
// Ctrl+Left: back over blanks, then to the start of the word class before them.
int64_t PreviousWordStart(const CTextStorage& text, int64_t position);
// The word (or run of other non-blank characters, or blanks) around the position.
void WordAround(const CTextStorage& text, int64_t position, int64_t* start, int64_t* end);

// Moves off the low half of a surrogate pair or the LF of a CR LF in the given direction.
int64_t AdjustToCharacter(const CTextStorage& text, int64_t position, bool forward);

// Whether `needle` stands at `position`; without matchCase, by the rule of CaseFold.h. Find and
// the Replace button's check of the selection both go through it, so they agree.
bool MatchesAt(const CTextStorage& text, int64_t position, const char16_t* needle, int64_t needleLength,
               bool matchCase);

// Finds `needle` starting at `from` (forward) or ending at or before `from` (backward); wraps
// around once. Returns the match position or -1.
int64_t FindText(const CTextStorage& text, int64_t from, const char16_t* needle, int64_t needleLength,
                 bool matchCase, bool forward);
