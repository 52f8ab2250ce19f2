/*
 * Reads the source one token at a time. Next decides the mode: in page text, PageTextToken
 * collects literal text and handles "<%", directives and include comments. In code,
 * SkipBlanksAndComments runs first, then CodeToken, Number or StringLiteral. All helpers share
 * pos_, line_, inCode_ and inPageExpr_, which Save and Restore capture for lookahead. Token text
 * points into the source rather than being copied.
 */
#include "Lexer.h"

#include <cmath>
#include <cstdlib>

namespace vantra {

namespace {

// Only ASCII letters and underscore start a name. Any other non-ASCII character is reported as
// unexpected.
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
// ASCII-only lower-casing, used for the case-insensitive directive match.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

}  // namespace

// A page starts in literal text (inCode_ false); a script starts in code.
Lexer::Lexer(const char16_t* text, uint32_t length, uint32_t fileIndex, bool page, DiagSink* diag)
    : text_(text), length_(length), fileIndex_(fileIndex), page_(page), inCode_(!page), diag_(diag) {}

void Lexer::Error(uint32_t line, const char* message) {
  // Nothing is reported when there is no sink or while quiet, such as during a lookahead that will
  // be read again.
  if (diag_ && !quiet_) diag_->Error(fileIndex_, line, Msg(message));
}

// Tests whether `s` starts at pos_, without moving. It returns false if the text ends partway
// through `s`.
bool Lexer::At(const char16_t* s) const {
  uint32_t p = pos_;
  for (; *s; ++s, ++p)
    if (p >= length_ || text_[p] != *s) return false;
  return true;
}

void Lexer::Next(Token* t) {
  // These are cleared so a token without text or escapes does not keep the previous token's
  // values.
  t->escaped = false;
  t->text = nullptr;
  t->length = 0;
  for (;;) {
    if (!inCode_) {
      if (pos_ >= length_) break;
      PageTextToken(t);
      if (t->kind != T_END) return;
      continue;  // a directive or an empty text run: look again
    }
    if (!SkipBlanksAndComments()) break;
    // "%>" ends a code block. If the block was "<%=", it yields T_PAGE_EXPR_END. Otherwise the
    // loop goes back to page text.
    if (page_ && At(u"%>")) {
      pos_ += 2;
      inCode_ = false;
      if (inPageExpr_) {
        inPageExpr_ = false;
        t->kind = T_PAGE_EXPR_END;
        t->line = line_;
        return;
      }
      continue;
    }
    // A false result means a bad character was reported and skipped, so the loop tries again.
    if (CodeToken(t)) return;
  }
  t->kind = T_END;
  t->line = line_;
  if (inPageExpr_) {  // a page that ends inside "<%= ..." still closes the expression
    inPageExpr_ = false;
    t->kind = T_PAGE_EXPR_END;
  }
}

// Returns false at the end of the text.
bool Lexer::SkipBlanksAndComments() {
  while (pos_ < length_) {
    char16_t c = text_[pos_];
    if (c == u'\n') {
      ++line_;
      ++pos_;
    } else if (c == u'\r') {
      ++line_;
      ++pos_;
      if (pos_ < length_ && text_[pos_] == u'\n') ++pos_;
    } else if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == 0xFEFF) {
      ++pos_;
    } else if (c == u'/' && pos_ + 1 < length_ && text_[pos_ + 1] == u'/') {
      while (pos_ < length_ && text_[pos_] != u'\n' && text_[pos_] != u'\r') {
        if (page_ && At(u"%>")) return true;  // a comment in a script block ends with the block
        ++pos_;
      }
    } else if (c == u'/' && pos_ + 1 < length_ && text_[pos_ + 1] == u'*') {
      uint32_t startLine = line_;
      pos_ += 2;
      for (;;) {
        if (pos_ >= length_) {
          // The error names the line where the comment opened. Returning false makes Next yield
          // the end of the text.
          Error(startLine, "unterminated comment");
          return false;
        }
        char16_t d = text_[pos_];
        if (d == u'*' && pos_ + 1 < length_ && text_[pos_ + 1] == u'/') {
          pos_ += 2;
          break;
        }
        // For "\r\n", only the "\n" adds a line, so the pair counts once.
        if (d == u'\n' || (d == u'\r' && !(pos_ + 1 < length_ && text_[pos_ + 1] == u'\n'))) ++line_;
        ++pos_;
      }
    } else {
      return true;
    }
  }
  return false;
}

// Gathers literal text up to "<%" or an include comment and returns it as T_PAGE_TEXT. When no
// text comes before the marker, it handles the marker itself instead.
void Lexer::PageTextToken(Token* t) {
  uint32_t start = pos_, startLine = line_;
  while (pos_ < length_) {
    if (At(u"<%")) break;
    if (At(u"<!--#include") || At(u"<!-- #include")) break;
    char16_t c = text_[pos_];
    if (c == u'\n') ++line_;
    if (c == u'\r' && !(pos_ + 1 < length_ && text_[pos_ + 1] == u'\n')) ++line_;
    ++pos_;
  }
  if (pos_ > start) {
    t->kind = T_PAGE_TEXT;
    t->line = startLine;
    t->text = text_ + start;
    t->length = pos_ - start;
    return;
  }
  // T_END here means "no token yet"; Next loops and looks again.
  t->kind = T_END;
  if (pos_ >= length_) return;
  if (text_[pos_] == u'<' && text_[pos_ + 1] == u'!') {
    // <!--#include file="path"--> : the path becomes the token's text.
    uint32_t lineHere = line_;
    uint32_t close = pos_;
    while (close + 2 < length_ && !(text_[close] == u'-' && text_[close + 1] == u'-' && text_[close + 2] == u'>')) ++close;
    // q1 and q2 are the first two double quotes before "-->". For `<!--#include file="a.asp"-->`,
    // the token text is a.asp.
    uint32_t q1 = pos_;
    while (q1 < close && text_[q1] != u'"') ++q1;
    uint32_t q2 = q1 + 1;
    while (q2 < close && text_[q2] != u'"') ++q2;
    for (uint32_t p = pos_; p < close && p < length_; ++p)
      if (text_[p] == u'\n') ++line_;
    // Malformed when there is no "-->" or fewer than two quotes. The scan then resumes after
    // "-->", or at the end of the text.
    if (close + 2 >= length_ || q2 >= close) {
      Error(lineHere, "malformed include comment");
      pos_ = close + 2 < length_ ? close + 3 : length_;
      return;
    }
    pos_ = close + 3;
    t->kind = T_INCLUDE;
    t->line = lineHere;
    t->text = text_ + q1 + 1;
    t->length = q2 - q1 - 1;
    return;
  }
  pos_ += 2;  // "<%"
  // "<%@" opens a directive, which leaves the lexer in text mode.
  if (pos_ < length_ && text_[pos_] == u'@') {
    Directive();
    return;
  }
  // After "<%=", T_PAGE_EXPR is returned. A plain "<%" returns T_END, so Next loops straight into
  // code.
  inCode_ = true;
  if (pos_ < length_ && text_[pos_] == u'=') {
    ++pos_;
    inPageExpr_ = true;
    t->kind = T_PAGE_EXPR;
    t->line = line_;
  }
}

// <%@ Language="VantraScript" %>: any other language is an error; other attributes are the
// engine's business.
void Lexer::Directive() {
  uint32_t lineHere = line_;
  // Steps over the '@'.
  ++pos_;
  uint32_t end = pos_;
  // end stops at the "%>" that closes the directive.
  while (end < length_ && !(text_[end] == u'%' && end + 1 < length_ && text_[end + 1] == u'>')) {
    if (text_[end] == u'\n') ++line_;
    ++end;
  }
  if (end >= length_) {
    Error(lineHere, "unterminated page directive");
    pos_ = length_;
    return;
  }
  static const char16_t kLanguage[] = u"language";
  // Looks case-insensitively for "language", then optional blanks, '=', optional blanks, an
  // optional quote, and "vantrascript". The first "language" that is followed by '=' decides the
  // result.
  for (uint32_t p = pos_; p + 8 <= end; ++p) {
    bool match = true;
    for (uint32_t i = 0; i < 8 && match; ++i) match = Lower(text_[p + i]) == kLanguage[i];
    if (!match) continue;
    uint32_t q = p + 8;
    while (q < end && (text_[q] == u' ' || text_[q] == u'\t')) ++q;
    if (q >= end || text_[q] != u'=') continue;
    ++q;
    while (q < end && (text_[q] == u' ' || text_[q] == u'\t')) ++q;
    if (q < end && text_[q] == u'"') ++q;
    static const char16_t kVantra[] = u"vantrascript";
    bool ok = true;
    for (uint32_t i = 0; i < 12; ++i)
      if (q + i >= end || Lower(text_[q + i]) != kVantra[i]) ok = false;
    // A name that runs on, such as "vantrascriptx", is not accepted.
    if (ok && q + 12 < end && IsLetter(text_[q + 12])) ok = false;
    if (!ok) Error(lineHere, "the page's language must be VantraScript");
    break;
  }
  // Skips past "%>".
  pos_ = end + 2;
}

bool Lexer::CodeToken(Token* t) {
  t->line = line_;
  char16_t c = text_[pos_];
  // Names run over letters and digits, and the keyword lookup chooses between a keyword and
  // T_IDENT.
  if (IsLetter(c)) {
    uint32_t start = pos_++;
    while (pos_ < length_ && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
    t->text = text_ + start;
    t->length = pos_ - start;
    t->kind = LookupKeyword(t->text, t->length);
    return true;
  }
  if (IsDigit(c)) {
    Number(t);
    return true;
  }
  if (c == u'"') {
    StringLiteral(t);
    return true;
  }
  // next yields 0 past the end, which matches no operator character, so lookahead never reads
  // outside the text.
  auto next = [&](uint32_t i) -> char16_t { return pos_ + i < length_ ? text_[pos_ + i] : 0; };
  char16_t d = next(1), e = next(2);
  TokenKind k = T_END;
  uint32_t n = 1;
  switch (c) {
    case u'(': k = P_LPAREN; break;
    case u')': k = P_RPAREN; break;
    case u'[': k = P_LBRACKET; break;
    case u']': k = P_RBRACKET; break;
    case u'{': k = P_LBRACE; break;
    case u'}': k = P_RBRACE; break;
    case u';': k = P_SEMI; break;
    case u',': k = P_COMMA; break;
    case u'.': k = P_DOT; break;
    case u':': k = P_COLON; break;
    case u'?': k = P_QUESTION; break;
    case u'~': k = P_TILDE; break;
    // The comma expressions set the token's width n alongside its kind.
    case u'+': k = d == u'+' ? (n = 2, P_INC) : d == u'=' ? (n = 2, P_ADD_ASSIGN) : P_PLUS; break;
    case u'-': k = d == u'-' ? (n = 2, P_DEC) : d == u'=' ? (n = 2, P_SUB_ASSIGN) : P_MINUS; break;
    case u'*': k = d == u'=' ? (n = 2, P_MUL_ASSIGN) : P_STAR; break;
    case u'/': k = d == u'=' ? (n = 2, P_DIV_ASSIGN) : P_SLASH; break;
    case u'%': k = d == u'=' ? (n = 2, P_MOD_ASSIGN) : P_PERCENT; break;
    case u'^': k = d == u'=' ? (n = 2, P_XOR_ASSIGN) : P_CARET; break;
    case u'=': k = d == u'=' ? (n = 2, P_EQ) : P_ASSIGN; break;
    case u'!': k = d == u'=' ? (n = 2, P_NE) : P_NOT; break;
    case u'&': k = d == u'&' ? (n = 2, P_ANDAND) : d == u'=' ? (n = 2, P_AND_ASSIGN) : P_AMP; break;
    case u'|': k = d == u'|' ? (n = 2, P_OROR) : d == u'=' ? (n = 2, P_OR_ASSIGN) : P_PIPE; break;
    case u'<':
      // For "<<=": c '<', d '<', e '=' gives P_SHL_ASSIGN with n = 3.
      if (d == u'<') k = e == u'=' ? (n = 3, P_SHL_ASSIGN) : (n = 2, P_SHL);
      else k = d == u'=' ? (n = 2, P_LE) : P_LT;
      break;
    case u'>':
      if (d == u'>') k = e == u'=' ? (n = 3, P_SHR_ASSIGN) : (n = 2, P_SHR);
      else k = d == u'=' ? (n = 2, P_GE) : P_GT;
      break;
    case u'#':
      // In code, '#' is valid only as the start of "#include".
      if (At(u"#include")) {
        k = T_INCLUDE;
        n = 8;
      }
      break;
    default: break;
  }
  // An unknown character is reported, quoted, then skipped by one unit.
  if (k == T_END) {
    std::u16string m = Msg("unexpected character ");
    m += Quote(text_ + pos_, 1);
    if (diag_ && !quiet_) diag_->Error(fileIndex_, line_, m);
    ++pos_;
    return false;
  }
  pos_ += n;
  t->kind = k;
  return true;
}

void Lexer::Number(Token* t) {
  uint32_t start = pos_;
  // at yields 0 past the end, which is never a digit or a letter.
  auto at = [&](uint32_t p) -> char16_t { return p < length_ ? text_[p] : 0; };
  if (text_[pos_] == u'0' && (at(pos_ + 1) == u'x' || at(pos_ + 1) == u'X')) {
    pos_ += 2;
    uint64_t v = 0;
    bool overflow = false, any = false;
    while (HexValue(at(pos_)) >= 0) {
      // If any of the top four bits are set, the next shift would lose them. Digits are still
      // consumed so the whole number is skipped.
      if (v >> 60) overflow = true;
      v = (v << 4) | static_cast<uint64_t>(HexValue(at(pos_)));
      ++pos_;
      any = true;
    }
    if (!any) Error(line_, "hexadecimal number without digits");
    if (overflow) Error(line_, "number too large");
    t->kind = T_INT;
    t->intValue = static_cast<int64_t>(v);
  } else {
    bool isDouble = false;
    while (IsDigit(at(pos_))) ++pos_;
    // A '.' belongs to the number only when a digit follows, so "3.x" reads as 3, '.', x.
    if (at(pos_) == u'.' && IsDigit(at(pos_ + 1))) {
      isDouble = true;
      ++pos_;
      while (IsDigit(at(pos_))) ++pos_;
    }
    // An exponent needs a digit after the 'e' or after its sign. Otherwise "2e" stops at 2 and the
    // 'e' is reported below.
    if ((at(pos_) == u'e' || at(pos_) == u'E') &&
        (IsDigit(at(pos_ + 1)) || ((at(pos_ + 1) == u'+' || at(pos_ + 1) == u'-') && IsDigit(at(pos_ + 2))))) {
      isDouble = true;
      // Skips the 'e' and its sign or first digit.
      pos_ += 2;
      while (IsDigit(at(pos_))) ++pos_;
    }
    // strtod needs narrow characters, so the digits are copied into an ASCII buffer of at most 63
    // characters.
    char buffer[64];
    uint32_t n = pos_ - start;
    if (n >= sizeof buffer) n = sizeof buffer - 1;
    for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(text_[start + i]);
    buffer[n] = 0;
    // An 'm' suffix makes money, stored as fixed point with four decimals: "1.25m" becomes 12500.
    // The 9e14 limit keeps the ×10000 result below the int64 maximum (about 9.22e18), and the
    // negated test also catches NaN.
    if (at(pos_) == u'm' && !IsLetter(at(pos_ + 1)) && !IsDigit(at(pos_ + 1))) {
      ++pos_;
      double v = strtod(buffer, nullptr);
      if (!(std::fabs(v) < 9.0e14)) Error(line_, "money value out of range");
      t->kind = T_MONEY;
      t->intValue = static_cast<int64_t>(std::llround(v * 10000.0));
    } else if (isDouble) {
      t->kind = T_DOUBLE;
      t->doubleValue = strtod(buffer, nullptr);
    } else {
      uint64_t v = 0;
      bool overflow = false;
      for (uint32_t p = start; p < pos_; ++p) {
        uint64_t digit = text_[p] - u'0';
        // Flags any step where v × 10 + digit would exceed 9223372036854775807. That value itself
        // passes, but ...808 is reported.
        if (v > (UINT64_C(9223372036854775807) - digit) / 10) overflow = true;
        v = v * 10 + digit;
      }
      if (overflow) Error(line_, "integer too large for 64 bits");
      t->kind = T_INT;
      t->intValue = static_cast<int64_t>(v);
    }
  }
  // Letters glued to the number are reported and consumed with it.
  if (IsLetter(at(pos_))) {
    Error(line_, "a number runs into a name");
    while (IsLetter(at(pos_)) || IsDigit(at(pos_))) ++pos_;
  }
}

// The token text is the raw content between the quotes, with escapes left in place. The escaped
// flag tells later stages that they need decoding.
void Lexer::StringLiteral(Token* t) {
  uint32_t start = ++pos_;
  t->kind = T_STRING;
  while (pos_ < length_) {
    char16_t c = text_[pos_];
    if (c == u'"') {
      t->text = text_ + start;
      t->length = pos_ - start;
      ++pos_;
      return;
    }
    // A line break ends the string as unterminated.
    if (c == u'\n' || c == u'\r') break;
    if (c == u'\\') {
      t->escaped = true;
      ++pos_;
      // A backslash takes the next unit, so \" does not close the string. A backslash before a
      // line break or the end is unterminated.
      if (pos_ >= length_ || text_[pos_] == u'\n' || text_[pos_] == u'\r') break;
    }
    ++pos_;
  }
  // The token still carries whatever text was read, so later stages have something to work with.
  Error(t->line, "unterminated string");
  t->text = text_ + start;
  t->length = pos_ - start;
}

}  // namespace vantra
