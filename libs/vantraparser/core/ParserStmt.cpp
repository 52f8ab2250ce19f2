// Statements.
#include "Parser.h"

namespace vantra {

namespace {
// Statement counts its active calls in depth_ against this cap. Each block, if, loop or case body
// comes back through Statement, so deep nesting in the input stops with an error instead of
// running out of stack.
constexpr unsigned kMaxDepth = 200;
}

Stmt* Parser::Statement() {
  // At the cap the current token is still consumed, so the enclosing loops see progress and move
  // on. Null tells them that no statement was built.
  if (depth_ >= kMaxDepth) {
    Error("statements nested too deeply");
    Advance();
    return nullptr;
  }
  // Raises depth_ for the rest of this call and lowers it again on every return path, the early
  // returns in the switch below included.
  struct DepthGuard {
    unsigned& d;
    explicit DepthGuard(unsigned& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  } guard(depth_);
  // The line is taken before any token is consumed, so empty, label and expression statements
  // carry the line of their first token.
  uint32_t line = cur_.line;
  switch (cur_.kind) {
    case P_LBRACE: return Block();
    case P_SEMI: Advance(); return NewStmt(S_EMPTY, line);
    case K_VAR: Advance(); return VarDeclaration(0, false);
    case K_IF: return IfStatement();
    case K_WHILE: return WhileStatement();
    case K_DO: return DoStatement();
    case K_FOR: return ForStatement();
    case K_SWITCH: return SwitchStatement();
    case K_TRY: return TryStatement();
    case K_THROW: return SimpleStatement(S_THROW);
    case K_RETURN: return SimpleStatement(S_RETURN);
    case K_BREAK: return SimpleStatement(S_BREAK);
    case K_CONTINUE: return SimpleStatement(S_CONTINUE);
    case K_GOTO: return SimpleStatement(S_GOTO);
    case K_DELETE: return SimpleStatement(S_DELETE);
    case T_PAGE_TEXT: return PageText();
    case T_PAGE_EXPR: return PageExpression();
    case T_PAGE_EXPR_END: Advance(); return nullptr;  // a stray "%>" after an error
    case K_FUNCTION:
      // `function (` starts a function expression, so it breaks out to the expression statement at
      // the end. Inside a function, a named `function` is an inner declaration.
      if (Peek(1).kind == P_LPAREN) break;
      if (functionDepth_ > 0) return FunctionDeclaration(FK_INNER, false, false);
      [[fallthrough]];
    case K_CLASS: case K_INTERFACE: case K_PARTIAL: case K_ENUM: case K_NAMESPACE: case K_EXTERN:
      // Inside a function this token is left unconsumed and unwind_ is set. BlockBody and the
      // switch loop then stop at once, without reporting a missing '}'.
      if (functionDepth_ > 0) {
        Error("a declaration cannot stand inside a function: is a '}' missing before it?");
        unwind_ = true;
        return nullptr;
      }
      Error("this declaration is only allowed at the top level or in a namespace");
      Advance();
      return nullptr;
    case T_INCLUDE:
      Error("#include is only allowed at the top level of a file");
      Advance();
      return nullptr;
    case P_RBRACE:
      Error("unexpected '}'");
      Advance();
      return nullptr;
    case K_CASE: case K_DEFAULT:
      Error("'case' and 'default' belong in a switch");
      Advance();
      return nullptr;
    case K_ELSE:
      Error("'else' without 'if'");
      Advance();
      return nullptr;
    case K_CATCH:
      Error("'catch' without 'try'");
      Advance();
      return nullptr;
    default:
      // A type keyword followed by a name, e.g. `int x = 1;`, is a typed declaration. TypeOf gives
      // the type code stored on the S_VAR, where `var` passes 0.
      if (IsTypeKeyword(cur_.kind) && Peek(1).kind == T_IDENT) {
        uint8_t type = TypeOf(cur_.kind);
        Advance();
        return VarDeclaration(type, false);
      }
      // `name:` is a label. The name and the colon are both consumed, and the statement after the
      // label is parsed as a separate statement.
      if (cur_.kind == T_IDENT && Peek(1).kind == P_COLON) {
        Stmt* s = NewStmt(S_LABEL, line);
        s->name = TokenStr();
        Def(s->name, line, u"label");
        Advance();
        Advance();
        return s;
      }
      break;
  }
  // Anything not handled above, `function (...)` included, is an expression followed by ';'.
  Stmt* s = NewStmt(S_EXPR, line);
  s->a = Expression();
  Expect(P_SEMI, "';' at the end of the statement");
  return s;
}

Stmt* Parser::Block() {
  Stmt* s = NewStmt(S_BLOCK, cur_.line);
  uint32_t open = cur_.line;
  Advance();  // "{"
  s->body = BlockBody(open, &s->endLine);
  return s;
}

// After the "{": statements up to and including the matching "}".
Stmt* Parser::BlockBody(uint32_t openLine, uint32_t* endLine) {
  // The pointer-to-pointer tail appends in source order with no special case for the first
  // statement. Null results from errors are simply not linked.
  Stmt* head = nullptr;
  Stmt** tail = &head;
  while (cur_.kind != P_RBRACE && cur_.kind != T_END && !Stopped() && !unwind_) {
    // If an iteration consumed no token and did not stop at '}', one token is forced out. This
    // keeps a token that no rule accepts from looping forever.
    uint64_t before = consumed_;
    Stmt* s = Statement();
    if (s) {
      *tail = s;
      tail = &s->next;
    }
    if (unwind_) break;
    if (panic_) Synchronize();
    if (consumed_ == before && cur_.kind != P_RBRACE) {
      panic_ = false;
      Advance();
    }
  }
  *endLine = cur_.line;
  // While unwinding, no missing-'}' error is reported and the token is left for an outer level.
  // panic_ is cleared so the caller does not recover again.
  if (unwind_) {
    panic_ = false;
    return head;
  }
  if (cur_.kind != P_RBRACE) {
    std::u16string m = Msg("missing '}' for the block opened on line ");
    Append(m, std::to_string(openLine).c_str());
    ErrorAt(cur_.line, m);
  }
  // Accept takes the '}' only when it is there, so a missing brace does not swallow the next
  // token.
  Accept(P_RBRACE);
  return head;
}

// Called with the `var` or type keyword already consumed. If a name is missing, the statement
// built so far is returned without looking for ';'.
Stmt* Parser::VarDeclaration(uint8_t type, bool defineGlobals) {
  Stmt* s = NewStmt(S_VAR, cur_.line);
  s->type = type;
  VarItem** tail = &s->vars;
  do {
    VarItem* v = arena_->New<VarItem>();
    v->line = cur_.line;
    if (!ExpectName(&v->name, "a variable name")) return s;
    if (defineGlobals) Def(v->name, v->line, u"variable");
    // After the initializer, the loop reads a ',' as the start of another name, e.g. `var a = 1,
    // b;` gives two items.
    if (Accept(P_ASSIGN)) v->init = Assignment();
    *tail = v;
    tail = &v->next;
  } while (Accept(P_COMMA));
  Expect(P_SEMI, "';' after the declaration");
  return s;
}

Stmt* Parser::IfStatement() {
  Stmt* s = NewStmt(S_IF, cur_.line);
  Advance();
  Expect(P_LPAREN, "'(' after 'if'");
  s->a = Expression();
  Expect(P_RPAREN, "')' after the condition");
  s->body = Statement();
  // An `else` goes to the nearest `if`: in `if (a) if (b) x; else y;` the inner IfStatement
  // accepts it first.
  if (Accept(K_ELSE)) s->other = Statement();
  return s;
}

Stmt* Parser::WhileStatement() {
  Stmt* s = NewStmt(S_WHILE, cur_.line);
  Advance();
  Expect(P_LPAREN, "'(' after 'while'");
  s->a = Expression();
  Expect(P_RPAREN, "')' after the condition");
  s->body = Statement();
  return s;
}

Stmt* Parser::DoStatement() {
  Stmt* s = NewStmt(S_DO, cur_.line);
  Advance();
  s->body = Statement();
  // If the body ended in an error, recovery runs before `while` is looked for. When `while` is
  // missing, the condition is not parsed at all.
  if (panic_) Synchronize();
  if (!Expect(K_WHILE, "'while' after the body of 'do'")) return s;
  Expect(P_LPAREN, "'(' after 'while'");
  s->a = Expression();
  Expect(P_RPAREN, "')' after the condition");
  Expect(P_SEMI, "';' after 'do ... while (...)'");
  return s;
}

Stmt* Parser::ForStatement() {
  uint32_t line = cur_.line;
  Advance();
  Expect(P_LPAREN, "'(' after 'for'");
  bool declares = cur_.kind == K_VAR || (IsTypeKeyword(cur_.kind) && Peek(1).kind == T_IDENT);
  // A declaration followed by a name and ':', e.g. `for (int x : list)` or `for (var x : list)`,
  // is a for-each. The three Advance calls then take the keyword, the name and ':'.
  if (declares && Peek(1).kind == T_IDENT && Peek(2).kind == P_COLON) {
    Stmt* s = NewStmt(S_FOREACH, line);
    s->type = TypeOf(cur_.kind);
    Advance();
    s->name = TokenStr();
    Advance();
    Advance();  // ":"
    s->a = Expression();
    Expect(P_RPAREN, "')' after the collection");
    s->body = Statement();
    return s;
  }
  Stmt* s = NewStmt(S_FOR, line);
  // A declared start clause consumes its own ';' inside VarDeclaration. An empty start is just the
  // ';' taken by Accept.
  if (declares) {
    uint8_t type = TypeOf(cur_.kind);
    Advance();
    s->other = VarDeclaration(type, false);
  } else if (!Accept(P_SEMI)) {
    s->other = NewStmt(S_EXPR, cur_.line);
    s->other->a = Expression();
    Expect(P_SEMI, "';' after the loop's start");
  }
  // The condition and the step are optional and stay null when absent, e.g. in `for (;;)`.
  if (cur_.kind != P_SEMI) s->a = Expression();
  Expect(P_SEMI, "';' after the loop's condition");
  if (cur_.kind != P_RPAREN) s->b = Expression();
  Expect(P_RPAREN, "')' after the loop's step");
  s->body = Statement();
  return s;
}

Stmt* Parser::SwitchStatement() {
  Stmt* s = NewStmt(S_SWITCH, cur_.line);
  Advance();
  Expect(P_LPAREN, "'(' after 'switch'");
  s->a = Expression();
  Expect(P_RPAREN, "')' after the value");
  // Without '{' the switch is returned with no cases.
  if (cur_.kind != P_LBRACE) {
    ErrorExpected("'{' to begin the switch");
    return s;
  }
  uint32_t open = cur_.line;
  Advance();
  CaseClause** tail = &s->cases;
  bool seenDefault = false;
  while (cur_.kind != P_RBRACE && cur_.kind != T_END && !Stopped() && !unwind_) {
    // Anything before a case label is reported. After Synchronize, a statement still standing
    // there is parsed and dropped, so its tokens are used up but not kept.
    if (cur_.kind != K_CASE && cur_.kind != K_DEFAULT) {
      ErrorExpected("'case' or 'default'");
      Synchronize();
      if (cur_.kind != K_CASE && cur_.kind != K_DEFAULT && cur_.kind != P_RBRACE) {
        if (cur_.kind == T_END) break;
        Statement();
        if (panic_) Synchronize();
      }
      continue;
    }
    CaseClause* c = arena_->New<CaseClause>();
    c->line = cur_.line;
    if (Accept(K_DEFAULT)) {
      // A second `default` is reported at its own line, but its clause is still kept.
      if (seenDefault) ErrorAt(c->line, Msg("the switch has two 'default' labels"));
      seenDefault = true;
    } else {
      Advance();
      c->value = Expression();
    }
    Expect(P_COLON, "':' after the case");
    Stmt** body = &c->body;
    // A case body runs to the next case, default or '}', with the same no-progress guard as
    // BlockBody.
    while (cur_.kind != K_CASE && cur_.kind != K_DEFAULT && cur_.kind != P_RBRACE &&
           cur_.kind != T_END && !Stopped() && !unwind_) {
      uint64_t before = consumed_;
      Stmt* item = Statement();
      if (item) {
        *body = item;
        body = &item->next;
      }
      if (panic_) Synchronize();
      if (consumed_ == before && cur_.kind != P_RBRACE) {
        panic_ = false;
        Advance();
      }
    }
    *tail = c;
    tail = &c->next;
  }
  s->endLine = cur_.line;
  // While unwinding, the switch stops here without a missing-'}' error and leaves panic_ as it is.
  if (unwind_) return s;
  if (cur_.kind != P_RBRACE) {
    std::u16string m = Msg("missing '}' for the switch opened on line ");
    Append(m, std::to_string(open).c_str());
    ErrorAt(cur_.line, m);
  }
  Accept(P_RBRACE);
  return s;
}

Stmt* Parser::TryStatement() {
  Stmt* s = NewStmt(S_TRY, cur_.line);
  Advance();
  if (cur_.kind != P_LBRACE) {
    ErrorExpected("'{' after 'try'");
    return s;
  }
  s->body = Block();
  // "finally" names a variable elsewhere; here it is the cleanup block, which no statement
  // could otherwise start with ("name {").
  bool hasFinally = cur_.kind == K_FINALLY && Peek(1).kind == P_LBRACE;
  // The try block must be followed by `catch` or by `finally {`. Otherwise the statement ends with
  // only its body.
  if (!hasFinally && !Accept(K_CATCH)) {
    ErrorExpected("'catch' or 'finally' after the try block");
    return s;
  }
  if (!hasFinally) {
    // The parenthesised catch variable is optional. flag records whether a name was read, and
    // SymbolWalker binds the name only when it is set.
    if (Accept(P_LPAREN)) {
      s->flag = ExpectName(&s->name, "the catch variable");
      Expect(P_RPAREN, "')' after the catch variable");
    }
    if (cur_.kind != P_LBRACE) {
      ErrorExpected("'{' after 'catch'");
      return s;
    }
    s->other = Block();
    // A `finally` block may also follow the catch block.
    hasFinally = cur_.kind == K_FINALLY && Peek(1).kind == P_LBRACE;
  }
  if (hasFinally) {
    Advance();
    s->finallyBody = Block();
  }
  return s;
}

Stmt* Parser::SimpleStatement(StmtKind kind) {
  Stmt* s = NewStmt(kind, cur_.line);
  Advance();
  switch (kind) {
    case S_THROW: case S_DELETE:
      s->a = Expression();
      break;
    case S_RETURN:
      // `return` takes no value when ';' or '}' follows it. The ';' is still expected below in
      // either case.
      if (cur_.kind != P_SEMI && cur_.kind != P_RBRACE) s->a = Expression();
      break;
    case S_GOTO:
      ExpectName(&s->name, "a label after 'goto'");
      break;
    default:
      break;
  }
  Expect(P_SEMI, "';'");
  return s;
}

Stmt* Parser::PageText() {
  Stmt* s = NewStmt(S_PAGE_TEXT, cur_.line);
  // The page text token itself becomes the statement's name.
  s->name = TokenStr();
  Advance();
  return s;
}

Stmt* Parser::PageExpression() {
  // `<%= expr %>` becomes the same S_PAGE_TEXT kind, but with the expression in `a` instead of a
  // name.
  Stmt* s = NewStmt(S_PAGE_TEXT, cur_.line);
  Advance();  // "<%="
  s->a = Expression();
  Expect(T_PAGE_EXPR_END, "'%>' after the expression");
  return s;
}

}  // namespace vantra
