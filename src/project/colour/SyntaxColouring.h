#pragma once
#include <windows.h>
#include "Scrivel.h"
#include "TNamedMap.h"

// The colours of one theme (the keyword table's words, strings and comments) and the colouring
// of one drawn line with them. The project window keeps one and rebuilds it when the theme
// changes.
class CSyntaxColouring {
 public:
  HRESULT Build(bool dark);
  void Clear() { m_keywordColours.Clear(); }
  void ColourLine(EDITOR_COLOUR_REQUEST* request) const;

 private:
  void ColourWord(EDITOR_COLOUR_REQUEST* request, wchar_t before, int start, int end) const;

  enum { kStringColourIndex, kCommentTextIndex, kCommentBackgroundIndex };

  TNamedMap m_keywordColours;
  COLORREF m_syntaxColours[3] = {};
};
