// Calls of every kind, object creation and fibers.
#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

namespace {

// Upper bound on the arguments a call passes. Arguments still compiles any extra ones, but it
// reports them and counts no more than this, and StoreRefArguments skips 'ref' arguments from this
// position on. The message text in Arguments spells out 200, so the two must change together.
constexpr unsigned kMaxArguments = 200;

// Decimal text of n for error messages, widened character by character. The digits are ASCII, so
// each char maps to the same char16_t: 42 gives u"42".
std::u16string Number(uint32_t n) {
  std::string d = std::to_string(n);
  return std::u16string(d.begin(), d.end());
}

}  // namespace

// Lays out a call with the callee or self in base and the arguments from base + 1 on, one register
// each in source order. Resetting freeReg to base + 1, and raising maxReg to cover it, makes the
// first argument's register follow base directly, whatever was allocated before. Returns the count
// the call instruction carries.
unsigned CodeGen::Arguments(Expr* args, FuncState* fs, unsigned base) {
  fs->freeReg = base + 1;
  if (fs->freeReg > fs->maxReg) fs->maxReg = fs->freeReg;
  unsigned n = 0;
  for (Expr* a = args; a; a = a->next) {
    unsigned r = Temp(fs);
    ExprTo(a, fs, r);
    // The error is reported once, on the 201st argument. Later arguments are still compiled so
    // their own errors appear, and with 205 arguments the result is 200.
    if (++n == kMaxArguments + 1) Error(fs, a->line, Msg("a call has at most 200 arguments"));
  }
  return n > kMaxArguments ? kMaxArguments : n;
}

// Checks a call against a known declaration. First it checks for too many arguments, unless a rest
// parameter takes them; then, if checkRefs is set, it checks that each argument's 'ref' marking
// matches its parameter. Fewer arguments than parameters pass, since DeclareParams gives a null
// argument its default. With no declaration nothing is checked.
void CodeGen::CheckCall(FuncState* fs, Expr* call, const FunctionDecl* fn, const std::u16string& name, bool checkRefs) {
  if (!fn) return;
  uint32_t given = call->count;
  if (given > fn->paramCount && !HasRestParam(fn)) {
    std::u16string m = Quote(name.data(), static_cast<uint32_t>(name.size()));
    Append(m, " takes ");
    m += Number(fn->paramCount);
    // The singular is used only for exactly one parameter: "f" takes 1 argument but is given 3,
    // while "g" takes 0 arguments but is given 1.
    Append(m, fn->paramCount == 1 ? " argument but is given " : " arguments but is given ");
    m += Number(given);
    Error(fs, call->line, m);
    // A count error ends the check, so 'ref' mismatches in the same call are not reported as well.
    return;
  }
  if (!checkRefs) return;
  uint32_t i = 1;
  const Param* p = fn->params;
  // Pairs arguments with parameters by position and stops at the shorter list. i is the 1-based
  // argument number shown in the message, and every mismatch gets its own error.
  for (Expr* a = call->b; a && p; a = a->next, p = p->next, ++i) {
    bool isRef = (a->flags & kRefArg) != 0;
    if (isRef == p->isRef) continue;
    std::u16string m = Msg("argument ");
    m += Number(i);
    Append(m, " of ");
    m += Quote(name.data(), static_cast<uint32_t>(name.size()));
    Append(m, p->isRef ? " is a 'ref' parameter and must be passed with 'ref'" : " is not a 'ref' parameter");
    Error(fs, a->line, m);
  }
}

// After the call, stores the value in each 'ref' argument's register back into the expression
// written as that argument. Argument i sits in base + 1 + i, as Arguments placed it. count covers
// the whole list, so the temporaries StoreTo needs start above every argument register and cannot
// overwrite a value not yet stored.
void CodeGen::StoreRefArguments(Expr* args, FuncState* fs, unsigned base) {
  unsigned count = 0;
  for (Expr* a = args; a; a = a->next) ++count;
  unsigned i = 0;
  for (Expr* a = args; a; a = a->next, ++i) {
    // Arguments past the limit were not counted in the call, so nothing is stored for them.
    if (!(a->flags & kRefArg) || i >= kMaxArguments) continue;
    fs->freeReg = base + 1 + count;
    StoreTo(a, fs, base + 1 + i, a->line);
  }
}

void CodeGen::CallTo(Expr* e, FuncState* fs, unsigned dst) {
  // When dst is the highest register in use (dst + 1 == freeReg), the call is built in dst itself
  // and no final move is needed. Otherwise a new temporary is the base and the result is moved to
  // dst at the end. For example, dst 5 with freeReg 6 uses base 5, while dst 2 with freeReg 6
  // takes a temporary.
  unsigned base = (dst + 1 == fs->freeReg) ? dst : Temp(fs);
  Expr* callee = e->a;
  bool refsAllowed = true;
  // Calls a function directly by index without loading a callee value. base holds whatever the
  // caller put there: this for super, or nothing for a plain function.
  auto callF = [&](uint32_t function) {
    unsigned n = Arguments(e->b, fs, base);
    SetLine(fs, e->line);
    EmitX(fs, Encode(OP_CALLF, base, n, 0), function);
  };
  // Calls the value the caller has already loaded into base.
  auto callValue = [&]() {
    unsigned n = Arguments(e->b, fs, base);
    SetLine(fs, e->line);
    Emit(fs, Encode(OP_CALL, base, n, 0));
  };
  // Calls a method with self in base. A known, non-virtual method with a function index is called
  // directly. Every other case, including an object of unknown type (m null), looks the method up
  // by name when the program runs.
  auto callMethod = [&](const MemberInfo* m, Str name, unsigned self) {
    if (self != base) Emit(fs, Encode(OP_MOVE, base, self, 0));
    unsigned n = Arguments(e->b, fs, base);
    SetLine(fs, e->line);
    if (m && !m->isVirtual && m->function != kNoIndex) EmitX(fs, Encode(OP_CALLF, base, n, 0), m->function);
    else EmitX(fs, Encode(OP_CALLM, base, n, 0), p_->constants.String(name.p, name.n));
  };
  SetLine(fs, e->line);
  // super(...) passes the constructor's own this, held in register 0, as the base constructor's
  // self.
  if (callee->kind == E_SUPER) {
    ClassEntry* c = fs->cls;
    if (fs->kind != FK_CONSTRUCTOR || !c || !c->base) {
      Error(fs, e->line, Msg("'super(...)' can only be called in the constructor of a class with a base class"));
    } else {
      Emit(fs, Encode(OP_MOVE, base, 0, 0));
      callF(c->base->constructor);
      CheckCall(fs, e, c->base->constructorDecl, c->base->name, true);
    }
  } else if (callee->kind == E_NAME) {
    ResolvedName r = Resolve(callee->name, fs, callee->line);
    std::u16string name = NameText(callee->name);
    switch (r.kind) {
      // Names that hold a value are loaded and called as values. r.fn is set when such a name
      // holds a declared function, and it still lets the arguments be checked.
      case R_LOCAL: case R_UPVALUE: case R_GLOBAL: case R_FIELD: case R_MEMBER:
        ExprTo(callee, fs, base);
        callValue();
        if (r.fn) CheckCall(fs, e, r.fn, name, true);
        break;
      case R_HOST_FUNCTION:
        EmitX(fs, Encode(OP_GETGLOBAL, base, 0, 0), r.index);
        callValue();
        // Host functions get only the count check; their 'ref' arguments are not compared with
        // parameters.
        CheckCall(fs, e, r.symbol ? r.symbol->fn : nullptr, name, false);
        break;
      case R_FUNCTION:
        callF(r.index);
        CheckCall(fs, e, r.symbol ? r.symbol->fn : nullptr, name, true);
        break;
      case R_STATIC_METHOD:
        callF(r.index);
        CheckCall(fs, e, r.member->fn, name, true);
        break;
      case R_METHOD:
        callMethod(r.member, callee->name, ThisReg(fs));
        CheckCall(fs, e, r.member->fn, name, true);
        break;
      // A built-in's index travels in the instruction itself, and the call is checked against the
      // table entry's argument range. A variadic built-in accepts up to the general limit.
      case R_BUILTIN: {
        const BuiltinInfo& b = kBuiltins[r.index];
        unsigned n = Arguments(e->b, fs, base);
        SetLine(fs, e->line);
        Emit(fs, Encode(OP_CALLB, base, n, r.index));
        unsigned maxArgs = b.maxArgs == kBuiltinVariadic ? kMaxArguments : b.maxArgs;
        if (n < b.minArgs || n > maxArgs) {
          std::u16string m = Quote(callee->name.p, callee->name.n);
          // There are three message forms: "takes 2", "takes at least 1", and "takes 1 to 3", each
          // followed by the given count.
          if (b.minArgs == maxArgs) {
            Append(m, " takes ");
            m += Number(b.minArgs);
          } else if (b.maxArgs == kBuiltinVariadic) {
            Append(m, " takes at least ");
            m += Number(b.minArgs);
          } else {
            Append(m, " takes ");
            m += Number(b.minArgs);
            Append(m, " to ");
            m += Number(maxArgs);
          }
          Append(m, " arguments but is given ");
          m += Number(n);
          Error(fs, e->line, m);
        }
        // This is checked after the switch: any 'ref' argument in a built-in call is an error, and
        // nothing is written back.
        refsAllowed = false;
        break;
      }
      // No code is emitted for an undefined name, only the error.
      case R_NONE: {
        std::u16string m = Quote(callee->name.p, callee->name.n);
        Append(m, " is not defined");
        Error(fs, callee->line, m);
        break;
      }
      default: {
        std::u16string m = Quote(callee->name.p, callee->name.n);
        Append(m, r.kind == R_CLASS ? " is a class: use 'new' to make an object" : " is not a function");
        // In a static method, an instance member's name gets this message instead of the one
        // chosen above.
        if (r.kind == R_THIS_STATIC) m = Quote(callee->name.p, callee->name.n) + Msg(" is an instance member and cannot be used in a static method");
        Error(fs, callee->line, m);
        break;
      }
    }
  } else if (callee->kind == E_MEMBER) {
    ResolvedName r;
    std::u16string name = NameText(callee->name);
    // super.m(...) looks m up in the direct base class's method table and calls that function
    // directly, with this taken from register 0, so an override in this class is not chosen. It
    // needs a function with this; otherwise it reports the same error as an unknown method.
    if (callee->object->kind == E_SUPER) {
      ClassEntry* c = fs->cls;
      const MemberInfo* m = nullptr;
      if (c && c->base) {
        auto it = c->base->methods.find(name);
        if (it != c->base->methods.end()) m = &it->second;
      }
      if (!m || !fs->hasThis) {
        std::u16string msg = Msg("the base class has no method ");
        msg += Quote(callee->name.p, callee->name.n);
        Error(fs, e->line, msg);
      } else {
        Emit(fs, Encode(OP_MOVE, base, 0, 0));
        callF(m->function);
        CheckCall(fs, e, m->fn, name, true);
      }
    } else if (StaticPath(callee, fs, &r)) {
      switch (r.kind) {
        case R_FUNCTION:
          callF(r.index);
          CheckCall(fs, e, r.symbol ? r.symbol->fn : nullptr, r.qualified, true);
          break;
        case R_STATIC_METHOD:
          callF(r.index);
          CheckCall(fs, e, r.member->fn, r.qualified, true);
          break;
        // Globals and host functions reached this way are called without any argument check.
        case R_GLOBAL: case R_HOST_FUNCTION:
          EmitX(fs, Encode(OP_GETGLOBAL, base, 0, 0), r.index);
          callValue();
          break;
        case R_NONE:
          break;
        default: {
          std::u16string m = Quote(r.qualified.data(), static_cast<uint32_t>(r.qualified.size()));
          Append(m, " is not a function");
          Error(fs, e->line, m);
          break;
        }
      }
    } else if (callee->object->kind == E_THIS && fs->cls && fs->cls->methods.count(name)) {
      const MemberInfo* m = &fs->cls->methods.find(name)->second;
      callMethod(m, callee->name, ThisReg(fs));
      CheckCall(fs, e, m->fn, name, true);
    } else {
      // Any other object is evaluated into base, which then serves as self for a call by method
      // name.
      ExprTo(callee->object, fs, base);
      callMethod(nullptr, callee->name, base);
    }
  } else {
    // Any other callee, such as a lambda, an index or the result of another call, is evaluated and
    // called as a value.
    ExprTo(callee, fs, base);
    callValue();
  }
  if (!refsAllowed) {
    for (Expr* a = e->b; a; a = a->next)
      if (a->flags & kRefArg) Error(fs, a->line, Msg("built-in functions take no 'ref' arguments"));
  } else {
    StoreRefArguments(e->b, fs, base);
  }
  if (base != dst) Emit(fs, Encode(OP_MOVE, dst, base, 0));
}

// new C(...) makes the object in base and calls the constructor directly with it as self; a
// constructor that runs off its end returns register 0, its this. An unnamed new yields null
// without an error here. A name that is not a creatable class yields null after an error, so dst
// always gets a value.
void CodeGen::NewTo(Expr* e, FuncState* fs, unsigned dst) {
  if (!e->name.n) {
    Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
    return;
  }
  std::u16string qualified;
  const Symbol* s = LookupDotted(e->name, currentScope_ ? currentScope_ : root_, &qualified);
  if (!s || s->kind != SYM_CLASS || !s->cls || s->cls->isInterface || s->cls->index == kNoIndex) {
    std::u16string m = Quote(e->name.p, e->name.n);
    // Any class symbol that fails the test above gets the interface message.
    Append(m, s && s->kind == SYM_CLASS ? " is an interface and cannot be created" : " is not a class");
    Error(fs, e->line, m);
    Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
    return;
  }
  ClassEntry* c = s->cls;
  unsigned base = (dst + 1 == fs->freeReg) ? dst : Temp(fs);
  EmitX(fs, Encode(OP_NEWOBJ, base, 0, 0), c->index);
  unsigned n = Arguments(e->args, fs, base);
  EmitX(fs, Encode(OP_CALLF, base, n, 0), c->constructor);
  // Only too many arguments are checked, and a class with no declared constructor accepts none.
  // For constructors, 'ref' arguments are neither checked nor written back.
  uint32_t params = c->constructorDecl ? c->constructorDecl->paramCount : 0;
  if (n > params) {
    std::u16string m = Msg("the constructor of ");
    m += Quote(qualified.data(), static_cast<uint32_t>(qualified.size()));
    Append(m, " takes ");
    m += Number(params);
    Append(m, params == 1 ? " argument but is given " : " arguments but is given ");
    m += Number(n);
    Error(fs, e->line, m);
  }
  if (base != dst) Emit(fs, Encode(OP_MOVE, dst, base, 0));
}

// fiber f(...) lays out the callee and arguments as a call would, then emits OP_FIBER in place of
// a call. An operand that is not a call yields null. A built-in callee is reported and never
// loaded, and for a declared function only the argument count is checked.
void CodeGen::FiberTo(Expr* e, FuncState* fs, unsigned dst) {
  Expr* call = e->a;
  if (!call || call->kind != E_CALL) {
    Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
    return;
  }
  unsigned base = (dst + 1 == fs->freeReg) ? dst : Temp(fs);
  Expr* callee = call->a;
  if (callee->kind == E_NAME) {
    ResolvedName r = Resolve(callee->name, fs, callee->line);
    if (r.kind == R_BUILTIN) Error(fs, e->line, Msg("a fiber cannot run a built-in function directly"));
    else if (r.kind == R_FUNCTION) CheckCall(fs, call, r.symbol ? r.symbol->fn : nullptr, NameText(callee->name), false);
  }
  // Resolves the name again, so for a built-in nothing is loaded into base before the arguments.
  bool builtin = callee->kind == E_NAME && Resolve(callee->name, fs, callee->line).kind == R_BUILTIN;
  if (callee->kind == E_SUPER) Error(fs, e->line, Msg("a fiber cannot run 'super'"));
  else if (!builtin) ExprTo(callee, fs, base);
  unsigned n = Arguments(call->b, fs, base);
  Emit(fs, Encode(OP_FIBER, base, n, 0));
  if (base != dst) Emit(fs, Encode(OP_MOVE, dst, base, 0));
}

}  // namespace vantra
