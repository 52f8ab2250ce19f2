// Token handling, error reporting and recovery of the parser.
#include <cstring>

#include "Parser.h"

namespace vantra {

// The first token is read here, so cur_ is valid before any parse method runs. With resume, the
// lexer restarts from the state saved just after a lazy body's "{", so the first token read is the
// first one inside the body. functionDepth_ starts at 1 so that the body is read as inside a
// function: globals are not defined there and nested functions are not skipped again.
Parser::Parser(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
               DiagSink* diag, ParsedFile* out, bool lazyBodies, const LexState* resume)
    : arena_(arena), lexer_(text, length, fileIndex, page, diag), fileIndex_(fileIndex), page_(page),
      diag_(diag), out_(out), lazyBodies_(lazyBodies) {
  out_->page = page;
  if (resume) {
    lexer_.Restore(*resume);
    functionDepth_ = 1;
  }
  lexer_.Next(&cur_);
}

void ParseSource(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
                 DiagSink* diag, ParsedFile* out, bool lazyBodies) {
  Parser parser(arena, text, length, fileIndex, page, diag, out, lazyBodies);
  parser.ParseFile();
}

Stmt* ParseLazyBody(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
                    DiagSink* diag, const FunctionDecl* fn, uint32_t* endLine) {
  // Definitions recorded while the body is parsed go into this local and are dropped with it.
  ParsedFile unused;
  // lazyBodies is false here, so nothing inside the body is skipped; the whole body is parsed now.
  Parser parser(arena, text, length, fileIndex, page, diag, &unused, false, &fn->bodyStart);
  return parser.ParseBody(fn->openLine, endLine);
}

Stmt* Parser::ParseBody(uint32_t openLine, uint32_t* endLine) { return BlockBody(openLine, endLine); }

// Steps over a body whose "{" is the current token, as BlockBody would end it: at the matching
// "}", or before a declaration that cannot stand in a function (where a "}" is missing).
void Parser::SkipBody() {
  // depth counts braces; the "{" that is current on entry brings it to 1, and the "}" that brings
  // it back to 0 is the matching one.
  unsigned depth = 0;
  // previous lets a keyword after "." pass as a member name (obj.class) without being taken for a
  // declaration.
  TokenKind previous = T_END;
  lexer_.SetQuiet(true);  // the body's own problems are reported when it is parsed
  for (;;) {
    TokenKind k = cur_.kind;
    // A body that never closes runs to the end of the text; the missing "}" is reported when the
    // body is parsed later.
    if (k == T_END) break;
    if (k == P_LBRACE) {
      ++depth;
    } else if (k == P_RBRACE) {
      if (--depth == 0) {
        // Reporting is turned back on before Advance, so problems in the token after the "}" are
        // reported.
        lexer_.SetQuiet(false);
        Advance();
        return;
      }
    } else if (previous != P_DOT) {
      bool declaration = false;
      switch (k) {
        case K_CLASS: case K_INTERFACE: case K_PARTIAL: case K_ENUM: case K_NAMESPACE: case K_EXTERN:
          declaration = true;
          break;
        default:
          break;
      }
      if (declaration) {
        // The declaration stays the current token, and unwind_ makes the enclosing loops stop so
        // that the top level reads it.
        unwind_ = true;
        break;
      }
    }
    previous = k;
    Advance();
  }
  lexer_.SetQuiet(false);
}

void Parser::Advance() {
  // consumed_ lets every recovery loop check that an iteration took at least one token.
  ++consumed_;
  // prevLine_ lets ErrorExpected put a missing token at the end of the previous line.
  prevLine_ = cur_.line;
  if (aheadCount_) {
    cur_ = ahead_[0];
    for (unsigned i = 1; i < aheadCount_; ++i) ahead_[i - 1] = ahead_[i];
    --aheadCount_;
  } else if (cur_.kind != T_END) {
    lexer_.Next(&cur_);
  }
}

// Fills the lookahead buffer up to n tokens. ahead_ holds three, so n must be 1 to 3. Once T_END
// is reached it is copied forward rather than asking the lexer for more.
const Token& Parser::Peek(unsigned n) {
  while (aheadCount_ < n) {
    Token& t = ahead_[aheadCount_];
    const Token& before = aheadCount_ ? ahead_[aheadCount_ - 1] : cur_;
    if (before.kind == T_END) t = before;
    else lexer_.Next(&t);
    ++aheadCount_;
  }
  return ahead_[n - 1];
}

bool Parser::Accept(TokenKind k) {
  if (cur_.kind != k) return false;
  Advance();
  return true;
}

// diag_ may be null, in which case parsing never stops early.
bool Parser::Stopped() const { return diag_ && diag_->Stopped(); }

void Parser::ErrorAt(uint32_t line, const std::u16string& message) {
  // While panic_ is set, further errors are dropped. Synchronize, or a caller that resets panic_
  // itself, lets the next error through, so each problem is reported once.
  if (panic_) return;
  panic_ = true;
  ++errors_;
  if (diag_) diag_->Error(fileIndex_, line, message);
}

void Parser::Error(const char* message) { ErrorAt(cur_.line, Msg(message)); }

void Parser::ErrorExpected(const char* what) {
  std::u16string m = Msg("expected ");
  Append(m, what);
  Append(m, " but found ");
  // Names and keywords are quoted by their text; other tokens are described by their kind.
  if (cur_.kind == T_IDENT || IsKeyword(cur_.kind)) m += Quote(cur_.text, cur_.length);
  else Append(m, TokenKindText(cur_.kind));
  // What is missing belongs at the end of the line before, not to the next statement.
  ErrorAt(prevLine_ && cur_.line > prevLine_ ? prevLine_ : cur_.line, m);
}

bool Parser::Expect(TokenKind k, const char* what) {
  if (Accept(k)) return true;
  ErrorExpected(what);
  return false;
}

bool Parser::ExpectName(Str* name, const char* what) {
  if (IsName()) {
    *name = TokenStr();
    Advance();
    return true;
  }
  // On failure nothing is consumed and the name comes back empty (n == 0), which is what callers
  // test.
  ErrorExpected(what);
  *name = Str{nullptr, 0};
  return false;
}

// After a ".", keywords are member names too (obj.delete(), map.get).
bool Parser::ExpectMemberName(Str* name) {
  if (cur_.kind == T_IDENT || IsKeyword(cur_.kind)) {
    *name = TokenStr();
    Advance();
    return true;
  }
  ErrorExpected("a member name after '.'");
  *name = Str{nullptr, 0};
  return false;
}

// a.b.c as one arena string without blanks.
Str Parser::DottedName(uint32_t* line) {
  *line = cur_.line;
  Str first;
  // A single name is returned as a slice of the source without copying; only dotted names are
  // built in the arena.
  if (!ExpectName(&first, "a name")) return first;
  if (cur_.kind != P_DOT) return first;
  std::u16string s(first.p, first.n);
  while (cur_.kind == P_DOT) {
    Advance();
    Str part;
    // A missing part after a "." ends the name with what was read so far; the "." itself has been
    // taken.
    if (!ExpectName(&part, "a name after '.'")) break;
    s.push_back(u'.');
    s.append(part.p, part.n);
  }
  // Copied into the arena because blanks or comments may stand between the parts in the source.
  char16_t* p = arena_->NewArray<char16_t>(s.size());
  memcpy(p, s.data(), s.size() * sizeof(char16_t));
  return Str{p, static_cast<uint32_t>(s.size())};
}

void Parser::Def(Str name, uint32_t line, const char16_t* type) {
  // Nameless results of failed ExpectName calls are not recorded.
  if (name.n) out_->defs.push_back(DefRecord{name, line, type, nullptr});
}

// Skips to a point where a statement can begin: after a ";", or before a "}", a keyword that
// starts a declaration or statement, or the end.
void Parser::Synchronize() {
  // panic_ is cleared first, so the next error after recovery is reported.
  panic_ = false;
  for (;;) {
    switch (cur_.kind) {
      case T_END: case P_RBRACE: case T_PAGE_TEXT: case T_PAGE_EXPR: case T_INCLUDE:
        // These stop the skip without being taken, so the enclosing loop handles the "}" or the
        // new item.
        return;
      case P_SEMI:
        Advance();
        return;
      case K_FUNCTION: case K_CLASS: case K_VAR: case K_IF: case K_WHILE: case K_FOR: case K_DO:
      case K_RETURN: case K_SWITCH: case K_TRY: case K_NAMESPACE: case K_ENUM: case K_INTERFACE:
      case K_PARTIAL: case K_EXTERN: case K_THROW: case K_BREAK: case K_CONTINUE: case K_GOTO:
        return;
      default:
        Advance();
    }
  }
}

Str Parser::StringValue(const Token& t) {
  // Strings without escapes are returned as slices of the source.
  if (!t.escaped) return Str{t.text, t.length};
  // t.length is enough room because every escape writes at most as many characters as it takes.
  char16_t* out = arena_->NewArray<char16_t>(t.length);
  uint32_t n = 0;
  for (uint32_t i = 0; i < t.length; ++i) {
    char16_t c = t.text[i];
    // A backslash that ends the token is copied as it is.
    if (c != u'\\' || i + 1 >= t.length) {
      out[n++] = c;
      continue;
    }
    char16_t e = t.text[++i];
    // Reads exactly `digits` hex digits after the escape letter, moving i over each valid one. If
    // a digit is missing, the digits read so far are dropped and copying resumes at the bad
    // character. For example, "\x4g" reports an error and yields "g".
    auto hex = [&](unsigned digits) -> int {
      int v = 0;
      for (unsigned k = 0; k < digits; ++k) {
        if (i + 1 >= t.length) return -1;
        char16_t h = t.text[i + 1];
        int d = (h >= u'0' && h <= u'9') ? h - u'0' : (h >= u'a' && h <= u'f') ? h - u'a' + 10
              : (h >= u'A' && h <= u'F') ? h - u'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
        ++i;
      }
      return v;
    };
    switch (e) {
      case u'n': out[n++] = u'\n'; break;
      case u'r': out[n++] = u'\r'; break;
      case u't': out[n++] = u'\t'; break;
      case u'0': out[n++] = 0; break;
      case u'\\': case u'"': case u'\'': out[n++] = e; break;
      case u'x': case u'u': {
        int v = hex(e == u'x' ? 2 : 4);
        if (v < 0) {
          ErrorAt(t.line, Msg(e == u'x' ? "\\x needs two hexadecimal digits" : "\\u needs four hexadecimal digits"));
          // panic_ is reset after each escape error, so one bad string neither silences later
          // errors nor starts recovery.
          panic_ = false;
        } else {
          out[n++] = static_cast<char16_t>(v);
        }
        break;
      }
      default: {
        std::u16string m = Msg("unknown escape ");
        // Quotes the backslash and the character after it.
        m += Quote(t.text + i - 1, 2);
        ErrorAt(t.line, m);
        panic_ = false;
        out[n++] = e;
      }
    }
  }
  return Str{out, n};
}

Stmt* Parser::NewStmt(StmtKind kind, uint32_t line) {
  Stmt* s = arena_->New<Stmt>();
  s->kind = kind;
  s->line = line;
  // endLine defaults to the first line until the caller knows where the statement ends.
  s->endLine = line;
  s->includeFile = kNoFile;
  return s;
}

Expr* Parser::NewExpr(ExprKind kind, uint32_t line) {
  Expr* e = arena_->New<Expr>();
  e->kind = kind;
  e->line = line;
  return e;
}

Expr* Parser::ErrorExpr() { return NewExpr(E_ERROR, cur_.line); }

// 0 means the token is no type keyword, which is also the type stored for untyped declarations.
uint8_t Parser::TypeOf(TokenKind k) const {
  switch (k) {
    case K_INT: return 1;
    case K_LONG: return 2;
    case K_DOUBLE: return 3;
    case K_FLOAT: return 4;
    case K_BOOL: return 5;
    case K_STRING: return 6;
    case K_MONEY: return 7;
    case K_ARRAY: return 8;
    case K_MAP: return 9;
    default: return 0;
  }
}

}  // namespace vantra
