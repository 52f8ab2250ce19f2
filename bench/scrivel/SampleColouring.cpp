/*
 * Colours one line of script text for an editor colour request in a single left-to-right scan.
 * Letters gather into words, and each finished word is looked up by binary search in an ordinally
 * sorted table of keywords and built-in functions. Double-quoted strings are coloured through
 * their closing quote. Two slashes outside a string colour the rest of the line as a comment, both
 * text and background. The dark flag picks the light or dark palette for words, strings and
 * comments alike.
 */
#include "SampleColouring.h"

#include <cwchar>

namespace {

struct WORD_COLOUR {
  const wchar_t* word;
  int kind;  // 0 keyword, 1 built-in function
};

// Sorted by ordinal comparison.
const WORD_COLOUR kWords[] = {
    {L"break", 0}, {L"class", 0}, {L"else", 0}, {L"false", 0}, {L"for", 0}, {L"function", 0}, {L"if", 0},
    {L"len", 1},   {L"new", 0},   {L"null", 0}, {L"print", 1}, {L"println", 1}, {L"return", 0}, {L"sqrt", 1},
    {L"string", 0}, {L"true", 0}, {L"var", 0},  {L"while", 0},
};

// Rows are indexed by theme, 0 light and 1 dark, and columns by WORD_COLOUR::kind.
const COLORREF kKindColours[2][2] = {{0xFF0000, 0x0000FF}, {0xE8A200, 0x2434E8}};

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

void ColourWord(EDITOR_COLOUR_REQUEST* request, int start, int end, bool dark) {
  // A word right after a dot stays uncoloured. Words of 64 or more letters are skipped, since the
  // buffer must also hold the terminating zero.
  if (start > 0 && request->text[start - 1] == L'.') return;
  int length = end - start;
  if (length >= 64) return;
  wchar_t word[64];
  wmemcpy(word, request->text + start, static_cast<size_t>(length));
  word[length] = 0;
  int low = 0;
  int high = static_cast<int>(sizeof(kWords) / sizeof(kWords[0])) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    // The search needs the table kept in wcscmp order. Matching is on the whole string, so print
    // and println are separate entries.
    int order = wcscmp(word, kWords[middle].word);
    if (order == 0) {
      for (int i = start; i < end; ++i) request->colours[i].text = kKindColours[dark ? 1 : 0][kWords[middle].kind];
      return;
    }
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
}

}  // namespace

void ColourSampleLine(EDITOR_COLOUR_REQUEST* request, bool dark) {
  const COLORREF stringColour = dark ? 0x5050FF : 0x000050;
  const COLORREF commentText = dark ? 0xF0DCDC : 0xFFFFFF;
  const COLORREF commentBack = dark ? 0x6E5A5A : 0xFF0000;
  bool inString = false;
  int wordStart = -1;
  wchar_t previous = 0;
  int count = request->count;
  for (int i = 0; i < count; ++i) {
    wchar_t c = request->text[i];
    if (c == L'"') {
      if (inString) {
        request->colours[i].text = stringColour;
        // A quote after a backslash keeps the string open; the quote itself still gets the string
        // colour.
        if (previous != L'\\') inString = false;
      } else {
        if (wordStart >= 0) ColourWord(request, wordStart, i, dark);
        wordStart = -1;
        inString = true;
        request->colours[i].text = stringColour;
      }
    } else if (inString) {
      request->colours[i].text = stringColour;
    } else if (IsLetter(c)) {
      if (wordStart < 0) wordStart = i;
    } else if (wordStart >= 0) {
      ColourWord(request, wordStart, i, dark);
      wordStart = -1;
      continue;
    } else if (c == L'/' && previous == L'/') {
      // j starts at i - 1, the first slash, so both slashes and everything through count get the
      // comment colours.
      for (int j = i - 1; j < count; ++j) {
        request->colours[j].text = commentText;
        request->colours[j].background = commentBack;
      }
      return;
    }
    previous = c;
  }
  // A word running to the end of the line is coloured here, as no later character closed it.
  if (wordStart >= 0) ColourWord(request, wordStart, count, dark);
}
