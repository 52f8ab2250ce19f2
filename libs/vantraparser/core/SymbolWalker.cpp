/*
 * Ties names to declarations in a SymbolIndex through the passes in Run. First it enters every
 * declaration outside functions in the globals map under its namespace-qualified name, then links
 * class bases, then gives `new`-initialized globals and fields a value class, and last walks
 * bodies and initializers to record uses. prefixes_ holds the enclosing namespace prefixes, and
 * back() is the current one. During the walk, locals_ is a stack of bound names. functions_ is a
 * stack of enclosing functions whose floor marks the first visible local. depth_ limits recursion.
 */
#include "SymbolWalker.h"

namespace vantra {

namespace {

constexpr uint32_t kNone = kNoOffset;
// Deeper than the parser lets expressions and blocks nest; a guard, not a limit users meet.
constexpr unsigned kMaxDepth = 4000;

std::u16string Text(const Str& s) { return std::u16string(s.p, s.n); }

// Counts one level of nesting for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(unsigned* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  // Checked after the increment, so a caller that returns early still has its level removed by the
  // destructor.
  bool TooDeep() const { return *depth_ > kMaxDepth; }

 private:
  unsigned* depth_;
};

// The parser hands out static texts for names it makes up (a lambda's "<lambda>").
bool IsMadeUp(const Str& s) { return s.n && s.p[0] == u'<'; }

}  // namespace

void SymbolWalker::Run() {
  const auto& files = ix_->fileList_;
  // file_ is a member because AddSymbol and Use read it while a file's items are processed.
  for (file_ = 0; file_ < files.size(); ++file_) DeclareItems(files[file_]->parsed.items);
  // Bases are linked only after every file is declared, since a base may be declared in a later
  // file.
  for (auto& c : ix_->classes_) ResolveBase(c.get());
  for (file_ = 0; file_ < files.size(); ++file_) TypeGlobals(files[file_]->parsed.items);
  for (file_ = 0; file_ < files.size(); ++file_) {
    // Each file starts with one outer entry with no class and floor 0, so top-level statements see
    // locals_ from the bottom.
    functions_.assign(1, Function{nullptr, false, 0});
    locals_.clear();
    WalkItems(files[file_]->parsed.items);
  }
}

// ---- Declarations -------------------------------------------------------------------------

uint32_t SymbolWalker::DeclareGlobal(const Str& name, uint32_t line, const char16_t* type, bool isScope) {
  // E.g. a function f inside namespace `A.B` is entered as "A.B.f".
  std::u16string qualified = prefixes_.back() + Text(name);
  auto it = ix_->globals_.find(qualified);
  if (it != ix_->globals_.end()) {  // declared again
    SymbolInfo& first = ix_->symbols_[it->second];
    // A namespace may be reopened; anything else declared twice has two places to go to.
    if (!(isScope && first.isScope && !first.members && type == first.type)) first.ambiguous = true;
    Use(name, it->second);
    return it->second;
  }
  uint32_t id = ix_->AddSymbol(file_, name, line, type);
  ix_->symbols_[id].qualified = qualified;
  ix_->symbols_[id].isScope = isScope;
  ix_->globals_[qualified] = id;
  return id;
}

void SymbolWalker::DeclareItems(Stmt* items) {
  for (Stmt* s = items; s; s = s->next) {
    switch (s->kind) {
      case S_FUNCTION:
        if (s->fn && s->fn->name.n) DeclareGlobal(s->fn->name, s->fn->line, u"function", false);
        break;
      case S_CLASS:
        if (s->cls && s->cls->name.n) DeclareClass(s->cls);
        break;
      case S_ENUM: {
        EnumDecl* e = s->en;
        if (!e || !e->name.n) break;
        DeclareGlobal(e->name, e->line, u"enum", true);
        prefixes_.push_back(prefixes_.back() + Text(e->name) + u".");
        for (EnumItem* item = e->items; item; item = item->next)
          if (item->name.n) DeclareGlobal(item->name, item->line, u"enum member", false);
        prefixes_.pop_back();
        break;
      }
      case S_NAMESPACE: {
        if (!s->name.n) break;
        // Each part of a dotted name is a namespace of its own, as the compiler has it.
        std::u16string whole = Text(s->name);
        // For "A.B.C" this creates "A" and "A.B" when absent. They are symbols without a name in
        // the text, so they get no offset and no use.
        for (size_t dot = whole.find(u'.'); dot != std::u16string::npos; dot = whole.find(u'.', dot + 1)) {
          std::u16string part = prefixes_.back() + whole.substr(0, dot);
          if (ix_->globals_.count(part)) continue;
          uint32_t id = ix_->AddSymbol(file_, Str{nullptr, 0}, s->line, u"namespace");
          ix_->symbols_[id].qualified = part;
          ix_->symbols_[id].isScope = true;
          ix_->globals_[part] = id;
        }
        DeclareGlobal(s->name, s->line, u"namespace", true);
        prefixes_.push_back(prefixes_.back() + whole + u".");
        DeclareItems(s->body);
        prefixes_.pop_back();
        break;
      }
      case S_VAR:
        for (VarItem* v = s->vars; v; v = v->next)
          if (v->name.n) DeclareGlobal(v->name, v->line, u"variable", false);
        break;
      case S_EXTERN:
        if (s->flag) {
          for (VarItem* v = s->vars; v; v = v->next)
            if (v->name.n) DeclareGlobal(v->name, v->line, u"variable", false);
        } else if (s->fn && s->fn->name.n) {
          DeclareGlobal(s->fn->name, s->fn->line, u"function", false);
        }
        break;
      default:
        break;
    }
  }
}

void SymbolWalker::DeclareClass(ClassDecl* d) {
  auto it = ix_->globals_.find(prefixes_.back() + Text(d->name));
  ClassInfo* c = it != ix_->globals_.end() ? ix_->symbols_[it->second].members : nullptr;
  // A class declared again joins the existing ClassInfo, its name becomes a use, and its members
  // are merged in.
  if (c) {
    Use(d->name, c->symbol);
  } else {
    if (it != ix_->globals_.end()) return;  // a clash with a non-class: the compiler reports it
    ix_->classes_.emplace_back(new ClassInfo());
    c = ix_->classes_.back().get();
    c->symbol = DeclareGlobal(d->name, d->line, d->isInterface ? u"interface" : u"class", true);
    // The class keeps its namespace prefixes so that ResolveBase can look up base names from where
    // the class stands.
    c->prefixes = prefixes_;
    ix_->symbols_[c->symbol].members = c;
  }
  c->decls.push_back(d);
  DeclareMembers(c, d, file_);
}

void SymbolWalker::DeclareMembers(ClassInfo* c, ClassDecl* d, uint32_t file) {
  for (ClassMember* m = d->members; m; m = m->next) {
    // Operators and unnamed members get no symbol. A member name seen before, in another
    // declaration of the class or an overload, becomes a use of the first one.
    if (!m->name.n || m->kind == CM_OPERATOR) continue;
    if (m->kind == CM_METHOD && m->fn && m->fn->kind == FK_CONSTRUCTOR) {
      Use(m->name, c->symbol);  // the constructor is named after its class
      continue;
    }
    std::u16string key = Text(m->name);
    auto found = c->members.find(key);
    if (found != c->members.end()) {
      Use(m->name, found->second);
      continue;
    }
    const char16_t* type = m->kind == CM_FIELD ? u"variable" : m->kind == CM_PROPERTY ? u"property" : u"method";
    c->members[key] = ix_->AddSymbol(file, m->name, m->line, type);
  }
}

void SymbolWalker::ResolveBase(ClassInfo* c) {
  // resolving stops recursion through a cycle, and resolved makes each class run once.
  if (c->resolved || c->resolving) return;
  c->resolving = true;
  std::vector<std::u16string> saved;
  saved.swap(prefixes_);
  prefixes_ = c->prefixes;
  // Only the first declaration's bases are read. The first one that is a known, non-interface
  // class other than c is taken, and the loop ends.
  for (NameRef* r = c->decls[0]->bases; r; r = r->next) {
    ClassInfo* b = ClassNamed(r->name);
    if (!b || b == c || b->decls[0]->isInterface) continue;
    ResolveBase(b);
    // A cycle is the compiler's error to report; here it must only not loop.
    bool cycle = false;
    // Walks b's own chain. E.g. for A: B and B: A, resolving A first sets B's base to A, then
    // finds A in B's chain and leaves A without a base.
    for (ClassInfo* k = b; k; k = k->base) cycle = cycle || k == c;
    if (!cycle) c->base = b;
    break;
  }
  prefixes_.swap(saved);
  c->resolving = false;
  c->resolved = true;
}

// What `new` gives a global or a field at its declaration is the class its members come from.
void SymbolWalker::TypeGlobals(Stmt* items) {
  for (Stmt* s = items; s; s = s->next) {
    if (s->kind == S_NAMESPACE && s->name.n) {
      prefixes_.push_back(prefixes_.back() + Text(s->name) + u".");
      TypeGlobals(s->body);
      prefixes_.pop_back();
    } else if (s->kind == S_VAR) {
      for (VarItem* v = s->vars; v; v = v->next) {
        if (!v->name.n || !v->init || v->init->kind != E_NEW) continue;
        // LookupGlobal uses the current prefixes, so a variable inside a namespace is found under
        // its qualified name.
        uint32_t id = LookupGlobal(Text(v->name));
        if (id != kNone) ix_->symbols_[id].valueClass = ClassNamed(v->init->name);
      }
    } else if (s->kind == S_CLASS && s->cls && s->cls->name.n) {
      ClassInfo* c = ClassNamed(s->cls->name);
      if (!c) continue;
      for (ClassMember* m = s->cls->members; m; m = m->next) {
        if (m->kind != CM_FIELD || !m->init || m->init->kind != E_NEW) continue;
        auto it = c->members.find(Text(m->name));
        if (it != c->members.end()) ix_->symbols_[it->second].valueClass = ClassNamed(m->init->name);
      }
    }
  }
}

// ---- Look-ups ----------------------------------------------------------------------------

uint32_t SymbolWalker::LookupGlobal(const std::u16string& name) const {
  // Innermost prefix first, e.g. inside "A." the name x is tried as "A.x", then as "x".
  for (size_t i = prefixes_.size(); i-- > 0;) {
    auto it = ix_->globals_.find(prefixes_[i] + name);
    if (it != ix_->globals_.end()) return it->second;
  }
  return kNone;
}

uint32_t SymbolWalker::FindLocal(const Str& name) const {
  // Only locals from the current function's floor upward are visible. A closure's floor is its
  // outer function's floor.
  size_t floor = functions_.empty() ? 0 : functions_.back().floor;
  for (size_t i = locals_.size(); i-- > floor;)
    if (locals_[i].name == name) return locals_[i].symbol;
  return kNone;
}

uint32_t SymbolWalker::FindMember(ClassInfo* c, const Str& name) const {
  std::u16string key = Text(name);
  unsigned guard = 0;
  // Follows the base chain, with at most kMaxDepth steps.
  for (ClassInfo* k = c; k && guard < kMaxDepth; k = k->base, ++guard) {
    auto it = k->members.find(key);
    if (it != k->members.end()) return it->second;
  }
  return kNone;
}

// The compiler's order: locals (the enclosing functions' too), the class's members, globals.
uint32_t SymbolWalker::ResolveName(const Str& name) const {
  uint32_t id = FindLocal(name);
  if (id != kNone) return id;
  if (!functions_.empty() && functions_.back().cls) {
    id = FindMember(functions_.back().cls, name);
    if (id != kNone) return id;
  }
  return LookupGlobal(Text(name));
}

ClassInfo* SymbolWalker::ClassNamed(const Str& name) const {
  uint32_t id = LookupGlobal(Text(name));
  return id == kNone ? nullptr : ix_->symbols_[id].members;
}

ClassInfo* SymbolWalker::ClassOf(Expr* e) {
  if (!e) return nullptr;
  // `this` and `super` come from the class of the innermost function.
  ClassInfo* current = functions_.empty() ? nullptr : functions_.back().cls;
  switch (e->kind) {
    case E_THIS: return current;
    case E_SUPER: return current ? current->base : nullptr;
    case E_NEW: return ClassNamed(e->name);
    case E_NAME: {
      uint32_t id = ResolveName(e->name);
      return id == kNone ? nullptr : ix_->symbols_[id].valueClass;
    }
    case E_MEMBER: {
      uint32_t id = MemberOf(e);
      return id == kNone ? nullptr : ix_->symbols_[id].valueClass;
    }
    default: return nullptr;
  }
}

// `object.name`: a member of the object's class when the class is known, or a static member of
// a class, enum or namespace named by the object.
uint32_t SymbolWalker::MemberOf(Expr* member) {
  Expr* object = member->object;
  if (!object || !member->name.n) return kNone;
  DepthGuard guard(&depth_);
  if (guard.TooDeep()) return kNone;
  uint32_t result = kNone;
  // e.g. `N.C.f`: MemberOf(N.C) finds "N.C" in globals. C is a scope with members, so f is looked
  // up among C's members.
  uint32_t scope = object->kind == E_NAME ? ResolveName(object->name) : object->kind == E_MEMBER ? MemberOf(object) : kNone;
  if (scope != kNone && ix_->symbols_[scope].isScope) {
    const SymbolInfo& info = ix_->symbols_[scope];
    if (info.members) {
      result = FindMember(info.members, member->name);
    } else {
      // A namespace or enum has no ClassInfo, so its member is its qualified name plus "." plus
      // the name.
      auto it = ix_->globals_.find(info.qualified + u"." + Text(member->name));
      if (it != ix_->globals_.end()) result = it->second;
    }
  } else if (scope != kNone) {
    // A variable whose value class is known from a `new` looks up the member in that class and its
    // bases.
    if (ClassInfo* c = ix_->symbols_[scope].valueClass) result = FindMember(c, member->name);
  } else if (object->kind != E_NAME && object->kind != E_MEMBER) {
    if (ClassInfo* c = ClassOf(object)) result = FindMember(c, member->name);
  }
  return result;
}

// ---- Uses --------------------------------------------------------------------------------

void SymbolWalker::Use(const Str& name, uint32_t symbol) {
  if (symbol != kNone) ix_->AddUse(file_, name, symbol);
}

void SymbolWalker::BindLocal(const Str& name, uint32_t line, const char16_t* type, ClassInfo* valueClass) {
  // Empty and made-up names get no symbol and are not bound.
  if (!name.n || IsMadeUp(name)) return;
  uint32_t id = ix_->AddSymbol(file_, name, line, type);
  ix_->symbols_[id].valueClass = valueClass;
  locals_.push_back(Local{name, id});
}

void SymbolWalker::WalkItems(Stmt* items) {
  for (Stmt* s = items; s; s = s->next) {
    switch (s->kind) {
      case S_FUNCTION:
        if (s->fn) WalkFunction(s->fn, nullptr, false, false);
        break;
      case S_CLASS:
        if (s->cls) WalkClass(s->cls);
        break;
      case S_NAMESPACE:
        if (!s->name.n) break;
        prefixes_.push_back(prefixes_.back() + Text(s->name) + u".");
        WalkItems(s->body);
        prefixes_.pop_back();
        break;
      case S_VAR:  // globals: declared already, only their values hold uses
        for (VarItem* v = s->vars; v; v = v->next) WalkExpr(v->init);
        break;
      case S_ENUM: case S_EXTERN: case S_INCLUDE:
        break;
      default:
        WalkStatement(s);
        break;
    }
  }
}

void SymbolWalker::WalkClass(ClassDecl* d) {
  if (!d->name.n) return;
  ClassInfo* c = ClassNamed(d->name);
  for (NameRef* r = d->bases; r; r = r->next)
    if (ClassInfo* b = ClassNamed(r->name)) Use(r->name, b->symbol);
  for (ClassMember* m = d->members; m; m = m->next) {
    switch (m->kind) {
      case CM_FIELD:
        // A field initializer is walked as if inside a function of its class, with its floor at
        // the current top, so no outer locals are visible.
        functions_.push_back(Function{c, m->isStatic, locals_.size()});
        WalkExpr(m->init);
        functions_.pop_back();
        break;
      case CM_METHOD: case CM_OPERATOR:
        if (m->fn) WalkFunction(m->fn, c, m->isStatic, false);
        break;
      case CM_PROPERTY:
        if (m->getter) WalkFunction(m->getter, c, m->isStatic, false);
        if (m->setter) WalkFunction(m->setter, c, m->isStatic, false);
        break;
    }
  }
}

void SymbolWalker::WalkFunction(FunctionDecl* fn, ClassInfo* cls, bool isStatic, bool seesOuter) {
  DepthGuard guard(&depth_);
  if (guard.TooDeep()) return;
  size_t mark = locals_.size();
  // A closure keeps the outer function's floor so outer locals stay visible. Any other function
  // starts at the current top.
  size_t floor = seesOuter && !functions_.empty() ? functions_.back().floor : mark;
  functions_.push_back(Function{cls, isStatic, floor});
  // All parameters are bound before any default is walked, so a default can name any parameter of
  // the same function.
  for (Param* p = fn->params; p; p = p->next) BindLocal(p->name, p->line, u"parameter", nullptr);
  for (Param* p = fn->params; p; p = p->next) WalkExpr(p->defaultValue);
  WalkStatement(fn->body);
  // Drops the function's parameters and locals when it ends.
  locals_.resize(mark);
  functions_.pop_back();
}

void SymbolWalker::WalkStatements(Stmt* s) {
  for (; s; s = s->next) WalkStatement(s);
}

void SymbolWalker::WalkStatement(Stmt* s) {
  if (!s) return;
  DepthGuard guard(&depth_);
  if (guard.TooDeep()) return;
  size_t mark = locals_.size();
  const Function here = functions_.back();  // a copy: walking a function grows the stack
  switch (s->kind) {
    case S_EXPR: case S_THROW: case S_RETURN: case S_DELETE: case S_PAGE_TEXT:
      WalkExpr(s->a);
      break;
    case S_VAR:
      // The name is bound after its value, as the compiler does: `var x = x` reads the outer x.
      for (VarItem* v = s->vars; v; v = v->next) {
        WalkExpr(v->init);
        BindLocal(v->name, v->line, u"variable", v->init && v->init->kind == E_NEW ? ClassNamed(v->init->name) : nullptr);
      }
      mark = locals_.size();  // the variables live on in the enclosing block
      break;
    case S_BLOCK:
      WalkStatements(s->body);
      break;
    case S_IF:
      WalkExpr(s->a);
      WalkStatement(s->body);
      WalkStatement(s->other);
      break;
    case S_WHILE: case S_DO:
      WalkExpr(s->a);
      WalkStatement(s->body);
      break;
    case S_FOR:
      // The start clause's variables survive their own WalkStatement, because S_VAR moves mark.
      // They are dropped by this loop's resize at the end.
      WalkStatement(s->other);
      WalkExpr(s->a);
      WalkExpr(s->b);
      WalkStatement(s->body);
      break;
    case S_FOREACH:
      // The collection is walked before the loop variable is bound, so it cannot see that
      // variable.
      WalkExpr(s->a);
      BindLocal(s->name, s->line, u"variable", nullptr);
      WalkStatement(s->body);
      break;
    case S_SWITCH:
      WalkExpr(s->a);
      for (CaseClause* c = s->cases; c; c = c->next) {
        WalkExpr(c->value);
        WalkStatements(c->body);
      }
      break;
    case S_TRY:
      WalkStatement(s->body);
      if (s->other) {
        // The catch variable is bound only when a name was read, and it is removed before the
        // finally block.
        if (s->flag) BindLocal(s->name, s->line, u"variable", nullptr);
        WalkStatement(s->other);
        locals_.resize(mark);
      }
      WalkStatement(s->finallyBody);
      break;
    case S_FUNCTION:  // a function inside a function: a local of its own name, then a closure
      if (s->fn) {
        BindLocal(s->fn->name, s->fn->line, u"function", nullptr);
        // Moving mark past the function's own name keeps it visible to the statements that follow
        // in the block.
        mark = locals_.size();
        WalkFunction(s->fn, here.cls, here.isStatic, true);
      }
      break;
    default:
      break;
  }
  // Everything bound inside this statement is dropped, except var and inner function names, which
  // moved mark.
  locals_.resize(mark);
}

void SymbolWalker::WalkExpr(Expr* e) {
  if (!e) return;
  DepthGuard guard(&depth_);
  if (guard.TooDeep()) return;
  switch (e->kind) {
    case E_NAME:
      Use(e->name, ResolveName(e->name));
      break;
    case E_MEMBER:
      // The object is walked first, and then the member name is tied through MemberOf.
      WalkExpr(e->object);
      Use(e->name, MemberOf(e));
      break;
    case E_NEW:
      if (ClassInfo* c = ClassNamed(e->name)) Use(e->name, c->symbol);
      for (Expr* a = e->args; a; a = a->next) WalkExpr(a);
      break;
    case E_CALL:
      WalkExpr(e->a);
      for (Expr* a = e->b; a; a = a->next) WalkExpr(a);
      break;
    case E_ARRAY: case E_MAP: case E_CONV:
      for (Expr* a = e->a; a; a = a->next) WalkExpr(a);
      break;
    case E_LAMBDA:
      // A lambda is walked as a closure that sees the current locals and inherits the class and
      // static flag.
      if (e->fn) WalkFunction(e->fn, functions_.back().cls, functions_.back().isStatic, true);
      break;
    case E_UNARY: case E_INCDEC: case E_FIBER:
      WalkExpr(e->a);
      break;
    case E_BINARY: case E_AND: case E_OR: case E_ASSIGN: case E_INDEX:
      WalkExpr(e->a);
      WalkExpr(e->b);
      break;
    case E_COND:
      WalkExpr(e->a);
      WalkExpr(e->b);
      WalkExpr(e->c);
      break;
    default:
      break;
  }
}

}  // namespace vantra
