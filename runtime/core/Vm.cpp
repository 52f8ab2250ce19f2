// Program start, native calls into the script, errors and the collector's roots.
#include "Vm.h"

#include <chrono>
#include <cstdio>

#include "ByteCodeFormat.h"

namespace vantra {

const char* KindName(uint8_t kind) {
  static const char* const names[] = {"null", "bool", "int", "double", "money", "string",
                                      "array", "map", "object", "function", "fiber", "handle"};
  // The twelve names are in kind order from VK_NULL; any other kind is reported as "value".
  return kind < 12 ? names[kind] : "value";
}

// Every value a suspended fiber may resume with is marked: its stack, each frame's closure, its
// entry and arguments, its result, what it waits on and its resume value.
void GcFiber::Trace(CHeap& heap) {
  for (const Value& v : stack) heap.Mark(v);
  for (const Frame& fr : frames) heap.MarkObject(fr.closure);
  heap.Mark(entry);
  for (const Value& v : args) heap.Mark(v);
  heap.Mark(result);
  heap.Mark(waitOn);
  heap.Mark(resumeValue);
}

CVm::CVm(IVmHost* host, VmLimits limits) : host_(host), limits_(limits) {
  startMs = NowMs();
  heap_.stress = limits.gcStress;
}

CVm::~CVm() = default;

GcString* CVm::NewString(std::u16string text) { return heap_.New<GcString>(std::move(text)); }
GcString* CVm::NewString(const char* ascii) { return NewString(Widen(ascii)); }
GcArray* CVm::NewArray() { return heap_.New<GcArray>(); }
GcMap* CVm::NewMap() { return heap_.New<GcMap>(); }

uint32_t CVm::NameConstant(const std::u16string& name) const {
  auto it = prog_.stringConstant.find(name);
  return it == prog_.stringConstant.end() ? kNoIndex : it->second;
}

// Constants go into konst_ in program order, so a constant's index is also its index in konst_.
// Strings become heap objects here.
void CVm::Load(Program program) {
  prog_ = std::move(program);
  konst_.clear();
  for (const ConstantInfo& c : prog_.constants) {
    switch (c.kind) {
      case CK_INT: konst_.push_back(Value::Int(c.i)); break;
      case CK_DOUBLE: konst_.push_back(Value::Double(c.d)); break;
      case CK_MONEY: konst_.push_back(Value::Money(c.i)); break;
      default: konst_.push_back(Str(c.s)); break;
    }
  }
  // Every global starts as null. A host function the host does not know leaves its global null.
  globals_.assign(prog_.globals.size(), Value());
  for (size_t g = 0; g < prog_.globals.size(); ++g) {
    const GlobalInfo& gi = prog_.globals[g];
    const std::u16string& name = prog_.constants[gi.name].s;
    if (gi.flags == GF_HOST_OBJECT) {
      globals_[g] = host_->BindObject(*this, name);
    } else if (gi.flags == GF_HOST_FUNCTION) {
      const std::u16string* lib = gi.library == kNoIndex ? nullptr : &prog_.constants[gi.library].s;
      if (GcFunction* fn = host_->BindFunction(*this, name, lib))
        globals_[g] = Value::Object(VK_FUNCTION, fn);
    }
  }
}

int CVm::ErrorText(const std::u16string& text) {
  // Clearing traceCaptured_ lets the next trace capture record this new exception.
  exception_ = Str(text);
  traceCaptured_ = false;
  return ST_THROW;
}

int CVm::Error(const char* format, ...) {
  // Messages longer than the buffer are cut off by vsnprintf.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return ErrorText(Widen(buffer));
}

int CVm::ThrowValue(const Value& v) {
  exception_ = v;
  traceCaptured_ = false;
  return ST_THROW;
}

int CVm::CallValue(const Value& fn, const Value* args, unsigned count, Value* result) {
  GcFiber* f = current_;
  if (!f) return Error("no fiber is running");
  if (f->nativeDepth >= limits_.maxNativeDepth) return Error("stack overflow");
  uint32_t slot = 0;
  // The callee's slot sits just above the registers of the top frame. For example, base 10 with 6
  // registers gives slot 16; with 2 arguments need is 20, and a shorter stack grows to 40.
  if (!f->frames.empty()) slot = f->frames.back().base + f->frames.back().fn->registers;
  size_t need = size_t(slot) + count + 2;
  if (f->stack.size() < need) f->stack.resize(need * 2);
  f->stack[slot] = fn;
  for (unsigned i = 0; i < count; ++i) f->stack[slot + 1 + i] = args[i];
  // A call back from native code is a safe point. A built-in that calls the script in a loop (an
  // operator from min, a comparer from sort) would otherwise reach none while the callee has no
  // loop of its own: the heap would grow past its limit unchecked and no run budget would end it.
  // Native callers root what they hold across the call, as they must for a callee that loops.
  if (heap_.Bytes() > heap_.Threshold()) {
    int st = CheckMemory();
    if (st != ST_OK) return st;
  }
  size_t depth = f->frames.size();
  bool pushed;
  // If the callee is native, SetupCall runs it at once and leaves pushed false, so Execute runs
  // only for a pushed frame, down to the current depth.
  int st = SetupCall(f, slot, count, &pushed);
  if (st == ST_OK && pushed) {
    ++f->nativeDepth;
    st = Execute(f, depth);
    --f->nativeDepth;
    // A callback is nested inside native code, so it cannot suspend its fiber.
    if (st == ST_YIELD) st = Error("cannot wait inside a callback");
  }
  // The result is read back from the callee's slot.
  if (st == ST_OK) *result = f->stack[slot];
  return st;
}

int CVm::CallFunctionIndex(uint32_t function, const Value& self, const Value* args,
                           unsigned count, Value* result) {
  // A new function object with boundThis set makes self the callee's this.
  auto* fo = heap_.New<GcFunction>();
  fo->function = function;
  fo->boundThis = self;
  Value fv = Value::Object(VK_FUNCTION, fo);
  return CallValue(fv, args, count, result);
}

GcFiber* CVm::NewFiber(const Value& fn, const Value* args, unsigned count) {
  auto* f = heap_.New<GcFiber>();
  f->entry = fn;
  f->args.assign(args, args + count);
  // Adding the fiber to fibers_ makes it a root through MarkRoots until it is taken out.
  fibers_.push_back(f);
  return f;
}

void CVm::MarkRoots() {
  for (const Value& v : konst_) heap_.Mark(v);
  for (const Value& v : globals_) heap_.Mark(v);
  for (const Value& v : tempRoots) heap_.Mark(v);
  // The arguments and result of each running built-in are marked through the pointers it
  // registered.
  for (const NativeCall& c : nativeCalls_) {
    for (unsigned i = 0; i < c.count; ++i) heap_.Mark(c.args[i]);
    heap_.Mark(*c.result);
  }
  for (GcFiber* f : fibers_) heap_.MarkObject(f);
  heap_.MarkObject(main_);
  heap_.MarkObject(current_);
  heap_.Mark(exception_);
}

bool CVm::Collect() {
  // The host's clock may be one that only waits advance: a pause is measured on the real one.
  auto start = std::chrono::steady_clock::now();
  MarkRoots();
  size_t live = heap_.FinishCollection();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  heap_.totalPauseMs += ms;
  if (ms > heap_.longestPauseMs) heap_.longestPauseMs = ms;
  // The result is false when the live heap after collection is still over the memory limit.
  return live <= limits_.memoryLimit;
}

int CVm::CheckMemory() {
  if (heap_.Bytes() <= heap_.Threshold()) return ST_OK;
  // An interrupt is checked first, then the collection budget; both set halted_ so that no handler
  // catches the error.
  if (heap_.interrupt.load(std::memory_order_relaxed)) {
    halted_ = true;
    return Error("stopped: the host ended the script");
  }
  if (limits_.maxCollections && heap_.collections >= limits_.maxCollections) {
    halted_ = true;
    return Error("stopped: the script went over its run budget");
  }
  if (Collect()) return ST_OK;
  // Let the script's own data go so that the message can be made and reported.
  return Error("out of memory: the script went over its allocation limit of %u MB",
               unsigned(limits_.memoryLimit >> 20));
}

int CVm::Exit(int code) {
  halted_ = true;
  exiting_ = true;
  exitCode_ = code;
  // The "exit" error unwinds the script; Run then returns exitCode_ instead of reporting it.
  return Error("exit");
}

void CVm::Report(const Value& exc) {
  std::u16string text;
  AppendText(exc, &text);
  uncaught_ = u"Uncaught exception: " + text + u"\n";
  // One "at file(line) in function" line is added for each entry of the captured trace, in trace
  // order.
  for (const TraceLine& t : trace_) {
    uncaught_ += u"    at " + t.file + u"(" + FormatInt(t.line) + u") in " + t.function + u"\n";
  }
}

uint32_t CVm::GlobalIndex(const std::u16string& name) const {
  // A linear scan by name; the first global with that name wins.
  for (size_t g = 0; g < prog_.globals.size(); ++g)
    if (prog_.constants[prog_.globals[g].name].s == name) return uint32_t(g);
  return kNoIndex;
}

Value CVm::FunctionValue(uint32_t function) {
  if (function >= prog_.functions.size()) return Value();
  auto* fo = heap_.New<GcFunction>();
  fo->function = function;
  return Value::Object(VK_FUNCTION, fo);
}

int CVm::CallFromHost(const Value& fn, const Value* args, unsigned count, Value* result) {
  if (halted_) return Error("stopped: the host ended the script");
  GcFiber* f = NewFiber(fn, args, count);
  int st = RunUntilDone(f);
  // Each host call leaves its finished fiber behind in the run list: take it out.
  for (size_t i = 0; i < fibers_.size(); ++i)
    if (fibers_[i] == f) { fibers_.erase(fibers_.begin() + long(i)); break; }
  if (st != ST_OK) {
    // The failed fiber's result holds what was thrown.
    Report(f->result);
    return st;
  }
  *result = f->result;
  return ST_OK;
}

int CVm::Run(const std::vector<std::u16string>& args) {
  // main_ first runs the chunk, function 0. The same fiber is then reset and reused for main.
  main_ = heap_.New<GcFiber>();
  fibers_.push_back(main_);
  auto* chunk = heap_.New<GcFunction>();
  chunk->function = 0;
  main_->entry = Value::Object(VK_FUNCTION, chunk);
  if (RunUntilDone(main_) != ST_OK) {
    if (exiting_) return exitCode_;
    Report(main_->result);
    return 1;
  }
  if (prog_.mainFunction == kNoIndex) return 0;
  auto* mainFn = heap_.New<GcFunction>();
  mainFn->function = prog_.mainFunction;
  main_->entry = Value::Object(VK_FUNCTION, mainFn);
  main_->args.clear();
  // The arguments array is built only when main declares at least one parameter.
  if (prog_.functions[prog_.mainFunction].params > 0) {
    GcArray* arr = NewArray();
    for (const std::u16string& a : args) arr->items.push_back(Str(a));
    main_->args.push_back(Value::Object(VK_ARRAY, arr));
  }
  // Without this reset, RunUntilDone would treat the fiber as already finished.
  main_->started = false;
  main_->state = FS_READY;
  if (RunUntilDone(main_) != ST_OK) {
    if (exiting_) return exitCode_;
    Report(main_->result);
    return 1;
  }
  const Value& r = main_->result;
  if (r.kind == VK_INT) return int(r.i);
  if (r.kind == VK_DOUBLE) {
    // A Double beyond the exit codes gives the nearest one (and NaN 0), not whatever the
    // processor makes of an impossible conversion.
    if (!(r.d == r.d)) return 0;
    // For example, 3e9 gives 2147483647 and -3e9 gives -2147483648.
    return r.d >= 2147483647.0 ? 2147483647 : r.d <= -2147483648.0 ? -2147483647 - 1 : int(r.d);
  }
  // The division truncates toward zero: 25000 units (2.5) gives 2, and -25000 gives -2.
  if (r.kind == VK_MONEY) return int(r.i / kMoneyScale);
  return 0;
}

}  // namespace vantra
