// Declarations: the file's top level, functions, classes, interfaces, enums, namespaces,
// external declarations and includes.
#include "Parser.h"

namespace vantra {

// Items are appended through tail, so they keep their source order.
void Parser::ParseFile() {
  Stmt** tail = &out_->items;
  while (cur_.kind != T_END && !Stopped()) {
    uint64_t before = consumed_;
    // unwind_ is cleared for each item, since an item ended early by unwinding is read again here
    // at the top level.
    unwind_ = false;
    Stmt* s = TopLevelItem(false);
    if (s) {
      *tail = s;
      tail = &s->next;
    }
    if (panic_) Synchronize();
    // Progress guard: if an item took no token, the error is reported and one token is stepped
    // over, so the loop cannot hang. panic_ is cleared so the next problem is still reported.
    if (consumed_ == before && cur_.kind != T_END) {
      ErrorExpected("a statement");
      panic_ = false;
      Advance();
    }
  }
}

Stmt* Parser::TopLevelItem(bool inNamespace) {
  switch (cur_.kind) {
    case K_FUNCTION:
      // "function(" begins a lambda, which is parsed as an expression statement.
      if (Peek(1).kind == P_LPAREN) break;  // a lambda expression statement
      return FunctionDeclaration(FK_FUNCTION, false, false);
    case K_CLASS:
      return ClassDeclaration(false, false);
    case K_INTERFACE:
      return ClassDeclaration(false, true);
    case K_PARTIAL:
      Advance();
      if (cur_.kind != K_CLASS) {
        ErrorExpected("'class' after 'partial'");
        return nullptr;
      }
      return ClassDeclaration(true, false);
    case K_ENUM:
      return EnumDeclaration();
    case K_NAMESPACE:
      return NamespaceDeclaration();
    case K_EXTERN:
      return ExternDeclaration();
    case T_INCLUDE:
      if (inNamespace) {
        Error("#include is only allowed at the top level of a file");
        // The directive is consumed here, so the namespace loop still advances.
        Advance();
        return nullptr;
      }
      return IncludeDirective();
    case K_VAR:
      Advance();
      return VarDeclaration(0, true);
    default:
      // A type keyword counts as a declaration only when a name follows; "int(x)" falls through to
      // a statement as a conversion.
      if (IsTypeKeyword(cur_.kind) && Peek(1).kind == T_IDENT) {
        uint8_t type = TypeOf(cur_.kind);
        Advance();
        return VarDeclaration(type, true);
      }
      break;
  }
  if (inNamespace) {
    // Nothing is consumed here; the namespace loop's progress guard steps over the token.
    ErrorExpected("a declaration in the namespace");
    return nullptr;
  }
  return Statement();
}

Stmt* Parser::FunctionDeclaration(FunctionKind kind, bool isStatic, bool isVirtual) {
  uint32_t line = cur_.line;
  Advance();  // "function"
  uint8_t returnType = 0;
  // A type or void is taken as the return type only when a name follows it.
  if ((IsTypeKeyword(cur_.kind) || cur_.kind == K_VOID) && Peek(1).kind == T_IDENT) {
    returnType = cur_.kind == K_VOID ? kVoidType : TypeOf(cur_.kind);
    Advance();
  }
  Str name;
  uint32_t nameLine = cur_.line;
  if (!ExpectName(&name, "the function's name")) return nullptr;
  (void)line;
  // The statement's line is the name's line, not the line of "function".
  Stmt* s = NewStmt(S_FUNCTION, nameLine);
  s->fn = FunctionRest(kind, name, nameLine, returnType, true);
  s->fn->isStatic = isStatic;
  s->fn->isVirtual = isVirtual;
  s->endLine = s->fn->endLine;
  return s;
}

FunctionDecl* Parser::FunctionRest(FunctionKind kind, Str name, uint32_t line, uint8_t returnType,
                                   bool needBody) {
  FunctionDecl* f = arena_->New<FunctionDecl>();
  f->name = name;
  f->line = line;
  f->endLine = line;
  f->fileIndex = fileIndex_;
  f->kind = kind;
  f->returnType = returnType;
  // Only plain and inner functions are recorded here; callers record methods and external
  // functions themselves.
  if ((kind == FK_FUNCTION || kind == FK_INNER) && name.n) Def(name, line, u"function");
  if (Expect(P_LPAREN, "'(' before the parameters")) {
    f->params = Parameters(&f->paramCount);
    Expect(P_RPAREN, "')' after the parameters");
  }
  // For declarations without a body, such as external functions and interface methods, a "{" is
  // reported but not consumed; recovery skips what follows.
  if (!needBody) {
    if (cur_.kind == P_LBRACE) Error("a declaration here has no body");
    else Expect(P_SEMI, "';'");
    return f;
  }
  if (cur_.kind != P_LBRACE) {
    ErrorExpected("'{' to begin the function's body");
    return f;
  }
  uint32_t open = cur_.line;
  // A body is skipped only at the top level and with no token peeked past the "{". Only then does
  // the lexer's saved state sit right after the "{", where ParseLazyBody must restart. Lambdas and
  // functions inside function bodies are always parsed in place.
  if (lazyBodies_ && kind != FK_LAMBDA && aheadCount_ == 0 && functionDepth_ == 0) {
    f->lazy = true;
    f->bodyStart = lexer_.Save();
    f->openLine = open;
    SkipBody();
    // After SkipBody, prevLine_ is the line of the matching "}", or of the last token before a
    // declaration that ended the body.
    f->endLine = prevLine_;
    return f;
  }
  Advance();
  // The depth makes nested functions parse in place and keeps globals from being defined inside
  // the body.
  ++functionDepth_;
  Stmt* body = NewStmt(S_BLOCK, open);
  body->body = BlockBody(open, &body->endLine);
  --functionDepth_;
  f->body = body;
  f->endLine = body->endLine;
  return f;
}

Param* Parser::Parameters(uint32_t* count) {
  Param* head = nullptr;
  Param** tail = &head;
  *count = 0;
  while (cur_.kind != P_RPAREN && cur_.kind != T_END) {
    Param* p = arena_->New<Param>();
    // "..." comes as three "." tokens, checked through two tokens of lookahead.
    if (cur_.kind == P_DOT && Peek(1).kind == P_DOT && Peek(2).kind == P_DOT) {
      Advance();
      Advance();
      Advance();
      p->isRest = true;
    }
    p->isRef = Accept(K_REF);
    // A type keyword is taken as the parameter's type only when a name follows it.
    if (IsTypeKeyword(cur_.kind) && Peek(1).kind == T_IDENT) {
      p->type = TypeOf(cur_.kind);
      Advance();
    } else {
      Accept(K_VAR);
    }
    p->line = cur_.line;
    // A missing name ends the list with the parameters read so far.
    if (!ExpectName(&p->name, "a parameter name")) break;
    if (Accept(P_ASSIGN)) {
      if (p->isRef || p->isRest) ErrorAt(p->line, Msg(p->isRef ? "a 'ref' parameter cannot have a default value"
                                                                : "a '...' parameter cannot have a default value"));
      // The default is parsed below the assignment level, so an assignment operator after it is
      // not taken as part of it.
      p->defaultValue = Conditional();
    }
    if (p->isRest && (p->isRef || p->type)) ErrorAt(p->line, Msg("a '...' parameter takes neither 'ref' nor a type"));
    if (p->isRest && cur_.kind == P_COMMA) ErrorAt(p->line, Msg("a '...' parameter must be the last"));
    // p is compared with the earlier parameters only, since it is not yet linked into the list.
    for (Param* q = head; q; q = q->next)
      if (q->name == p->name) {
        std::u16string m = Msg("parameter ");
        m += Quote(p->name.p, p->name.n);
        Append(m, " is declared twice");
        ErrorAt(p->line, m);
      }
    *tail = p;
    tail = &p->next;
    ++*count;
    // Without a comma the list ends; FunctionRest then expects ")".
    if (!Accept(P_COMMA)) break;
  }
  return head;
}

Stmt* Parser::ClassDeclaration(bool partial, bool isInterface) {
  Advance();  // "class" or "interface"
  ClassDecl* c = arena_->New<ClassDecl>();
  c->isPartial = partial;
  c->isInterface = isInterface;
  c->fileIndex = fileIndex_;
  c->line = cur_.line;
  // "class" has already been taken, so returning null here still makes progress.
  if (!ExpectName(&c->name, isInterface ? "the interface's name" : "the class's name")) return nullptr;
  Def(c->name, c->line, isInterface ? u"interface" : u"class");
  Stmt* s = NewStmt(S_CLASS, c->line);
  s->cls = c;
  // Base names are dotted names; an empty one ends the list.
  if (Accept(P_COLON)) {
    NameRef** tail = &c->bases;
    do {
      NameRef* r = arena_->New<NameRef>();
      r->name = DottedName(&r->line);
      if (!r->name.n) break;
      *tail = r;
      tail = &r->next;
    } while (Accept(P_COMMA));
  }
  // Without a "{" the class is returned with no members.
  if (cur_.kind != P_LBRACE) {
    ErrorExpected("'{' to begin the class");
    return s;
  }
  uint32_t open = cur_.line;
  Advance();
  ClassMember** tail = &c->members;
  // unwind_ may also be set inside a method body, when SkipBody or BlockBody meets a declaration;
  // the member loop then stops as well.
  while (cur_.kind != P_RBRACE && cur_.kind != T_END && !Stopped() && !unwind_) {
    if (cur_.kind == K_CLASS || cur_.kind == K_INTERFACE || cur_.kind == K_NAMESPACE || cur_.kind == K_ENUM ||
        cur_.kind == K_PARTIAL) {
      // A class cannot hold these: its '}' is missing.
      unwind_ = true;
      break;
    }
    uint64_t before = consumed_;
    ClassMember* m = ClassMemberDecl(c);
    // Fields declared together arrive as a chain, and each link is appended in order.
    while (m) {
      *tail = m;
      tail = &m->next;
      m = m->next;
    }
    if (panic_) Synchronize();
    // Progress guard, as in ParseFile.
    if (consumed_ == before) {
      ErrorExpected("a member declaration");
      panic_ = false;
      Advance();
    }
  }
  s->endLine = cur_.line;
  if (unwind_ || cur_.kind != P_RBRACE) {
    panic_ = false;
    std::u16string m = Msg("missing '}' for the class opened on line ");
    std::string digits = std::to_string(open);
    Append(m, digits.c_str());
    ErrorAt(cur_.line, m);
  }
  // When unwinding, the current token belongs to the outer level and is left for it. unwind_ stays
  // set until ParseFile clears it.
  if (!unwind_) Accept(P_RBRACE);
  return s;
}

// One member declaration; fields declared together come back as a linked chain.
ClassMember* Parser::ClassMemberDecl(ClassDecl* cls) {
  // A stray ";" is consumed and yields no member, which still counts as progress.
  if (Accept(P_SEMI)) return nullptr;
  bool isStatic = false, isVirtual = false;
  // Modifiers are accepted in any order and may repeat.
  for (;;) {
    if (Accept(K_STATIC)) isStatic = true;
    else if (Accept(K_VIRTUAL)) isVirtual = true;
    else break;
  }
  uint32_t line = cur_.line;
  if (cur_.kind == K_FUNCTION) {
    Advance();
    uint8_t returnType = 0;
    if ((IsTypeKeyword(cur_.kind) || cur_.kind == K_VOID) && Peek(1).kind == T_IDENT) {
      returnType = cur_.kind == K_VOID ? kVoidType : TypeOf(cur_.kind);
      Advance();
    }
    Str name;
    line = cur_.line;
    if (!ExpectName(&name, "the method's name")) return nullptr;
    // A method named like its class is a constructor, except in an interface.
    bool ctor = name == cls->name && !cls->isInterface;
    FunctionKind kind = cls->isInterface ? FK_INTERFACE_METHOD : ctor ? FK_CONSTRUCTOR : FK_METHOD;
    if (ctor && (isStatic || isVirtual)) ErrorAt(line, Msg("a constructor cannot be static or virtual"));
    if (isStatic && isVirtual) ErrorAt(line, Msg("a method cannot be both static and virtual"));
    Def(name, line, u"method");
    ClassMember* m = arena_->New<ClassMember>();
    m->kind = CM_METHOD;
    m->isStatic = isStatic;
    m->line = line;
    m->name = name;
    // Interface methods are parsed without a body.
    m->fn = FunctionRest(kind, name, line, returnType, !cls->isInterface);
    // A constructor is never marked static, even when "static" was written and reported.
    m->fn->isStatic = isStatic && !ctor;
    m->fn->isVirtual = isVirtual;
    return m;
  }
  if (cur_.kind == K_PROPERTY) return PropertyDecl(cls, isStatic);
  if (cur_.kind == K_OPERATOR) {
    Advance();
    line = cur_.line;
    TokenKind op = cur_.kind;
    static const char16_t* const kOps[] = {u"+", u"-", u"*", u"/", u"%", u"==", u"!=", u"<", u"<=", u">", u">=", u"~"};
    static const TokenKind kOpTokens[] = {P_PLUS, P_MINUS, P_STAR, P_SLASH, P_PERCENT, P_EQ, P_NE, P_LT, P_LE, P_GT, P_GE, P_TILDE};
    const char16_t* text = nullptr;
    for (unsigned i = 0; i < 12; ++i)
      if (kOpTokens[i] == op) text = kOps[i];
    if (!text) {
      ErrorExpected("an operator (+ - * / % == != < <= > >= ~)");
      return nullptr;
    }
    Advance();
    // Unary operators have no parameter: "~" always, "-" when its list is empty ("u-" in the
    // member table, apart from the binary one).
    bool unary = op == P_TILDE || (op == P_MINUS && cur_.kind == P_LPAREN && Peek(1).kind == P_RPAREN);
    if (op == P_MINUS && unary) text = u"u-";
    Str name{text, 0};
    while (text[name.n]) ++name.n;
    ClassMember* m = arena_->New<ClassMember>();
    m->kind = CM_OPERATOR;
    m->line = line;
    m->name = name;
    m->fn = FunctionRest(FK_OPERATOR, name, line, 0, !cls->isInterface);
    // The parameter count is checked only after the whole operator declaration has been read.
    if (unary && m->fn->paramCount != 0) ErrorAt(line, Msg("a unary operator takes no parameter"));
    else if (!unary && m->fn->paramCount != 1) ErrorAt(line, Msg("an operator takes exactly one parameter"));
    return m;
  }
  uint8_t type = 0;
  if (cur_.kind == K_VAR) {
    Advance();
  } else if (IsTypeKeyword(cur_.kind) && Peek(1).kind == T_IDENT) {
    type = TypeOf(cur_.kind);
    Advance();
  } else {
    ErrorExpected("a member declaration");
    return nullptr;
  }
  // The error is reported, but the fields are still read so that parsing goes on past them.
  if (cls->isInterface) Error("an interface has no fields");
  ClassMember* head = nullptr;
  ClassMember** tail = &head;
  do {
    ClassMember* m = arena_->New<ClassMember>();
    m->kind = CM_FIELD;
    m->isStatic = isStatic;
    m->type = type;
    m->line = cur_.line;
    // A missing name ends the chain with the fields read so far.
    if (!ExpectName(&m->name, "a field name")) break;
    Def(m->name, m->line, u"variable");
    if (Accept(P_ASSIGN)) m->init = Assignment();
    *tail = m;
    tail = &m->next;
  } while (Accept(P_COMMA));
  Expect(P_SEMI, "';' after the field");
  return head;
}

ClassMember* Parser::PropertyDecl(ClassDecl* cls, bool isStatic) {
  Advance();  // "property"
  ClassMember* m = arena_->New<ClassMember>();
  m->kind = CM_PROPERTY;
  m->isStatic = isStatic;
  m->line = cur_.line;
  // The error is reported, but the property is still read.
  if (isStatic) Error("a property cannot be static");
  if (!ExpectName(&m->name, "the property's name")) return nullptr;
  Def(m->name, m->line, u"property");
  // "property x;" is only valid in an interface; it counts as a declared getter.
  if (Accept(P_SEMI)) {
    if (!cls->isInterface) ErrorAt(m->line, Msg("a property needs a body with get or set"));
    m->declaredGet = true;
    return m;
  }
  if (!Expect(P_LBRACE, "'{' or ';' after the property's name")) return m;
  while (cur_.kind == K_GET || cur_.kind == K_SET) {
    bool isGet = cur_.kind == K_GET;
    uint32_t line = cur_.line;
    Advance();
    // A second getter, or a getter after one declared with ";", is reported. The new getter's body
    // still replaces the earlier one.
    if ((isGet ? m->getter : m->setter) || (isGet && m->declaredGet)) ErrorAt(line, Msg(isGet ? "the property has two getters" : "the property has two setters"));
    // In an interface an accessor never has a body; outside one, a ";" is taken and reported as a
    // missing body.
    if (cls->isInterface || cur_.kind == P_SEMI) {
      Expect(P_SEMI, "';'");
      if (!cls->isInterface) ErrorAt(line, Msg("an accessor needs a body"));
      if (isGet) m->declaredGet = true;
      continue;
    }
    FunctionDecl* f = arena_->New<FunctionDecl>();
    f->name = m->name;
    f->line = line;
    f->fileIndex = fileIndex_;
    f->kind = isGet ? FK_GETTER : FK_SETTER;
    if (!isGet) {
      // A setter gets an implicit single parameter named "value".
      static const char16_t kValue[] = u"value";
      Param* p = arena_->New<Param>();
      p->name = Str{kValue, 5};
      p->line = line;
      f->params = p;
      f->paramCount = 1;
    }
    if (cur_.kind != P_LBRACE) {
      ErrorExpected("'{' to begin the accessor");
      // The loop stops, and the "}" expected after it is reported only if recovery has not
      // silenced it.
      break;
    }
    uint32_t open = cur_.line;
    Advance();
    ++functionDepth_;
    Stmt* body = NewStmt(S_BLOCK, open);
    // Accessor bodies are always parsed in place, never skipped lazily.
    body->body = BlockBody(open, &body->endLine);
    --functionDepth_;
    f->body = body;
    f->endLine = body->endLine;
    if (isGet) m->getter = f;
    else m->setter = f;
  }
  Expect(P_RBRACE, "'}' after the property's accessors");
  return m;
}

Stmt* Parser::EnumDeclaration() {
  Advance();  // "enum"
  EnumDecl* e = arena_->New<EnumDecl>();
  e->line = cur_.line;
  if (!ExpectName(&e->name, "the enum's name")) return nullptr;
  Def(e->name, e->line, u"enum");
  Stmt* s = NewStmt(S_ENUM, e->line);
  s->en = e;
  if (!Expect(P_LBRACE, "'{' to begin the enum")) return s;
  EnumItem** tail = &e->items;
  // The loop continues after each comma, so a trailing comma before "}" is accepted.
  while (IsName()) {
    EnumItem* item = arena_->New<EnumItem>();
    item->line = cur_.line;
    ExpectName(&item->name, "a member name");
    Def(item->name, item->line, u"enum member");
    if (Accept(P_ASSIGN)) item->value = Conditional();
    *tail = item;
    tail = &item->next;
    if (!Accept(P_COMMA)) break;
  }
  // endLine is the line of the closing "}", or of whatever stands in its place.
  s->endLine = cur_.line;
  Expect(P_RBRACE, "'}' to end the enum");
  return s;
}

Stmt* Parser::NamespaceDeclaration() {
  Advance();  // "namespace"
  Stmt* s = NewStmt(S_NAMESPACE, cur_.line);
  uint32_t line;
  s->name = DottedName(&line);
  // Returning null is still progress, since "namespace" has been taken.
  if (!s->name.n) return nullptr;
  Def(s->name, line, u"namespace");
  if (cur_.kind != P_LBRACE) {
    ErrorExpected("'{' to begin the namespace");
    return s;
  }
  uint32_t open = cur_.line;
  Advance();
  Stmt** tail = &s->body;
  while (cur_.kind != P_RBRACE && cur_.kind != T_END && !Stopped()) {
    uint64_t before = consumed_;
    unwind_ = false;
    Stmt* item = TopLevelItem(true);
    if (item) {
      *tail = item;
      tail = &item->next;
    }
    if (panic_) Synchronize();
    // TopLevelItem has already reported the problem, so only a token is stepped over here.
    if (consumed_ == before) {
      panic_ = false;
      Advance();
    }
  }
  s->endLine = cur_.line;
  if (cur_.kind != P_RBRACE) {
    std::u16string m = Msg("missing '}' for the namespace opened on line ");
    Append(m, std::to_string(open).c_str());
    ErrorAt(cur_.line, m);
  }
  // A missing "}" has been reported above; nothing else is consumed here.
  Accept(P_RBRACE);
  return s;
}

Stmt* Parser::ExternDeclaration() {
  uint32_t line = cur_.line;
  Advance();  // "extern"
  Stmt* s = NewStmt(S_EXTERN, line);
  // "extern var a, b;" declares external variables, and s->flag marks this form.
  if (Accept(K_VAR)) {
    s->flag = true;
    VarItem** tail = &s->vars;
    do {
      VarItem* v = arena_->New<VarItem>();
      v->line = cur_.line;
      if (!ExpectName(&v->name, "a variable name")) break;
      Def(v->name, v->line, u"variable");
      *tail = v;
      tail = &v->next;
    } while (Accept(P_COMMA));
    Expect(P_SEMI, "';'");
    return s;
  }
  Str library{nullptr, 0};
  // An optional library name may come before "function".
  if (cur_.kind == T_STRING) {
    library = StringValue(cur_);
    Advance();
  }
  if (cur_.kind != K_FUNCTION) {
    ErrorExpected("'var' or 'function' after 'extern'");
    return nullptr;
  }
  Advance();
  uint8_t returnType = 0;
  if ((IsTypeKeyword(cur_.kind) || cur_.kind == K_VOID) && Peek(1).kind == T_IDENT) {
    returnType = cur_.kind == K_VOID ? kVoidType : TypeOf(cur_.kind);
    Advance();
  }
  Str name;
  uint32_t nameLine = cur_.line;
  if (!ExpectName(&name, "the function's name")) return nullptr;
  // Recorded here because FunctionRest does not record FK_EXTERN functions.
  Def(name, nameLine, u"function");
  s->fn = FunctionRest(FK_EXTERN, name, nameLine, returnType, false);
  s->fn->library = library;
  return s;
}

Stmt* Parser::IncludeDirective() {
  Stmt* s = NewStmt(S_INCLUDE, cur_.line);
  // A page include token carries its path in its text. The code form reads "#include", then a
  // quoted path, then an optional ";".
  if (cur_.text) {  // the page form carries its path
    s->name = Str{cur_.text, cur_.length};
    Advance();
  } else {
    Advance();
    if (cur_.kind != T_STRING) {
      ErrorExpected("a quoted path after #include");
      return nullptr;
    }
    s->name = StringValue(cur_);
    Advance();
    Accept(P_SEMI);
  }
  // The record carries the statement instead of a type, which sets includes apart from
  // declarations.
  out_->defs.push_back(DefRecord{s->name, s->line, nullptr, s});
  return s;
}

}  // namespace vantra
