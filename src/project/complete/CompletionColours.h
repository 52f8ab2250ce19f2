#pragma once
// What the completion list and the signature tip share: they are small pop-up windows beside
// the editor's caret that never take the focus, so every key still goes to the editor (which
// hands the list's keys on), and both follow the theme and the screen's DPI.
#include <windows.h>

struct CompletionColours {
  COLORREF background, text, dimText, selectedBackground, selectedText, border;
};
CompletionColours CompletionColoursFor(bool dark);

// The system's message font (already sized for the screen's DPI), bold or not; null on failure.
HFONT CreateCompletionFont(bool bold);

// The pop-ups' extended style: a tool window that never activates.
DWORD CompletionPopupExStyle();
