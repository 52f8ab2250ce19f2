// The interpreter: one switch over the opcode, operands decoded with shifts, registers as a
// window onto the running fiber's stack. Script calls push frames on the fiber instead of
// recursing in C++, so deep script recursion costs no native stack and fibers are plain data.
#include <atomic>
#include <mutex>

#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "NumericRange.h"
#include "Vm.h"

#include <atomic>
#include <mutex>

namespace vantra {

namespace {
// The dispatch tables (filled by the first Execute, which alone knows the label addresses):
// g_dispatch is the one the loop jumps through; g_handlers always holds the instructions' own
// handlers, g_trap the trap's address. Entries are atomic because a debugger's thread switches
// them while the loop runs; a relaxed load is a plain load.
std::atomic<void*> g_dispatch[256];
void* g_handlers[256];
void* g_trap = nullptr;
std::atomic<bool> g_tablesReady{false};
bool g_trapAll = false;
std::mutex g_tableLock;

// Int and Double operands of arithmetic and comparisons, done here; any other kind (Money, Bool,
// objects with operators) goes through the machine's full rules.
inline bool IntOrDouble(const Value& v) { return unsigned(v.kind) - VK_INT <= 1u; }
inline double NumberAsDouble(const Value& v) { return v.kind == VK_DOUBLE ? v.d : double(v.i); }

// a != b: a class's operator "!=" when the left operand's class has one, else not Equals.
int NotEqual(CVm& vm, const Value& a, const Value& b, bool* result) {
  if (a.kind == VK_OBJECT) {
    const ClassInfo* cls = static_cast<GcInstance*>(a.o)->cls;
    auto it = cls->operatorByName.find(vm.NameConstant(u"!="));
    if (it != cls->operatorByName.end()) {
      Value r;
      if (int st = vm.CallFunctionIndex(it->second, a, &b, 1, &r)) return st;
      *result = Truthy(r);
      return ST_OK;
    }
  }
  if (int st = vm.Equals(a, b, result)) return st;
  *result = !*result;
  return ST_OK;
}

// The field that a member name reads or writes in this object, through the instruction's cache,
// which the first object of each class fills; null when the name is no field (a property or
// method) or the object is deleted, and the full lookup decides.
inline Value* CachedField(GcInstance* in, uint32_t name, CallSiteCache& cache) {
  if (in->deleted) return nullptr;
  if (cache.cls != in->cls) {
    auto f = in->cls->fieldByName.find(name);
    if (f == in->cls->fieldByName.end()) return nullptr;
    cache.cls = in->cls;
    cache.field = f->second;
  }
  return cache.field < in->fields.size() ? &in->fields[cache.field] : nullptr;
}

void FillDispatch() {
  for (unsigned i = 0; i < 256; ++i)
    g_dispatch[i].store(g_trapAll ? g_trap : g_handlers[i], std::memory_order_relaxed);
  g_dispatch[kTrapOpcode].store(g_trap, std::memory_order_relaxed);
}
}  // namespace

void SetTrapAll(bool on) {
  std::lock_guard<std::mutex> hold(g_tableLock);
  if (g_trapAll == on) return;
  g_trapAll = on;
  if (g_tablesReady.load(std::memory_order_acquire)) FillDispatch();
}

int CVm::PushFrame(GcFiber* f, const FunctionInfo* fn, GcFunction* closure, uint32_t base,
                   uint32_t result, unsigned count) {
  if (f->frames.size() >= limits_.maxFrames) return Error("stack overflow");
  size_t need = size_t(base) + fn->registers + 1;
  if (f->stack.size() < need) {
    size_t grow = f->stack.size() * 2;
    if (grow < need) grow = need;
    if (grow < 256) grow = 256;
    size_t before = f->stack.capacity();
    f->stack.resize(grow);
    heap_.Account((f->stack.capacity() - before) * sizeof(Value));
  }
  unsigned self = (fn->flags & FF_METHOD) ? 1 : 0;
  Value* r = f->stack.data() + base;
  unsigned fixed = fn->params;
  Value rest;
  if (fn->flags & FF_VARARGS) {
    // The last parameter gathers the arguments past the others (the loader saw it exists).
    fixed = fn->params - 1;
    GcArray* array = NewArray();
    for (unsigned i = fixed; i < count; ++i) array->items.push_back(r[self + i]);
    rest = Value::Object(VK_ARRAY, array);
  }
  unsigned kept = self + (count < fixed ? count : fixed);
  for (unsigned i = kept; i < fn->registers; ++i) r[i] = Value();
  if (fn->flags & FF_VARARGS) r[self + fixed] = rest;
  // Filled field by field in place: building the record elsewhere and copying it in stalls on
  // the partly written copy.
  f->frames.emplace_back();
  Frame& frame = f->frames.back();
  frame.fn = fn;
  frame.closure = closure;
  frame.pc = 0;
  frame.ipc = 0;
  frame.base = base;
  frame.result = result;
  return ST_OK;
}

int CVm::SetupCall(GcFiber* f, uint32_t slot, unsigned count, bool* pushed) {
  *pushed = false;
  Value callee = f->stack[slot];
  if (GcForeign* foreign = AsForeign(callee)) {
    std::vector<Value> args(f->stack.begin() + slot + 1, f->stack.begin() + slot + 1 + count);
    Value result;
    int st = foreign->CallSelf(*this, args.data(), count, &result);
    if (st == ST_OK) f->stack[slot] = result;
    return st;
  }
  if (callee.kind != VK_FUNCTION) return Error("not a function");
  auto* fo = static_cast<GcFunction*>(callee.o);
  if (fo->native) {
    std::vector<Value> args(f->stack.begin() + slot + 1, f->stack.begin() + slot + 1 + count);
    Value result;
    int st = fo->native(*this, fo->nativeData, args.data(), count, &result);
    if (st == ST_OK) f->stack[slot] = result;
    return st;
  }
  const FunctionInfo* fn = &prog_.functions[fo->function];
  if (fn->flags & FF_METHOD) {
    f->stack[slot] = fo->boundThis;
    if (int st = PushFrame(f, fn, fo, slot, slot, count)) return st;
  } else {
    if (int st = PushFrame(f, fn, fo, slot + 1, slot, count)) return st;
  }
  *pushed = true;
  return ST_OK;
}

void CVm::CaptureTrace(GcFiber* f) {
  // Every throw takes a trace, caught or not: the lines of the last one are written over in
  // place, so that a loop that throws and catches reuses their text instead of allocating it.
  size_t n = 0;
  for (size_t i = f->frames.size(); i-- > 0 && n < 50;) {
    const Frame& fr = f->frames[i];
    uint32_t file = 0, line = 0;
    prog_.LineOf(*fr.fn, fr.ipc, &file, &line);
    if (n == trace_.size()) trace_.emplace_back();
    TraceLine& t = trace_[n++];
    t.function = fr.fn->displayName;
    if (file < prog_.files.size()) t.file = prog_.files[file];
    else t.file.clear();
    t.line = line;
  }
  trace_.resize(n);
  traceCaptured_ = true;
}

int CVm::Execute(GcFiber* f, size_t stopDepth) {
  Frame* fr;
  const uint32_t* code;
  const uint32_t* pc;
  const uint32_t* ip;
  Value* R;
  const Value* K = konst_.data();
  Value* G = globals_.data();
  int st = ST_OK;
  Value tmp;
  uint32_t w;
  // Handlers declare nothing with a destructor: the label dispatch leaves a handler by a
  // computed goto, which runs no destructors. What needs one lives here.
  std::vector<Value> manyArgs;

#define VM_LOAD()                           \
  do {                                      \
    fr = &f->frames.back();                 \
    code = fr->fn->code.data();             \
    pc = code + fr->pc;                     \
    R = f->stack.data() + fr->base;         \
  } while (0)
#define VM_RELOAD()                         \
  do {                                      \
    fr = &f->frames.back();                 \
    R = f->stack.data() + fr->base;         \
  } while (0)
#define VM_SAVE() (fr->ipc = uint32_t(ip - code), fr->pc = uint32_t(pc - code))
#define VM_CHECK(expr)                      \
  do {                                      \
    VM_SAVE();                              \
    st = (expr);                            \
    VM_RELOAD();                            \
    if (st != ST_OK) goto on_status;        \
  } while (0)
// Dispatch in the shape of a switch; with GCC each handler jumps straight to the next one
// through a table of label addresses, which the processor predicts far better than one
// shared indirect jump.
#if defined(__GNUC__)
  if (!g_tablesReady.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(g_tableLock);
    if (!g_tablesReady.load(std::memory_order_relaxed)) {
      for (void*& d : g_handlers) d = &&L_DEFAULT;
#define VX_OP(name, shape) g_handlers[OP_##name] = &&L_OP_##name;
#include "OpcodeList.h"
#undef VX_OP
      g_trap = &&L_TRAP;
      FillDispatch();
      g_tablesReady.store(true, std::memory_order_release);
    }
  }
#define VM_SWITCH(x) goto* g_dispatch[x].load(std::memory_order_relaxed);
#define VM_CASE(op) L_##op:
#define VM_DEFAULT L_DEFAULT:
#define VM_NEXT                      \
  do {                               \
    ip = pc;                         \
    w = *pc++;                       \
    goto* g_dispatch[w & 0xFF].load(std::memory_order_relaxed); \
  } while (0)
#else
#define VM_SWITCH(x) switch (x)
#define VM_CASE(op) case op:
#define VM_DEFAULT default:
#define VM_NEXT continue
#endif
// Enters a script function: the common call (no gathered parameters, room on the register
// stack and in the frame list) is done here; any other goes through PushFrame, which grows the
// stack and checks the depth. The caller's place is saved first either way.
#define VM_ENTER(fnp, closurep, basep, resultp, countp)                      \
  do {                                                                       \
    const FunctionInfo* fn_ = (fnp);                                         \
    uint32_t base_ = (basep);                                                \
    unsigned count_ = (countp);                                              \
    VM_SAVE();                                                               \
    if (!(fn_->flags & FF_VARARGS) && f->frames.size() < f->frames.capacity() && \
        f->frames.size() < limits_.maxFrames &&                             \
        size_t(base_) + fn_->registers + 1 <= f->stack.size()) {             \
      Value* r_ = f->stack.data() + base_;                                   \
      unsigned kept_ = ((fn_->flags & FF_METHOD) ? 1 : 0) +                  \
                       (count_ < fn_->params ? count_ : fn_->params);        \
      for (unsigned i_ = kept_; i_ < fn_->registers; ++i_) r_[i_] = Value(); \
      f->frames.emplace_back();                                              \
      Frame& nf_ = f->frames.back();                                         \
      nf_.fn = fn_;                                                          \
      nf_.closure = (closurep);                                              \
      nf_.pc = 0;                                                            \
      nf_.ipc = 0;                                                           \
      nf_.base = base_;                                                      \
      nf_.result = (resultp);                                                \
    } else {                                                                 \
      st = PushFrame(f, fn_, (closurep), base_, (resultp), count_);          \
      if (st != ST_OK) {                                                     \
        VM_RELOAD();                                                         \
        goto on_status;                                                      \
      }                                                                      \
    }                                                                        \
    VM_LOAD();                                                               \
  } while (0)
// A comparison stores its Bool; when the next instruction is the JMPF or JMPT that tests it,
// that jump is taken here too, which saves a dispatch in every loop condition.
#define VM_TEST_RESULT(res)                                                  \
  do {                                                                       \
    unsigned a_ = A_;                                                        \
    R[a_] = Value::Bool(res);                                                \
    uint32_t next_ = *pc;                                                    \
    if ((next_ & 0xFFFF) == (OP_JMPF | a_ << 8) || (next_ & 0xFFFF) == (OP_JMPT | a_ << 8)) { \
      int32_t x_ = int32_t(pc[1]);                                           \
      pc += 2;                                                               \
      if (bool(res) == ((next_ & 0xFF) == OP_JMPT)) {                        \
        pc += x_;                                                            \
        if (x_ < 0 && heap_.Bytes() > heap_.Threshold()) {                   \
          ip = pc - 2 - x_;                                                  \
          VM_CHECK(CheckMemory());                                           \
        }                                                                    \
      }                                                                      \
    }                                                                        \
    VM_NEXT;                                                                 \
  } while (0)
#define A_ ((w >> 8) & 0xFF)
#define B_ ((w >> 16) & 0xFF)
#define C_ (w >> 24)
// The binary operators, written once per shape: both Int or both Double are done here (Int
// arithmetic wraps), every other pair goes through Arith with the operator's own opcode.
#define VM_ARITH_SLOW(op)                                                    \
  Value bv = b, cv = c;                                                      \
  VM_CHECK(Arith(OP_##op, bv, cv, &tmp));                                    \
  R[A_] = tmp;                                                               \
  VM_NEXT;
#define VM_ARITH(op, sym)                                                    \
  VM_CASE(OP_##op) {                                                         \
    const Value& b = R[B_];                                                  \
    const Value& c = R[C_];                                                  \
    if (b.kind == VK_INT && c.kind == VK_INT) {                              \
      R[A_] = Value::Int(int64_t(uint64_t(b.i) sym uint64_t(c.i)));          \
      VM_NEXT;                                                               \
    }                                                                        \
    if (IntOrDouble(b) && IntOrDouble(c)) {                                  \
      R[A_] = Value::Double(NumberAsDouble(b) sym NumberAsDouble(c));        \
      VM_NEXT;                                                               \
    }                                                                        \
    VM_ARITH_SLOW(op)                                                        \
  }
// Division and remainder: only a positive Int divisor is done here (and a division with a
// Double, which IEEE arithmetic defines for every divisor); zero and negative Int divisors and
// the remainder of Doubles take Arith's rules.
#define VM_INT_DIVIDE(op, sym, doubles)                                      \
  VM_CASE(OP_##op) {                                                         \
    const Value& b = R[B_];                                                  \
    const Value& c = R[C_];                                                  \
    if (b.kind == VK_INT && c.kind == VK_INT) {                              \
      if (c.i > 0) {                                                         \
        R[A_] = Value::Int(b.i sym c.i);                                     \
        VM_NEXT;                                                             \
      }                                                                      \
    } else if (doubles && IntOrDouble(b) && IntOrDouble(c)) {                \
      R[A_] = Value::Double(NumberAsDouble(b) / NumberAsDouble(c));          \
      VM_NEXT;                                                               \
    }                                                                        \
    VM_ARITH_SLOW(op)                                                        \
  }
// A comparison of two Ints, or of Ints and Doubles (as Doubles, NaN unordered), is done here;
// any other pair by slow, which sets res from bv and cv.
#define VM_COMPARE_VALUES(b, c, sym, slow)                                   \
  bool res;                                                                  \
  if (b.kind == VK_INT && c.kind == VK_INT) {                                \
    res = b.i sym c.i;                                                       \
  } else if (IntOrDouble(b) && IntOrDouble(c)) {                             \
    res = NumberAsDouble(b) sym NumberAsDouble(c);                           \
  } else {                                                                   \
    Value bv = b, cv = c;                                                    \
    VM_CHECK(slow);                                                          \
  }
#define VM_COMPARE(op, sym, slow)                                            \
  VM_CASE(OP_##op) {                                                         \
    const Value& b = R[B_];                                                  \
    const Value& c = R[C_];                                                  \
    VM_COMPARE_VALUES(b, c, sym, slow)                                       \
    VM_TEST_RESULT(res);                                                     \
  }
// Compare and branch: the jump is taken when the result equals the sense in C; taken backwards
// it closes a loop, which makes it a safe point.
#define VM_COMPARE_JUMP(op, sym, slow)                                       \
  VM_CASE(OP_##op) {                                                         \
    const Value& b = R[A_];                                                  \
    const Value& c = R[B_];                                                  \
    VM_COMPARE_VALUES(b, c, sym, slow)                                       \
    int32_t x = int32_t(*pc++);                                              \
    if (res == (C_ != 0)) {                                                  \
      pc += x;                                                               \
      if (x < 0 && heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory()); \
    }                                                                        \
    VM_NEXT;                                                                 \
  }

  VM_LOAD();
  if (f->resumeThrow) {
    f->resumeThrow = false;
    exception_ = f->resumeValue;
    traceCaptured_ = false;
    ip = code + fr->ipc;
    st = ST_THROW;
    goto on_status;
  }
  for (;;) {
    ip = pc;
    w = *pc++;
#if !defined(__GNUC__)
    // Without the label table every instruction passes here; only a debugger's patch or its
    // stepping brings the trap into play.
    if (debugger_) {
      VM_SAVE();
      st = debugger_->OnTrap(*this, f, &w);
      VM_RELOAD();
      if (st != ST_OK) goto on_status;
    }
#endif
    VM_SWITCH(w & 0xFF) {
      VM_CASE(OP_NOP) VM_NEXT;
      VM_CASE(OP_MOVE) R[A_] = R[B_]; VM_NEXT;
      VM_CASE(OP_LOADNULL) {
        unsigned a = A_, n = B_;
        for (unsigned i = 0; i < n; ++i) R[a + i] = Value();
        VM_NEXT;
      }
      VM_CASE(OP_LOADBOOL) R[A_] = Value::Bool(B_ != 0); VM_NEXT;
      VM_CASE(OP_LOADI) R[A_] = Value::Int(int16_t(w >> 16)); VM_NEXT;
      VM_CASE(OP_LOADK) R[A_] = K[*pc++]; VM_NEXT;
      VM_CASE(OP_GETGLOBAL) R[A_] = G[*pc++]; VM_NEXT;
      VM_CASE(OP_SETGLOBAL) G[*pc++] = R[A_]; VM_NEXT;
      VM_CASE(OP_GETUPV) VM_CASE(OP_SETUPV) {
        // A function with captures reached by CALLF has no closure: refuse, never read wild.
        if (!fr->closure || B_ >= fr->closure->upvalues.size()) {
          VM_SAVE();
          st = Error("no captured value %u", unsigned(B_));
          goto on_status;
        }
        Value& u = fr->closure->upvalues[B_];
        if ((w & 0xFF) == OP_GETUPV) R[A_] = u; else u = R[A_];
        VM_NEXT;
      }
      VM_CASE(OP_GETFIELD) {
        const Value& o = R[B_];
        unsigned c = C_;
        if (o.kind == VK_OBJECT) {
          auto* in = static_cast<GcInstance*>(o.o);
          if (!in->deleted && c < in->fields.size()) { R[A_] = in->fields[c]; VM_NEXT; }
          VM_SAVE();
          st = Error(in->deleted ? "object deleted" : "no field %u in %s", c, "object");
        } else {
          VM_SAVE();
          st = Error("no member in %s", KindName(o.kind));
        }
        goto on_status;
      }
      VM_CASE(OP_SETFIELD) {
        const Value& o = R[A_];
        unsigned b = B_;
        if (o.kind == VK_OBJECT) {
          auto* in = static_cast<GcInstance*>(o.o);
          if (!in->deleted && b < in->fields.size()) { in->fields[b] = R[C_]; VM_NEXT; }
          VM_SAVE();
          st = Error(in->deleted ? "object deleted" : "no field %u in %s", b, "object");
        } else {
          VM_SAVE();
          st = Error("no member in %s", KindName(o.kind));
        }
        goto on_status;
      }
      VM_CASE(OP_GETMEMBER) {
        uint32_t x = *pc++;
        const Value& o = R[B_];
        if (o.kind == VK_OBJECT) {
          auto* in = static_cast<GcInstance*>(o.o);
          if (Value* slot = CachedField(in, x, fr->fn->callCache[size_t(ip - code)])) {
            R[A_] = *slot;
            VM_NEXT;
          }
        }
        VM_CHECK(GetMember(R[B_], x, prog_.constants[x].s, &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_SETMEMBER) {
        uint32_t x = *pc++;
        const Value& o = R[A_];
        if (o.kind == VK_OBJECT) {
          auto* in = static_cast<GcInstance*>(o.o);
          if (Value* slot = CachedField(in, x, fr->fn->callCache[size_t(ip - code)])) {
            *slot = R[B_];
            VM_NEXT;
          }
        }
        Value v = R[B_];
        VM_CHECK(SetMember(R[A_], x, prog_.constants[x].s, v));
        VM_NEXT;
      }
      VM_CASE(OP_GETINDEX) {
        const Value& o = R[B_];
        const Value& k = R[C_];
        if (o.kind == VK_ARRAY && k.kind == VK_INT) {
          auto* arr = static_cast<GcArray*>(o.o);
          if (uint64_t(k.i) < arr->items.size()) { R[A_] = arr->items[size_t(k.i)]; VM_NEXT; }
        }
        Value ov = o, kv = k;
        VM_CHECK(GetIndex(ov, kv, &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_SETINDEX) {
        const Value& o = R[A_];
        const Value& k = R[B_];
        if (o.kind == VK_ARRAY && k.kind == VK_INT) {
          auto* arr = static_cast<GcArray*>(o.o);
          if (uint64_t(k.i) < arr->items.size()) { arr->items[size_t(k.i)] = R[C_]; VM_NEXT; }
        }
        Value ov = o, kv = k, vv = R[C_];
        VM_CHECK(SetIndex(ov, kv, vv));
        VM_NEXT;
      }
      VM_CASE(OP_NEWARRAY) {
        VM_CHECK(CheckMemory());
        GcArray* arr = NewArray();
        unsigned b = B_, c = C_;
        arr->items.assign(R + b, R + b + c);
        heap_.Account(c * sizeof(Value));
        R[A_] = Value::Object(VK_ARRAY, arr);
        VM_NEXT;
      }
      VM_CASE(OP_APPEND) {
        const Value& o = R[A_];
        if (o.kind != VK_ARRAY) { VM_SAVE(); st = Error("cannot append to %s", KindName(o.kind)); goto on_status; }
        auto* arr = static_cast<GcArray*>(o.o);
        unsigned b = B_, c = C_;
        arr->items.insert(arr->items.end(), R + b, R + b + c);
        heap_.Account(c * sizeof(Value));
        VM_NEXT;
      }
      VM_CASE(OP_NEWMAP) {
        VM_CHECK(CheckMemory());
        GcMap* map = NewMap();
        unsigned b = B_, c = C_;
        R[A_] = Value::Object(VK_MAP, map);
        for (unsigned i = 0; i < c; ++i) {
          const Value& key = R[b + 2 * i];
          if (!IsKeyKind(key.kind)) { VM_SAVE(); st = Error("invalid map key %s", KindName(key.kind)); goto on_status; }
          *map->Insert(key) = R[b + 2 * i + 1];
        }
        heap_.Account(c * 48);
        VM_NEXT;
      }
      VM_CASE(OP_NEWOBJ) {
        uint32_t x = *pc++;
        VM_CHECK(CheckMemory());
        auto* in = heap_.New<GcInstance>(&prog_.classes[x]);
        R[A_] = Value::Object(VK_OBJECT, in);
        VM_NEXT;
      }
      VM_ARITH(ADD, +)
      VM_ARITH(SUB, -)
      VM_ARITH(MUL, *)
      VM_INT_DIVIDE(DIV, /, true)
      VM_INT_DIVIDE(MOD, %, false)
      VM_CASE(OP_BAND) VM_CASE(OP_BOR) VM_CASE(OP_BXOR) VM_CASE(OP_SHL)
      VM_CASE(OP_SHR) {
        Value bv = R[B_], cv = R[C_];
        VM_CHECK(Arith(w & 0xFF, bv, cv, &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_COMPARE(EQ, ==, Equals(bv, cv, &res))
      VM_COMPARE(NE, !=, NotEqual(*this, bv, cv, &res))
      VM_COMPARE(LT, <, Less(bv, cv, false, &res))
      VM_COMPARE(LE, <=, Less(bv, cv, true, &res))
      VM_COMPARE_JUMP(JLT, <, Less(bv, cv, false, &res))
      VM_COMPARE_JUMP(JLE, <=, Less(bv, cv, true, &res))
      VM_COMPARE_JUMP(JEQ, ==, Equals(bv, cv, &res))
      VM_COMPARE_JUMP(JNE, !=, NotEqual(*this, bv, cv, &res))
      VM_CASE(OP_NOT) R[A_] = Value::Bool(!Truthy(R[B_])); VM_NEXT;
      VM_CASE(OP_NEG) {
        const Value& b = R[B_];
        if (b.kind == VK_INT || b.kind == VK_MONEY) { R[A_] = b; R[A_].i = int64_t(0 - uint64_t(b.i)); VM_NEXT; }
        if (b.kind == VK_DOUBLE) { R[A_] = Value::Double(-b.d); VM_NEXT; }
        if (b.kind == VK_BOOL) { R[A_] = Value::Int(b.b ? -1 : 0); VM_NEXT; }
        Value bv = b;
        VM_CHECK(UnaryOperator(bv, u"u-", &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_BNOT) {
        const Value& b = R[B_];
        if (b.kind == VK_INT) { R[A_] = Value::Int(~b.i); VM_NEXT; }
        Value bv = b;
        VM_CHECK(UnaryOperator(bv, u"~", &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_ADDI) {
        const Value& b = R[B_];
        int sc = int8_t(w >> 24);
        if (b.kind == VK_INT) { R[A_] = Value::Int(int64_t(uint64_t(b.i) + uint64_t(int64_t(sc)))); VM_NEXT; }
        Value bv = b;
        VM_CHECK(Arith(OP_ADD, bv, Value::Int(sc), &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_JMP) {
        int32_t x = int32_t(*pc++);
        pc += x;
        if (x < 0 && heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        VM_NEXT;
      }
      VM_CASE(OP_JMPT) {
        int32_t x = int32_t(*pc++);
        if (Truthy(R[A_])) {
          pc += x;
          if (x < 0 && heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        }
        VM_NEXT;
      }
      VM_CASE(OP_JMPF) {
        int32_t x = int32_t(*pc++);
        if (!Truthy(R[A_])) {
          pc += x;
          if (x < 0 && heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        }
        VM_NEXT;
      }
      VM_CASE(OP_CALL) {
        bool pushed;
        uint32_t slot = fr->base + A_;
        if (heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        const Value& callee = R[A_];
        if (callee.kind == VK_FUNCTION) {
          auto* fo = static_cast<GcFunction*>(callee.o);
          if (!fo->native) {
            const FunctionInfo* fn = &prog_.functions[fo->function];
            if (!(fn->flags & FF_METHOD)) {
              VM_ENTER(fn, fo, slot + 1, slot, B_);
              VM_NEXT;
            }
          }
        }
        VM_CHECK(SetupCall(f, slot, B_, &pushed));
        if (pushed) VM_LOAD();
        VM_NEXT;
      }
      VM_CASE(OP_CALLF) {
        uint32_t x = *pc++;
        const FunctionInfo* fn = &prog_.functions[x];
        uint32_t slot = fr->base + A_;
        if (heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        VM_ENTER(fn, nullptr, (fn->flags & FF_METHOD) ? slot : slot + 1, slot, B_);
        VM_NEXT;
      }
      VM_CASE(OP_CALLM) {
        uint32_t x = *pc++;
        bool pushed;
        uint32_t slot = fr->base + A_;
        if (heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        const Value& self = R[A_];
        if (self.kind == VK_OBJECT) {
          // The method this call site found last time, while the object's class is the same.
          auto* in = static_cast<GcInstance*>(self.o);
          CallSiteCache& cache = fr->fn->callCache[size_t(ip - code)];
          if (cache.cls == in->cls && !in->deleted) {
            VM_ENTER(cache.fn, nullptr, cache.isMethod ? slot : slot + 1, slot, B_);
            VM_NEXT;
          }
          auto m = in->cls->methodByName.find(x);
          if (m != in->cls->methodByName.end() && !in->deleted) {
            cache.cls = in->cls;
            cache.fn = &prog_.functions[m->second];
            cache.isMethod = (cache.fn->flags & FF_METHOD) != 0;
          }
        }
        VM_SAVE();
        st = CallMemberOf(f, slot, B_, x, &pushed);
        VM_RELOAD();
        if (st == ST_YIELD) {
          // A handle's member gave way (mutex.lock): the answer arrives when the fiber resumes.
          R[A_] = Value();
          f->resumeSlot = slot;
          return ST_YIELD;
        }
        if (st != ST_OK) goto on_status;
        if (pushed) VM_LOAD();
        VM_NEXT;
      }
      VM_CASE(OP_CALLB) {
        unsigned a = A_, b = B_, c = C_;
        // A copy: a built-in that calls back into the script may move the register stack.
        Value small[8];
        Value* args = small;
        if (b > 8) {
          manyArgs.assign(R + a + 1, R + a + 1 + b);
          args = manyArgs.data();
        } else {
          for (unsigned i = 0; i < b; ++i) small[i] = R[a + 1 + i];
        }
        tmp = Value();
        VM_SAVE();
        st = CallBuiltin(c, args, b, &tmp);
        VM_RELOAD();
        if (st == ST_OK) { R[a] = tmp; VM_NEXT; }
        if (st == ST_YIELD) {
          R[a] = Value();
          f->resumeSlot = fr->base + a;
          return ST_YIELD;
        }
        goto on_status;
      }
      VM_CASE(OP_RETURN) VM_CASE(OP_RETNULL) {
        Value result = (w & 0xFF) == OP_RETURN ? R[A_] : Value();
        f->stack[fr->result] = result;
        f->frames.pop_back();
        if (f->frames.size() <= stopDepth) return ST_OK;
        VM_LOAD();
        VM_NEXT;
      }
      VM_CASE(OP_CLOSURE) {
        uint32_t x = *pc++;
        const FunctionInfo& target = prog_.functions[x];
        // The loader checks a capture against the enclosing function's declared captures, but
        // the chunk, main, bound methods and operator calls run with a closure that has none.
        size_t outer = fr->closure ? fr->closure->upvalues.size() : 0;
        for (uint32_t from : target.captures) {
          if ((from & kCaptureFromUpvalue) && (from & ~kCaptureFromUpvalue) >= outer) {
            VM_SAVE();
            st = Error("no captured value %u", unsigned(from & ~kCaptureFromUpvalue));
            goto on_status;
          }
        }
        auto* fo = heap_.New<GcFunction>();
        fo->function = x;
        fo->upvalues.reserve(target.captures.size());
        for (uint32_t from : target.captures)
          fo->upvalues.push_back(from & kCaptureFromUpvalue ? fr->closure->upvalues[from & ~kCaptureFromUpvalue] : R[from]);
        R[A_] = Value::Object(VK_FUNCTION, fo);
        VM_NEXT;
      }
      VM_CASE(OP_CONV) {
        const Value& b = R[B_];
        unsigned c = C_;
        if (c == CONV_INT && b.kind == VK_INT && b.i == int64_t(int32_t(b.i))) { R[A_] = b; VM_NEXT; }
        if (c == CONV_LONG && b.kind == VK_INT) { R[A_] = b; VM_NEXT; }
        if (c == CONV_DOUBLE && b.kind == VK_DOUBLE) { R[A_] = b; VM_NEXT; }
        Value bv = b;
        VM_CHECK(Convert(bv, c, &tmp));
        R[A_] = tmp;
        VM_NEXT;
      }
      VM_CASE(OP_THROW)
        exception_ = R[A_];
        traceCaptured_ = false;
        VM_SAVE();
        st = ST_THROW;
        goto on_status;
      VM_CASE(OP_ITER) {
        const Value& b = R[B_];
        if (b.kind != VK_ARRAY && b.kind != VK_MAP && b.kind != VK_STRING && b.kind != VK_NULL) {
          VM_SAVE();
          st = Error("cannot iterate over %s", KindName(b.kind));
          goto on_status;
        }
        auto* it = heap_.New<GcIterator>();
        it->source = b;
        R[A_] = Value::Object(VK_HANDLE, it);
        VM_NEXT;
      }
      VM_CASE(OP_NEXT) {
        uint32_t x = *pc++;
        const Value& iv = R[A_];
        GcIterator* it = iv.kind == VK_HANDLE && static_cast<GcHandle*>(iv.o)->isIterator
                             ? static_cast<GcIterator*>(iv.o)
                             : nullptr;
        if (!it) { VM_SAVE(); st = Error("not an iterator"); goto on_status; }
        const Value& src = it->source;
        bool have = false;
        if (src.kind == VK_ARRAY) {
          auto* arr = static_cast<GcArray*>(src.o);
          if (it->position < arr->items.size()) { R[B_] = arr->items[it->position++]; have = true; }
        } else if (src.kind == VK_MAP) {
          auto* map = static_cast<GcMap*>(src.o);
          while (it->position < map->entries.size() && map->entries[it->position].removed) ++it->position;
          if (it->position < map->entries.size()) { R[B_] = map->entries[it->position++].key; have = true; }
        } else if (src.kind == VK_STRING) {
          auto* s = static_cast<GcString*>(src.o);
          if (it->position < s->text.size()) {
            R[B_] = Value::Object(VK_STRING, NewString(std::u16string(1, s->text[it->position++])));
            have = true;
          }
        }
        if (!have) {
          pc += int32_t(x);
          // A loop may be closed by this jump as well as by JMP: it too is a safe point.
          if (int32_t(x) < 0 && heap_.Bytes() > heap_.Threshold()) VM_CHECK(CheckMemory());
        }
        VM_NEXT;
      }
      VM_CASE(OP_DELINDEX) {
        const Value& o = R[A_];
        const Value& k = R[B_];
        if (o.kind == VK_ARRAY) {
          auto* arr = static_cast<GcArray*>(o.o);
          int64_t i = -1;
          if (!WholeIndex(k, &i)) i = -1;
          if (i < 0 || uint64_t(i) >= arr->items.size()) { VM_SAVE(); st = Error("index out of range"); goto on_status; }
          arr->items.erase(arr->items.begin() + i);
        } else if (o.kind == VK_MAP) {
          static_cast<GcMap*>(o.o)->Remove(k);
        } else {
          VM_SAVE();
          st = Error("cannot delete from %s", KindName(o.kind));
          goto on_status;
        }
        VM_NEXT;
      }
      VM_CASE(OP_DELOBJ) {
        Value o = R[A_];
        if (o.kind == VK_NULL) VM_NEXT;
        if (o.kind != VK_OBJECT) { VM_SAVE(); st = Error("cannot delete %s", KindName(o.kind)); goto on_status; }
        auto* in = static_cast<GcInstance*>(o.o);
        if (in->deleted) { VM_SAVE(); st = Error("object deleted"); goto on_status; }
        if (in->cls->disposeMethod >= 0) VM_CHECK(CallFunctionIndex(uint32_t(in->cls->disposeMethod), o, nullptr, 0, &tmp));
        in->deleted = true;
        VM_NEXT;
      }
      VM_CASE(OP_FIBER) {
        unsigned a = A_, b = B_;
        GcFiber* nf = NewFiber(R[a], R + a + 1, b);
        R[a] = Value::Object(VK_FIBER, nf);
        VM_NEXT;
      }
      VM_DEFAULT
        VM_SAVE();
        st = Error("invalid instruction");
        goto on_status;
    }
    continue;

#if defined(__GNUC__)
  L_TRAP:
    // A patched breakpoint, or any instruction while the debugger steps or pauses. A machine
    // without a debugger (another one in this process) runs the instruction as it is.
    if (debugger_) {
      VM_SAVE();
      st = debugger_->OnTrap(*this, f, &w);
      VM_RELOAD();
      if (st != ST_OK) goto on_status;
    }
    goto* g_handlers[w & 0xFF];
#endif

  on_status:
    if (st == ST_YIELD) {
      // Only built-ins give way, and CALLB handles that itself; anything else is refused there.
      st = Error("cannot wait here");
    }
    // Unwind: the throwing instruction's frame first, then each caller at its call site.
    if (!traceCaptured_) {
      if (debugger_ && st == ST_THROW) debugger_->OnThrow(*this, f);
      CaptureTrace(f);
    }
    for (;;) {
      fr = &f->frames.back();
      const HandlerEntry* found = nullptr;
      if (!halted_)  // a stopped script unwinds past every handler
        for (const HandlerEntry& h : fr->fn->handlers)
          if (h.start <= fr->ipc && fr->ipc < h.end) { found = &h; break; }
      if (found) {
        f->stack[fr->base + found->reg] = exception_;
        fr->pc = found->handler;
        traceCaptured_ = false;
        VM_LOAD();
        // A handler may lie inside (or fall into) the range it guards, so throw and catch can
        // loop without a backward jump while each error allocates: entering it is a safe point.
        if (heap_.Bytes() > heap_.Threshold()) {
          ip = pc;
          VM_CHECK(CheckMemory());
        }
        break;
      }
      f->frames.pop_back();
      if (f->frames.size() <= stopDepth) return ST_THROW;
    }
  }
#undef VM_LOAD
#undef VM_RELOAD
#undef VM_SAVE
#undef VM_CHECK
#undef A_
#undef B_
#undef C_
#undef VM_SWITCH
#undef VM_CASE
#undef VM_DEFAULT
#undef VM_NEXT
#undef VM_TEST_RESULT
#undef VM_ENTER
#undef VM_ARITH_SLOW
#undef VM_ARITH
#undef VM_INT_DIVIDE
#undef VM_COMPARE
#undef VM_COMPARE_VALUES
#undef VM_COMPARE_JUMP
}

}  // namespace vantra
