#pragma once
// Turns source text into tokens, one at a time. Scripts start in code; pages (.asp) start in
// literal text, switch to code inside "<% ... %>" and give "<%= ... %>" and the page's
// include comments as tokens of their own. Never fails: bad characters are reported and skipped.
#include <cstdint>

#include "Diagnostics.h"
#include "Token.h"

namespace vantra {

class Lexer {
 public:
  Lexer(const char16_t* text, uint32_t length, uint32_t fileIndex, bool page, DiagSink* diag);
  void Next(Token* token);
  // A quiet lexer reports nothing: the text it steps over is read again later, and reported then.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  LexState Save() const { return LexState{pos_, line_, inCode_, inPageExpr_}; }
  void Restore(const LexState& s) {
    pos_ = s.pos;
    line_ = s.line;
    inCode_ = s.inCode;
    inPageExpr_ = s.inPageExpr;
  }

 private:
  bool CodeToken(Token* t);  // false: a bad character was skipped
  void PageTextToken(Token* t);
  void Number(Token* t);
  void StringLiteral(Token* t);
  void Directive();
  bool SkipBlanksAndComments();
  void Error(uint32_t line, const char* message);
  bool At(const char16_t* s) const;

  const char16_t* text_;
  uint32_t length_;
  uint32_t pos_ = 0;
  uint32_t line_ = 1;
  uint32_t fileIndex_;
  bool page_;
  bool inCode_;
  bool inPageExpr_ = false;
  bool quiet_ = false;
  DiagSink* diag_;
};

// Keyword kind of an identifier's text, or T_IDENT.
TokenKind LookupKeyword(const char16_t* s, uint32_t length);

}  // namespace vantra
