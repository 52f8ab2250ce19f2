/*
 * Gives the pop-ups their look: fixed colours in dark mode or the system's window colours
 * otherwise, the system message font (bold or regular), and a topmost tool-window style that never
 * activates.
 */
#include "CompletionColours.h"

CompletionColours CompletionColoursFor(bool dark) {
  if (dark)
    return CompletionColours{RGB(37, 37, 38), RGB(220, 220, 220), RGB(150, 150, 150), RGB(9, 71, 113),
                             RGB(255, 255, 255), RGB(85, 85, 85)};
  // Light mode reads the system colours on every call, so a changed Windows colour scheme shows at
  // the next paint.
  return CompletionColours{GetSysColor(COLOR_WINDOW),    GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_GRAYTEXT),
                           GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_WINDOWFRAME)};
}

HFONT CreateCompletionFont(bool bold) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  if (bold) metrics.lfMessageFont.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

DWORD CompletionPopupExStyle() { return WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST; }
