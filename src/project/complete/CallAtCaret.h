#pragma once
// Reading the text around the caret for completion: the name being typed, and the call whose
// arguments the caret stands in (for signature help).
#include <windows.h>
#include "Scrivel.h"

// True for the characters of a name: letters, digits, '_' and anything past ASCII.
bool IsNameChar(wchar_t c);
// Where the name that ends at `caret` starts (the caret itself when none ends there).
INT64 NameStartBefore(IEditorDocument* document, INT64 caret);

// True when `position` stands inside a string or a comment of its line ("." typed there is
// text, not a member access). A block comment opened on an earlier line is not seen.
bool IsInTextOrComment(IEditorDocument* document, INT64 position);

// The innermost call whose "(" is open at the caret: `nameEnd` is just after the callee's name
// (where completion finds what the name is), `argument` counts the commas before the caret at
// the call's own level (from 0). Strings, comments and brackets inside the arguments are passed
// over. False outside any call, or when the "(" follows no name (a grouping, a call's result).
bool FindCallAtCaret(IEditorDocument* document, INT64 caret, INT64* nameEnd, int* argument);
