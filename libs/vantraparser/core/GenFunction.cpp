// Generating whole functions: the chunk, declared functions, constructors and lambdas; and what
// a plain name means at the place where it is used.
#include <algorithm>

#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

namespace {

// Capture-list name of the enclosing this; CaptureThis searches captureNames for this exact text.
const char16_t kThisCapture[] = u"\x01this";

// True only when a top-level statement of the body is a super(...) call. One inside an if or a
// loop does not count, so CompileConstructor then also emits its own base constructor call.
bool CallsSuper(Stmt* body) {
  for (Stmt* s = body; s; s = s->next)
    if (s->kind == S_EXPR && s->a && s->a->kind == E_CALL && s->a->a && s->a->a->kind == E_SUPER) return true;
  return false;
}

}  // namespace

// Resets the per-function state for function index. A lambda (parent set) takes its class and
// static-ness from the function it is written in; otherwise they come from the entry. In a method
// register 0 holds this, so allocation starts at 1.
void CodeGen::BeginFunction(FuncState* fs, uint32_t index, FuncState* parent) {
  const FuncEntry& f = p_->functions[index];
  fs->parent = parent;
  fs->entry = nullptr;
  fs->entryIndex = index;
  fs->cls = parent ? parent->cls : f.owner;
  fs->hasThis = (f.flags & FF_METHOD) != 0;
  fs->isStatic = parent ? parent->isStatic : (f.flags & FF_STATIC) != 0;
  fs->kind = f.decl ? f.decl->kind : (f.flags & FF_CONSTRUCTOR ? FK_CONSTRUCTOR : FK_FUNCTION);
  fs->returnType = f.decl ? f.decl->returnType : 0;
  fs->freeReg = fs->hasThis ? 1 : 0;
  fs->maxReg = fs->freeReg;
  fs->file = f.file;
  fs->line = f.line;
  fs->tooManyRegisters = false;
}

// Gotos are resolved only here, because a label may come after its goto, and a goto takes the
// first label of that name. Ref cells are written back before the added return, so a body that
// simply ends also stores them.
void CodeGen::EndFunction(FuncState* fs) {
  for (const PendingGoto& g : fs->gotos) {
    bool found = false;
    for (auto& label : fs->labels)
      if (label.first == g.name) {
        PatchTo(fs, g.xWord, label.second);
        found = true;
        break;
      }
    if (!found) {
      std::u16string m = Msg("label ");
      m += Quote(g.name.p, g.name.n);
      Append(m, " is not defined in this function");
      Error(fs, g.line, m);
    }
  }
  uint32_t bodyEnd = static_cast<uint32_t>(fs->code.size());
  WriteBackRefCells(fs);
  // A constructor that runs off its end returns register 0, its this.
  if (fs->kind == FK_CONSTRUCTOR) Emit(fs, Encode(OP_RETURN, 0, 0, 0));
  else Emit(fs, Encode(OP_RETNULL, 0, 0, 0));
  FuncEntry& f = p_->functions[fs->entryIndex];
  // What lived to the end of the body (or was never closed) lives through the return added here.
  for (LocalRange& r : fs->ranges)
    if (r.end >= bodyEnd) r.end = static_cast<uint32_t>(fs->code.size());
  // Local ranges are kept for debugging only when debugNames is set.
  if (p_->debugNames) f.locals = std::move(fs->ranges);
  // An exact-size copy: the working vector grew by doubling, and every compiled function keeps
  // its code until the byte code is written.
  f.code.assign(fs->code.begin(), fs->code.end());
  f.lines.Assign(fs->lines);
  f.handlers = std::move(fs->handlers);
  f.captures = std::move(fs->captures);
  // At least one register is recorded, even for a function that uses none.
  f.registers = fs->maxReg ? fs->maxReg : 1;
  f.compiled = true;
}

// Parameters take registers 1..n in order, so all are declared before any code; then a missing
// (null) argument gets its default, which may use the parameters before it, and is converted.
void CodeGen::DeclareParams(FuncState* fs, FunctionDecl* fn) {
  unsigned first = fs->freeReg;
  for (Param* p = fn->params; p; p = p->next) DeclareLocal(fs, p->name, p->type, p->line);
  unsigned reg = first;
  for (Param* p = fn->params; p; p = p->next, ++reg) {
    if (p->defaultValue) {
      SetLine(fs, p->line);
      unsigned mark = fs->freeReg;
      unsigned test = Temp(fs);
      // null on the left: an object's own == operator must not decide what is missing.
      Emit(fs, Encode(OP_LOADNULL, test, 1, 0));
      // test becomes (null == argument). When that is false the argument was given, and the
      // default is skipped.
      Emit(fs, Encode(OP_EQ, test, test, reg));
      uint32_t skip = EmitJump(fs, OP_JMPF, test);
      ExprTo(p->defaultValue, fs, reg);
      PatchHere(fs, skip);
      fs->freeReg = mark;
    }
    // The conversion comes after the default, so a default value is converted too.
    if (p->type) Emit(fs, Encode(OP_CONV, reg, reg, p->type));
  }
}

// The chunk is function 0. It runs the first file's top-level items in the root scope, with
// included files compiled in where their include stands.
void CodeGen::CompileChunk() {
  FuncState fs{};
  BeginFunction(&fs, 0, nullptr);
  EnterBlock(&fs);
  CompileItems(p_->files[0]->parsed.items, root_, 0, &fs);
  LeaveBlock(&fs);
  EndFunction(&fs);
}

void CodeGen::CompileItems(Stmt* items, Scope* scope, uint32_t file, FuncState* fs) {
  // Stops early once diagnostics say to stop. file and currentScope_ are set again before each
  // item, because a nested namespace or include changes both. Declarations of functions, enums and
  // externs emit nothing here, and classes contribute only their static field initialisers.
  for (Stmt* s = items; s && !(diag_ && diag_->Stopped()); s = s->next) {
    fs->file = file;
    currentScope_ = scope;
    SetLine(fs, s->line);
    switch (s->kind) {
      case S_VAR:
        VarStatement(s, fs, scope);
        break;
      case S_CLASS:
        if (s->cls) StaticInitializers(s->cls, scope, fs);
        break;
      case S_NAMESPACE: {
        if (!s->name.n) break;
        std::u16string prefix = scope->prefix + NameText(s->name) + u".";
        // The namespace's scope is found by prefix and parent; if none matches, the body is
        // skipped.
        for (auto& sc : p_->scopes)
          if (sc->prefix == prefix && sc->parent == scope) {
            CompileItems(s->body, sc.get(), file, fs);
            break;
          }
        break;
      }
      case S_INCLUDE:
        // An included file's items compile in the root scope, under that file's index.
        if (s->includeFile != kNoFile) CompileItems(p_->files[s->includeFile]->parsed.items, root_, s->includeFile, fs);
        break;
      case S_FUNCTION: case S_ENUM: case S_EXTERN:
        break;
      default:
        Statement(s, fs);
        break;
    }
  }
  currentScope_ = scope;
}

// Emits, into the current function, the initial value of each static field that has an initialiser
// or a type, stored in the field's global slot. While this runs the class is current and the
// context is static, so an initialiser naming an instance member is an error. Both settings are
// restored afterwards.
void CodeGen::StaticInitializers(ClassDecl* decl, Scope* scope, FuncState* fs) {
  auto it = p_->symbols.find(scope->prefix + NameText(decl->name));
  if (it == p_->symbols.end() || it->second.kind != SYM_CLASS || !it->second.cls) return;
  ClassEntry* c = it->second.cls;
  ClassEntry* savedClass = fs->cls;
  bool savedStatic = fs->isStatic;
  fs->cls = c;
  fs->isStatic = true;
  for (ClassMember* m = decl->members; m; m = m->next) {
    if (m->kind != CM_FIELD || !m->isStatic || !m->name.n) continue;
    if (!m->init && !m->type) continue;
    auto field = c->staticFields.find(NameText(m->name));
    if (field == c->staticFields.end()) continue;
    SetLine(fs, m->line);
    unsigned mark = fs->freeReg;
    unsigned t = Temp(fs);
    InitialValue(fs, m->init, m->type, t);
    EmitX(fs, Encode(OP_SETGLOBAL, t, 0, 0), field->second);
    fs->freeReg = mark;
  }
  fs->cls = savedClass;
  fs->isStatic = savedStatic;
}

// The statements of a function's body; a lazy body is parsed now, into the scratch arena.
Stmt* CodeGen::BodyOf(FunctionDecl* fn, Arena* scratch) {
  if (!fn) return nullptr;
  // The returned tree stays valid only until scratch is reset, which the next CompileFunction or
  // CompileConstructor does.
  if (!fn->lazy) return fn->body ? fn->body->body : nullptr;
  const SourceFile& file = *p_->files[fn->fileIndex];
  uint32_t endLine;
  return ParseLazyBody(scratch, file.text.data(), static_cast<uint32_t>(file.text.size()), fn->fileIndex,
                       file.parsed.page, diag_, fn, &endLine);
}

// Compiles a declared function or method and sends constructors to CompileConstructor. Each call
// resets scratch_, discarding the previous lazy body. Without a declaration, the function consists
// only of the added return.
void CodeGen::CompileFunction(uint32_t index) {
  FuncEntry& f = p_->functions[index];
  if (f.flags & FF_CONSTRUCTOR) {
    CompileConstructor(index, f.owner);
    return;
  }
  FunctionDecl* decl = f.decl;
  scratch_.Reset();
  Stmt* body = BodyOf(decl, &scratch_);
  FuncState fs{};
  BeginFunction(&fs, index, nullptr);
  currentScope_ = p_->functions[index].scope ? p_->functions[index].scope : root_;
  EnterBlock(&fs);
  if (decl) {
    CollectShared(body, &fs);
    DeclareParams(&fs, decl);
    ShareParams(&fs, decl);
    StatementList(body, &fs);
  }
  LeaveBlock(&fs);
  EndFunction(&fs);
}

// A constructor runs in this order: parameters, then the base constructor when the body has no
// top-level super(...), then the instance field initialisers of every declaration of the class,
// then the body. Field initialisers store through this in register 0 and report errors in their
// own declaration's file.
void CodeGen::CompileConstructor(uint32_t index, ClassEntry* c) {
  FunctionDecl* decl = p_->functions[index].decl;
  scratch_.Reset();
  Stmt* body = BodyOf(decl, &scratch_);
  FuncState fs{};
  BeginFunction(&fs, index, nullptr);
  currentScope_ = c->scope;
  EnterBlock(&fs);
  if (decl) DeclareParams(&fs, decl);
  // Field initialisers cannot see the constructor's parameters.
  std::vector<Str> names;
  // Blanking the parameter names hides them from FindLocal while the initialisers run. They are
  // restored by position afterwards, since only parameters are locals at that point.
  for (LocalVar& v : fs.locals) {
    names.push_back(v.name);
    v.name = Str{nullptr, 0};
  }
  if (c->base && !CallsSuper(body)) {
    // The implicit base call passes this through a temporary, which is released right after.
    unsigned base = Temp(&fs);
    Emit(&fs, Encode(OP_MOVE, base, 0, 0));
    EmitX(&fs, Encode(OP_CALLF, base, 0, 0), c->base->constructor);
    fs.freeReg = base;
  }
  for (ClassDecl* d : c->decls) {
    fs.file = d->fileIndex;
    for (ClassMember* m = d->members; m; m = m->next) {
      if (m->kind != CM_FIELD || m->isStatic || !m->name.n || (!m->init && !m->type)) continue;
      auto slot = c->fieldSlots.find(NameText(m->name));
      if (slot == c->fieldSlots.end()) continue;
      SetLine(&fs, m->line);
      unsigned mark = fs.freeReg;
      unsigned t = Temp(&fs);
      InitialValue(&fs, m->init, m->type, t);
      Emit(&fs, Encode(OP_SETFIELD, 0, slot->second, t));
      fs.freeReg = mark;
    }
  }
  for (size_t i = 0; i < names.size(); ++i) fs.locals[i].name = names[i];
  if (decl) {
    CollectShared(body, &fs);
    ShareParams(&fs, decl);
    fs.file = decl->fileIndex;
    SetLine(&fs, decl->line);
    StatementList(body, &fs);
  }
  LeaveBlock(&fs);
  EndFunction(&fs);
}

// Anonymous functions, and named inner functions, which differ only in their name: a stack
// trace then shows where an inner function stands ("outer.inner").
uint32_t CodeGen::CompileLambda(FunctionDecl* fn, FuncState* parent) {
  std::u16string name = u"<lambda>";
  if (fn->kind == FK_INNER) name = p_->functions[parent->entryIndex].name + u"." + NameText(fn->name);
  // Each lambda gets a new function entry while its parent is being compiled, owned by the
  // parent's class.
  uint32_t index = AddFunction(name, FF_LAMBDA, fn, nullptr, currentScope_, parent->file, fn->line);
  p_->functions[index].owner = parent->cls;
  FuncState fs{};
  BeginFunction(&fs, index, parent);
  fs.cls = parent->cls;
  // With hasThis false, allocation starts at register 0, and this is reached only through a
  // capture, via CaptureThis.
  fs.hasThis = false;
  EnterBlock(&fs);
  Stmt* body = fn->body ? fn->body->body : nullptr;
  CollectShared(body, &fs);
  DeclareParams(&fs, fn);
  ShareParams(&fs, fn);
  StatementList(body, &fs);
  LeaveBlock(&fs);
  EndFunction(&fs);
  p_->functions[index].decl = nullptr;  // the lambda's tree may live in a scratch arena
  return index;
}

// Returns the index of name among this function's captures, adding it on first use. The source is
// the parent's local register; when the parent itself captured the name, it is that capture's
// index with kCaptureFromUpvalue set. For example, if h inside g inside f uses x of f, g's capture
// 0 comes from f's register and h's capture comes from kCaptureFromUpvalue | 0. A function with no
// parent captures nothing.
int CodeGen::FindCapture(FuncState* fs, Str name) {
  if (!fs->parent) return -1;
  for (size_t i = 0; i < fs->captureNames.size(); ++i)
    if (fs->captureNames[i].size() == name.n && std::equal(name.p, name.p + name.n, fs->captureNames[i].begin()))
      return static_cast<int>(i);
  uint32_t source;
  bool cell;
  uint8_t type = 0;
  const FunctionDecl* fn;
  // An inner function is created at its block's start, so it may name a shared variable that
  // is declared further down.
  int local = FindLocal(fs->parent, name, fs->kind == FK_INNER);
  if (local >= 0) {
    source = fs->parent->locals[local].reg;
    cell = fs->parent->locals[local].cell;
    // A cell's type is carried along, while a plain value's type is recorded as 0.
    if (cell) type = fs->parent->locals[local].type;
    fn = fs->parent->locals[local].fn;
  } else {
    int up = FindCapture(fs->parent, name);
    if (up < 0) return -1;
    source = kCaptureFromUpvalue | static_cast<uint32_t>(up);
    cell = fs->parent->captureCells[static_cast<size_t>(up)];
    type = fs->parent->cellTypes[static_cast<size_t>(up)];
    fn = fs->parent->captureFns[static_cast<size_t>(up)];
  }
  fs->captureNames.push_back(NameText(name));
  fs->captures.push_back(source);
  fs->captureCells.push_back(cell);
  fs->cellTypes.push_back(type);
  fs->captureFns.push_back(fn);
  return static_cast<int>(fs->captures.size() - 1);
}

// Chains this the same way: the first function outward with hasThis supplies register 0. The five
// capture vectors stay parallel, one entry per capture.
int CodeGen::CaptureThis(FuncState* fs) {
  if (!fs->parent) return -1;
  for (size_t i = 0; i < fs->captureNames.size(); ++i)
    if (fs->captureNames[i] == kThisCapture) return static_cast<int>(i);
  uint32_t source;
  if (fs->parent->hasThis) {
    source = 0;
  } else {
    int up = CaptureThis(fs->parent);
    if (up < 0) return -1;
    source = kCaptureFromUpvalue | static_cast<uint32_t>(up);
  }
  fs->captureNames.push_back(kThisCapture);
  fs->captures.push_back(source);
  fs->captureCells.push_back(false);
  fs->cellTypes.push_back(0);
  fs->captureFns.push_back(nullptr);
  return static_cast<int>(fs->captures.size() - 1);
}

// In a method this is register 0. Elsewhere the captured this is loaded into a new temporary on
// each use, which is freed when the caller's freeReg mark is restored. Outside any method it
// reports an error and returns 0 so generation goes on.
unsigned CodeGen::ThisReg(FuncState* fs) {
  if (fs->hasThis) return 0;
  int up = CaptureThis(fs);
  if (up < 0) {
    Error(fs, fs->line, Msg("'this' is only available inside the methods of a class"));
    return 0;
  }
  unsigned t = Temp(fs);
  Emit(fs, Encode(OP_GETUPV, t, static_cast<unsigned>(up), 0));
  return t;
}

// Finds what a plain name means, and the first match wins. The order is: local, capture, then in a
// class its fields, methods, getters or setters (R_THIS_STATIC in a static context), then static
// fields and methods up the base chain, then scope symbols, then built-ins. So a local hides a
// field, and a global hides a built-in.
ResolvedName CodeGen::Resolve(Str name, FuncState* fs, uint32_t line) {
  (void)line;
  ResolvedName r{};
  int local = FindLocal(fs, name);
  if (local >= 0) {
    r.kind = R_LOCAL;
    r.index = fs->locals[local].reg;
    r.type = fs->locals[local].type;
    r.cell = fs->locals[local].cell;
    r.fn = fs->locals[local].fn;
    return r;
  }
  int up = FindCapture(fs, name);
  if (up >= 0) {
    r.kind = R_UPVALUE;
    r.index = static_cast<uint32_t>(up);
    r.cell = fs->captureCells[static_cast<size_t>(up)];
    r.type = fs->cellTypes[static_cast<size_t>(up)];
    r.fn = fs->captureFns[static_cast<size_t>(up)];
    return r;
  }
  std::u16string text = NameText(name);
  if (ClassEntry* c = fs->cls) {
    auto field = c->fieldSlots.find(text);
    if (field != c->fieldSlots.end()) {
      r.kind = fs->isStatic ? R_THIS_STATIC : R_FIELD;
      r.index = field->second;
      r.type = c->fieldTypes[field->second];
      return r;
    }
    auto method = c->methods.find(text);
    if (method != c->methods.end()) {
      r.kind = fs->isStatic ? R_THIS_STATIC : R_METHOD;
      r.member = &method->second;
      return r;
    }
    if (c->getters.count(text) || c->setters.count(text)) {
      r.kind = fs->isStatic ? R_THIS_STATIC : R_MEMBER;
      return r;
    }
    for (ClassEntry* k = c; k; k = k->base) {
      auto sf = k->staticFields.find(text);
      if (sf != k->staticFields.end()) {
        r.kind = R_GLOBAL;
        r.index = sf->second;
        r.type = p_->globals[sf->second].type;
        return r;
      }
      auto sm = k->staticMethods.find(text);
      if (sm != k->staticMethods.end()) {
        r.kind = R_STATIC_METHOD;
        r.index = sm->second.function;
        r.member = &sm->second;
        return r;
      }
    }
  }
  // Lookup also fills r.qualified with the full name of the symbol found.
  const Symbol* s = Lookup(text, currentScope_ ? currentScope_ : root_, &r.qualified);
  if (s) {
    r.symbol = s;
    switch (s->kind) {
      case SYM_FUNCTION: r.kind = R_FUNCTION; r.index = s->index; break;
      case SYM_GLOBAL: r.kind = R_GLOBAL; r.index = s->index; r.type = s->type; break;
      case SYM_HOST_FUNCTION: r.kind = R_HOST_FUNCTION; r.index = s->index; break;
      case SYM_ENUM_MEMBER: r.kind = R_CONSTANT; r.value = s->value; break;
      case SYM_CLASS: r.kind = R_CLASS; break;
      case SYM_ENUM: r.kind = R_ENUM; break;
      case SYM_NAMESPACE: r.kind = R_NAMESPACE; break;
    }
    return r;
  }
  int builtin = FindBuiltin(name.p, name.n);
  if (builtin >= 0) {
    r.kind = R_BUILTIN;
    r.index = static_cast<uint32_t>(builtin);
    return r;
  }
  r.kind = R_NONE;
  return r;
}

// Names that stand for a namespace, class or enum, and members reached through them.
bool CodeGen::StaticPath(Expr* e, FuncState* fs, ResolvedName* out) {
  // Returns false when e is not such a path, so the caller compiles it as a run-time value. A true
  // result with R_NONE means an error has already been reported.
  if (e->kind == E_NAME) {
    ResolvedName r = Resolve(e->name, fs, e->line);
    if (r.kind != R_CLASS && r.kind != R_ENUM && r.kind != R_NAMESPACE) return false;
    *out = r;
    return true;
  }
  if (e->kind != E_MEMBER || !e->object) return false;
  ResolvedName head;
  // Resolves the left part first. In ns.Color.Red, ns is a namespace, "ns.Color" an enum and
  // "ns.Color.Red" an enum member, giving R_CONSTANT with its value.
  if (!StaticPath(e->object, fs, &head)) return false;
  if (head.kind == R_NONE) {  // already reported
    *out = head;
    return true;
  }
  // Past a value (a static field, a namespace variable, an enum member, a function) the path
  // ends: the rest reads members of that value when the program runs.
  if (head.kind != R_CLASS && head.kind != R_ENUM && head.kind != R_NAMESPACE) return false;
  ResolvedName r{};
  std::u16string member = NameText(e->name);
  r.qualified = head.qualified + u"." + member;
  // On a class, static fields and methods are searched up its base classes before the symbol
  // table, which holds nested classes and other dotted names.
  if (head.kind == R_CLASS && head.symbol && head.symbol->cls) {
    for (ClassEntry* k = head.symbol->cls; k; k = k->base) {
      auto sf = k->staticFields.find(member);
      if (sf != k->staticFields.end()) {
        r.kind = R_GLOBAL;
        r.index = sf->second;
        r.type = p_->globals[sf->second].type;
        *out = r;
        return true;
      }
      auto sm = k->staticMethods.find(member);
      if (sm != k->staticMethods.end()) {
        r.kind = R_STATIC_METHOD;
        r.index = sm->second.function;
        r.member = &sm->second;
        *out = r;
        return true;
      }
    }
  }
  auto it = p_->symbols.find(r.qualified);
  if (it == p_->symbols.end()) {
    std::u16string m = Quote(r.qualified.data(), static_cast<uint32_t>(r.qualified.size()));
    Append(m, head.kind == R_CLASS ? " is not a static member" : " is not defined");
    Error(fs, e->line, m);
    r.kind = R_NONE;
    *out = r;
    return true;
  }
  const Symbol* s = &it->second;
  r.symbol = s;
  switch (s->kind) {
    case SYM_FUNCTION: r.kind = R_FUNCTION; r.index = s->index; break;
    case SYM_GLOBAL: r.kind = R_GLOBAL; r.index = s->index; r.type = s->type; break;
    case SYM_HOST_FUNCTION: r.kind = R_HOST_FUNCTION; r.index = s->index; break;
    case SYM_ENUM_MEMBER: r.kind = R_CONSTANT; r.value = s->value; break;
    case SYM_CLASS: r.kind = R_CLASS; break;
    case SYM_ENUM: r.kind = R_ENUM; break;
    case SYM_NAMESPACE: r.kind = R_NAMESPACE; break;
  }
  *out = r;
  return true;
}

}  // namespace vantra
