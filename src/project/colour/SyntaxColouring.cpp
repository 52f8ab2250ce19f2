// Syntax colouring: the keyword map for the current theme and the colouring of one drawn line.
#include "SyntaxColouring.h"
#include "KeywordTable.h"

namespace {
// Colours that are not words of the table, as [light, dark].
constexpr COLORREF kStringColour[2] = {0x000050, 0x5050FF};
constexpr COLORREF kCommentText[2] = {0xFFFFFF, 0xF0DCDC};
constexpr COLORREF kCommentBackground[2] = {0xFF0000, 0x6E5A5A};

// Longer runs of letters are no words of the language; skipping them keeps the look-up bounded.
constexpr int kLongestWord = 63;

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
}  // namespace

HRESULT CSyntaxColouring::Build(bool dark) {
  m_keywordColours.Clear();
  for (int i = 0; i < kKeywordCount; ++i) {
    const KEYWORD_ENTRY& row = g_keywordTable[i];
    HRESULT hr = m_keywordColours.Add(row.word, dark ? row.dark : row.light);
    if (FAILED(hr)) return hr;
  }
  m_syntaxColours[kStringColourIndex] = kStringColour[dark];
  m_syntaxColours[kCommentTextIndex] = kCommentText[dark];
  m_syntaxColours[kCommentBackgroundIndex] = kCommentBackground[dark];
  return S_OK;
}

void CSyntaxColouring::ColourWord(EDITOR_COLOUR_REQUEST* request, wchar_t before, int start, int end) const {
  if (before == L'.') return;  // a member name, not the language's word
  if (end - start > kLongestWord) return;
  int64_t position = 0;
  if (!m_keywordColours.Search(request->text + start, static_cast<size_t>(end - start), &position)) return;
  COLORREF colour = m_keywordColours.entries.data[position].value;
  for (int i = start; i < end; ++i) request->colours[i].text = colour;
}

void CSyntaxColouring::ColourLine(EDITOR_COLOUR_REQUEST* request) const {
  const int count = request->count;
  if (count <= 0 || !request->text || !request->colours) return;
  const wchar_t* text = request->text;
  EDITOR_CHAR_COLOUR* colours = request->colours;
  const COLORREF stringColour = m_syntaxColours[kStringColourIndex];
  bool inString = false;
  int wordStart = -1;
  wchar_t beforeWord = 0, previous = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t c = text[i];
    if (c == L'"') {
      if (inString) {
        if (previous != L'\\') inString = false;  // an escaped quote goes on with the string
      } else {
        if (wordStart >= 0) {
          ColourWord(request, beforeWord, wordStart, i);
          wordStart = -1;
        }
        inString = true;
      }
      colours[i].text = stringColour;
    } else if (inString) {
      colours[i].text = stringColour;
    } else if (IsAsciiLetter(c)) {
      if (wordStart < 0) {
        wordStart = i;
        beforeWord = previous;
      }
    } else if (wordStart >= 0) {
      ColourWord(request, beforeWord, wordStart, i);
      wordStart = -1;
    } else if (c == L'/' && previous == L'/') {
      for (int k = i - 1; k < count; ++k) {
        colours[k].text = m_syntaxColours[kCommentTextIndex];
        colours[k].background = m_syntaxColours[kCommentBackgroundIndex];
      }
      return;
    }
    previous = c;
  }
  if (wordStart >= 0) ColourWord(request, beforeWord, wordStart, count);
}
