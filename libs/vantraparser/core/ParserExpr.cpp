// Expressions, by precedence climbing.
#include "Parser.h"

namespace vantra {

namespace {

// Assignment, Conditional and Unary each count one level through DepthGuard. Past this limit they
// report the problem and step over one token instead of recursing further.
constexpr unsigned kMaxExprDepth = 256;
// Operators chained at one level build a tree as deep as the chain; the generator walks it
// recursively, so very long chains are refused rather than risking the stack.
constexpr unsigned kMaxChain = 500;

// Binary operator levels, lowest first; -1 when the token is no binary operator.
int Precedence(TokenKind k) {
  // Higher levels bind tighter; for example, in a + b * c, "*" (9) binds before "+" (8).
  switch (k) {
    case P_OROR: return 0;
    case P_ANDAND: return 1;
    case P_PIPE: return 2;
    case P_CARET: return 3;
    case P_AMP: return 4;
    case P_EQ: case P_NE: return 5;
    case P_LT: case P_LE: case P_GT: case P_GE: return 6;
    case P_SHL: case P_SHR: return 7;
    case P_PLUS: case P_MINUS: return 8;
    case P_STAR: case P_SLASH: case P_PERCENT: return 9;
    default: return -1;
  }
}

// Relies on the assignment tokens lying next to each other in TokenKind, from P_ASSIGN to
// P_SHR_ASSIGN.
bool IsAssignOp(TokenKind k) { return k >= P_ASSIGN && k <= P_SHR_ASSIGN; }

bool Assignable(const Expr* e) { return e->kind == E_NAME || e->kind == E_MEMBER || e->kind == E_INDEX; }

}  // namespace

Expr* Parser::Expression() { return Assignment(); }

// The destructor restores the depth on every return path.
struct Parser::DepthGuard {
  unsigned& d;
  explicit DepthGuard(unsigned& depth) : d(depth) { ++d; }
  ~DepthGuard() { --d; }
};

Expr* Parser::Assignment() {
  if (depth_ >= kMaxExprDepth) {
    Error("expression nested too deeply");
    Advance();
    return ErrorExpr();
  }
  DepthGuard guard(depth_);
  Expr* left = Conditional();
  // Only a Conditional was read when no assignment operator follows.
  if (!IsAssignOp(cur_.kind)) return left;
  Expr* e = NewExpr(E_ASSIGN, cur_.line);
  e->op = cur_.kind;
  Advance();
  // The node is still built after the error. Error expressions are not reported again, since they
  // already were.
  if (!Assignable(left) && left->kind != E_ERROR) ErrorAt(e->line, Msg("cannot assign to this expression"));
  e->a = left;
  // The right side recurses into Assignment, so a = b = c groups as a = (b = c).
  e->b = Assignment();
  return e;
}

Expr* Parser::Conditional() {
  if (depth_ >= kMaxExprDepth) {
    Error("expression nested too deeply");
    Advance();
    return ErrorExpr();
  }
  DepthGuard guard(depth_);
  Expr* c = Binary(0);
  if (cur_.kind != P_QUESTION) return c;
  Expr* e = NewExpr(E_COND, cur_.line);
  Advance();
  e->a = c;
  // The middle allows an assignment, and the else part recurses into Conditional, so a ? b : c ? d
  // : e groups to the right.
  e->b = Assignment();
  Expect(P_COLON, "':' in the conditional expression");
  e->c = Conditional();
  return e;
}

// Precedence climbing: the right operand is read at level + 1, so operators of one level group to
// the left. For a - b - c: b is read, "-" (8) is below 9, so it returns, and the loop builds (a -
// b) - c. For a + b * c: Binary(9) takes b, then sees "*" (9) and takes c.
Expr* Parser::Binary(int minLevel) {
  Expr* left = Unary();
  for (unsigned chain = 0;; ++chain) {
    int level = Precedence(cur_.kind);
    if (level < minLevel) return left;
    if (chain == kMaxChain) {
      Error("expression too long: split it into several statements");
      return left;
    }
    TokenKind op = cur_.kind;
    uint32_t line = cur_.line;
    Advance();
    Expr* right = Binary(level + 1);
    // "||" and "&&" get their own kinds; all other operators are E_BINARY with op.
    Expr* e = NewExpr(op == P_OROR ? E_OR : op == P_ANDAND ? E_AND : E_BINARY, line);
    e->op = op;
    e->a = left;
    e->b = right;
    left = e;
  }
}

Expr* Parser::Unary() {
  if (depth_ >= kMaxExprDepth) {
    Error("expression nested too deeply");
    Advance();
    return ErrorExpr();
  }
  DepthGuard guard(depth_);
  uint32_t line = cur_.line;
  switch (cur_.kind) {
    case P_NOT: case P_MINUS: case P_TILDE: case P_PLUS: {
      TokenKind op = cur_.kind;
      Advance();
      Expr* operand = Unary();
      // Unary plus builds no node.
      if (op == P_PLUS) return operand;
      if (op == P_MINUS && operand->kind == E_INT) {
        // A literal's sign is folded into it. The arithmetic is unsigned, so negating the smallest
        // value wraps instead of overflowing. "-5" becomes the E_INT -5; "-x" stays an E_UNARY
        // node.
        operand->i = static_cast<int64_t>(0 - static_cast<uint64_t>(operand->i));
        return operand;
      }
      if (op == P_MINUS && operand->kind == E_DOUBLE) {
        operand->d = -operand->d;
        return operand;
      }
      Expr* e = NewExpr(E_UNARY, line);
      e->op = op;
      e->a = operand;
      return e;
    }
    case P_INC: case P_DEC: {
      bool dec = cur_.kind == P_DEC;
      Advance();
      Expr* e = NewExpr(E_INCDEC, line);
      // kPrefix distinguishes ++x from x++, which Postfix builds without it.
      e->flags = kPrefix | (dec ? kDecrement : 0);
      e->a = Unary();
      if (!Assignable(e->a) && e->a->kind != E_ERROR) ErrorAt(line, Msg("'++' and '--' need a variable, field or element"));
      return e;
    }
    case K_NEW: {
      Advance();
      Expr* e = NewExpr(E_NEW, line);
      uint32_t nameLine;
      e->name = DottedName(&nameLine);
      // A missing class name returns the node with an empty name and no suffixes.
      if (!e->name.n) return e;
      // Parentheses are optional, and "ref" is not allowed in constructor arguments.
      if (Accept(P_LPAREN)) {
        e->args = Arguments(P_RPAREN, &e->count, false);
      }
      // Suffixes after "new" apply to the new object, as in new A().b.
      return Postfix(e);
    }
    case K_FIBER: {
      Advance();
      Expr* e = NewExpr(E_FIBER, line);
      e->a = Unary();
      // "fiber" takes a unary operand, which must come out as a call.
      if (e->a->kind != E_CALL && e->a->kind != E_ERROR) ErrorAt(line, Msg("'fiber' must be followed by a call"));
      return e;
    }
    default:
      return Postfix(Primary());
  }
}

Expr* Parser::Postfix(Expr* e) {
  // Each suffix wraps the expression read so far; chain caps how many may follow one another.
  for (unsigned chain = 0;; ++chain) {
    uint32_t line = cur_.line;
    if (chain == kMaxChain) {
      Error("expression too long: split it into several statements");
      return e;
    }
    switch (cur_.kind) {
      case P_LPAREN: {
        Advance();
        Expr* call = NewExpr(E_CALL, line);
        call->a = e;
        call->b = Arguments(P_RPAREN, &call->count, true);
        e = call;
        break;
      }
      case P_LBRACKET: {
        Advance();
        Expr* index = NewExpr(E_INDEX, line);
        index->a = e;
        index->b = Expression();
        Expect(P_RBRACKET, "']' after the index");
        e = index;
        break;
      }
      case P_DOT: {
        Advance();
        Expr* member = NewExpr(E_MEMBER, line);
        member->object = e;
        // A missing member name returns the node with an empty name and ends the suffixes.
        if (!ExpectMemberName(&member->name)) return member;
        e = member;
        break;
      }
      case P_INC: case P_DEC: {
        Expr* inc = NewExpr(E_INCDEC, line);
        inc->flags = cur_.kind == P_DEC ? kDecrement : 0;
        if (!Assignable(e) && e->kind != E_ERROR) ErrorAt(line, Msg("'++' and '--' need a variable, field or element"));
        Advance();
        inc->a = e;
        e = inc;
        break;
      }
      default:
        return e;
    }
  }
}

// After the opening bracket: items up to and including the closing one.
Expr* Parser::Arguments(TokenKind close, uint32_t* count, bool allowRef) {
  Expr* head = nullptr;
  Expr** tail = &head;
  *count = 0;
  // The closing bracket may follow at once, giving an empty list with count 0.
  if (Accept(close)) return head;
  for (;;) {
    bool isRef = false;
    if (cur_.kind == K_REF) {
      if (!allowRef) Error("'ref' is only allowed before the arguments of a call");
      isRef = true;
      Advance();
    }
    Expr* e = Assignment();
    if (isRef) {
      if (!Assignable(e) && e->kind != E_ERROR) ErrorAt(e->line, Msg("a 'ref' argument must be a variable, field or element"));
      // kRefArg stays on the argument expression itself.
      e->flags |= kRefArg;
    }
    *tail = e;
    tail = &e->next;
    ++*count;
    // An error item ends the list without expecting the closing bracket, which is left for
    // recovery.
    if (e->kind == E_ERROR) return head;
    if (Accept(P_COMMA)) continue;
    Expect(close, close == P_RPAREN ? "',' or ')' in the list" : "',' or ']' in the list");
    return head;
  }
}

Expr* Parser::MapLiteral() {
  Expr* e = NewExpr(E_MAP, cur_.line);
  Advance();  // "{"
  Expr** tail = &e->a;
  if (Accept(P_RBRACE)) return e;
  for (;;) {
    Expr* key;
    // A name or keyword directly followed by ":" is a string key; any other key is an expression.
    if ((cur_.kind == T_IDENT || IsKeyword(cur_.kind)) && Peek(1).kind == P_COLON) {
      key = NewExpr(E_STRING, cur_.line);
      key->text = TokenStr();
      Advance();
    } else {
      key = Assignment();
    }
    Expect(P_COLON, "':' after the key");
    Expr* value = Assignment();
    *tail = key;
    key->next = value;
    tail = &value->next;
    ++e->count;
    if (key->kind == E_ERROR || value->kind == E_ERROR) return e;
    if (Accept(P_COMMA)) continue;
    Expect(P_RBRACE, "',' or '}' in the map");
    return e;
  }
}

Expr* Parser::Lambda() {
  Expr* e = NewExpr(E_LAMBDA, cur_.line);
  static const char16_t kLambda[] = u"<lambda>";
  Advance();  // "function"
  // Inside the lambda, globals are not defined and nested functions are parsed in place.
  ++functionDepth_;
  e->fn = FunctionRest(FK_LAMBDA, Str{kLambda, 8}, e->line, 0, true);
  --functionDepth_;
  return e;
}

Expr* Parser::Primary() {
  uint32_t line = cur_.line;
  Expr* e;
  switch (cur_.kind) {
    case T_INT:
      e = NewExpr(E_INT, line);
      e->i = cur_.intValue;
      Advance();
      return e;
    case T_MONEY:
      e = NewExpr(E_MONEY, line);
      e->i = cur_.intValue;
      Advance();
      return e;
    case T_DOUBLE:
      e = NewExpr(E_DOUBLE, line);
      e->d = cur_.doubleValue;
      Advance();
      return e;
    case T_STRING:
      e = NewExpr(E_STRING, line);
      e->text = StringValue(cur_);
      Advance();
      return e;
    case K_TRUE: Advance(); return NewExpr(E_TRUE, line);
    case K_FALSE: Advance(); return NewExpr(E_FALSE, line);
    case K_NULL: Advance(); return NewExpr(E_NULL, line);
    case K_THIS: Advance(); return NewExpr(E_THIS, line);
    case K_SUPER:
      Advance();
      // The problem is reported, but the E_SUPER node is still returned.
      if (cur_.kind != P_DOT && cur_.kind != P_LPAREN) Error("'super' must be followed by '.' or '('");
      return NewExpr(E_SUPER, line);
    // These keywords also serve as ordinary names here.
    case T_IDENT: case K_GET: case K_SET: case K_FINALLY:
      e = NewExpr(E_NAME, line);
      e->name = TokenStr();
      Advance();
      return e;
    case P_LPAREN:
      Advance();
      // Parentheses build no node; the inner expression is returned.
      e = Expression();
      Expect(P_RPAREN, "')'");
      return e;
    case P_LBRACKET:
      e = NewExpr(E_ARRAY, line);
      Advance();
      e->a = Arguments(P_RBRACKET, &e->count, false);
      return e;
    case P_LBRACE:
      return MapLiteral();
    case K_FUNCTION:
      return Lambda();
    default:
      // A type keyword directly followed by "(" is a conversion, such as int(x).
      if (IsTypeKeyword(cur_.kind) && Peek(1).kind == P_LPAREN) {
        e = NewExpr(E_CONV, line);
        e->op = TypeOf(cur_.kind);
        Advance();
        Advance();
        uint32_t count;
        e->a = Arguments(P_RPAREN, &count, false);
        if (count != 1) ErrorAt(line, Msg("a conversion takes exactly one value"));
        // An empty list gets a null operand, so the conversion never has a missing value.
        if (!e->a) e->a = NewExpr(E_NULL, line);
        return e;
      }
      ErrorExpected("an expression");
      // Leave statement boundaries for the recovery; step over anything else.
      if (cur_.kind != P_SEMI && cur_.kind != P_RBRACE && cur_.kind != T_END &&
          cur_.kind != T_PAGE_TEXT && cur_.kind != T_PAGE_EXPR_END)
        Advance();
      return ErrorExpr();
  }
}

}  // namespace vantra
