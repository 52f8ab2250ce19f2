#pragma once
#include <windows.h>

// What Find in Files looks for.
struct TEXT_QUERY {
  const wchar_t* text;
  UINT32 length;
  bool wholeWord;  // the match has no letter, digit or '_' just before or after it
  bool matchCase;  // otherwise letters are compared as the system folds their case
};

// Told of each line that holds the query, once per line, at its first match.
class CLineMatches {
 public:
  // line from 1; column from 1 (UTF-16 units); the line's text without its line break.
  virtual HRESULT OnLine(UINT32 line, UINT32 column, const wchar_t* lineText, UINT32 lineLength) = 0;

 protected:
  ~CLineMatches() = default;
};

// Finds the query in text, line by line ("\r\n", "\n" and a lone "\r" end a line). An empty query
// finds nothing. Stops at the first failure the sink returns.
HRESULT FindInText(const wchar_t* text, UINT32 length, const TEXT_QUERY& query, CLineMatches* sink);
