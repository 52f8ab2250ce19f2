#pragma once

// The case rule of searching without matching case: two characters are the same when their
// simple capitals are, so that "é" finds "É" and "д" finds "Д". As in the system's ordinal
// comparison that ignores case, a letter whose capital leads back to another small letter
// (final "ς", long "ſ", dotless "ı", the micro sign, title-case digraphs) stays itself, and so
// do characters outside the basic plane and those whose capital is more than one ("ß").
char16_t FoldCase(char16_t c);

inline bool SameIgnoringCase(char16_t a, char16_t b) { return a == b || FoldCase(a) == FoldCase(b); }
