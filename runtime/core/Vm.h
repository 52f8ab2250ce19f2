#pragma once
// The virtual machine: one loaded program, its heap, globals and fibers, and the interpreter.
// Portable C++; what it needs from the platform (output, input, files, JSON, the clock, host
// functions) comes through IVmHost.
#include <cstdarg>
#include <string>
#include <vector>

#include "DebugHook.h"
#include "Objects.h"

namespace vantra {

struct TraceLine {
  std::u16string function;
  std::u16string file;
  uint32_t line;
};

class IVmHost {
 public:
  virtual ~IVmHost() {}
  virtual void Write(const std::u16string& text) = 0;
  // One line of input without its line end; false at the end of input.
  virtual bool ReadLine(std::u16string* line) { (void)line; return false; }
  // A host function (GLOB flag 2) or null when the engine has none of this name.
  virtual GcFunction* BindFunction(CVm& vm, const std::u16string& name,
                                   const std::u16string* library) {
    (void)vm; (void)name; (void)library; return nullptr;
  }
  // A host object (GLOB flag 1); null when the engine has none.
  virtual Value BindObject(CVm& vm, const std::u16string& name) { (void)vm; (void)name; return Value(); }
  // Parses JSON text into the language's values (Maps, Arrays, ...); on failure throws
  // "JSONParse: <reason>". Engines without a JSON library refuse.
  virtual int JsonParse(CVm& vm, const std::u16string& text, Value* result);
  // The whole content of a file as UTF-16 text, and writing one (reader/writer built-ins).
  virtual bool ReadFileText(const std::u16string& path, std::u16string* text) {
    (void)path; (void)text; return false;
  }
  virtual bool WriteFileText(const std::u16string& path, const std::u16string& text, bool append) {
    (void)path; (void)text; (void)append; return false;
  }
  // The monotonic clock in milliseconds, and waiting on it. A host that runs scripts
  // unattended gives a clock that a wait advances at once.
  virtual double NowMs();
  virtual void SleepMs(double ms);
  // fetch(url[, options]): an HTTP request; *result a Map with "status", "headers", "body".
  virtual int Fetch(CVm& vm, const std::u16string& url, const Value& options, Value* result);
  // eventsource(url[, options]): a Handle whose read() gives the next event.
  virtual int EventSource(CVm& vm, const std::u16string& url, const Value& options, Value* result);
  // Local time as year, month (1-12), day, hour, minute, second, millisecond.
  virtual void LocalTime(int parts[7], bool utc);
  // Standard error (eprint, eprintln); a host without one shows it with the output.
  virtual void WriteError(const std::u16string& text) { Write(text); }
  // An environment variable of the process; false when it is not set.
  virtual bool Environment(const std::u16string& name, std::u16string* value) {
    (void)name; (void)value; return false;
  }
  // Deletes a file; false when it could not (or the host keeps files out of reach).
  virtual bool RemoveFile(const std::u16string& path) { (void)path; return false; }
  // The names of the files and folders in a folder; false when it cannot be read.
  virtual bool ListFolder(const std::u16string& path, std::vector<std::u16string>* names) {
    (void)path; (void)names; return false;
  }
};

struct VmLimits {
  size_t maxFrames = 10000;        // script call depth
  int maxNativeDepth = 150;        // script called back from native code (sort comparers, ...)
  size_t memoryLimit = size_t(1) << 30;  // live heap bytes
  bool gcStress = false;           // collect at every safe point
  // Stops the script, past its handlers, after this many collections (0: never). With gcStress
  // every safe point collects, so this bounds any run: unattended runs (the fuzzers) use it.
  size_t maxCollections = 0;
};

class CVm {
 public:
  explicit CVm(IVmHost* host, VmLimits limits = VmLimits());
  ~CVm();
  CVm(const CVm&) = delete;
  CVm& operator=(const CVm&) = delete;

  // Takes the loaded program, makes constants and globals and binds host names.
  void Load(Program program);
  // Runs the chunk, then main with the arguments; returns the exit code (1 after an uncaught
  // exception, whose message and trace UncaughtReport() then gives).
  int Run(const std::vector<std::u16string>& args);
  const std::u16string& UncaughtReport() const { return uncaught_; }

  // --- for hosts that call into the script after it has run (an embedding engine) ---
  // Runs fn(args) on a fiber of its own to its end. ST_OK with *result, or ST_THROW with
  // UncaughtReport(), Exception() and ExceptionTrace() telling what was thrown.
  int CallFromHost(const Value& fn, const Value* args, unsigned count, Value* result);
  // The program's global variables by name (kNoIndex when none has it).
  uint32_t GlobalIndex(const std::u16string& name) const;
  Value Global(uint32_t index) const { return index < globals_.size() ? globals_[index] : Value(); }
  void SetGlobal(uint32_t index, const Value& v) { if (index < globals_.size()) globals_[index] = v; }
  // A Function value for the program's function, or null when there is none of that index.
  Value FunctionValue(uint32_t function);
  // Asks the running script to stop (callable from any thread): the next safe point throws
  // "stopped: ..." past every handler.
  void Interrupt() { heap_.interrupt.store(true, std::memory_order_relaxed); }

  // --- used by the interpreter, the built-ins and handles ---
  GcString* NewString(std::u16string text);
  GcString* NewString(const char* ascii);
  Value Str(std::u16string text) { return Value::Object(VK_STRING, NewString(std::move(text))); }
  GcArray* NewArray();
  GcMap* NewMap();
  // Throws a String message; returns ST_THROW for "return vm.Error(...)".
  int Error(const char* format, ...);
  int ErrorText(const std::u16string& text);
  int ThrowValue(const Value& v);
  // Calls a Function value from native code and waits for its result.
  int CallValue(const Value& fn, const Value* args, unsigned count, Value* result);
  // Calls a method of an object by name with this = object (a class's operator or member).
  int CallFunctionIndex(uint32_t function, const Value& self, const Value* args, unsigned count,
                        Value* result);
  // The string form of a value (toString() of objects is called).
  int ToText(const Value& v, std::u16string* out);
  void AppendText(const Value& v, std::u16string* out);  // no script calls: [CName] for objects
  // JSON form, no script calls; throws for a value that contains itself or text too large.
  int AppendJson(const Value& v, std::u16string* out);
  int Equals(const Value& a, const Value& b, bool* eq);
  int Less(const Value& a, const Value& b, bool orEqual, bool* result);
  int Arith(unsigned op, const Value& a, const Value& b, Value* out);
  // -x and ~x of an object: its class's operator "u-" or "~"; other kinds throw.
  int UnaryOperator(const Value& v, const char16_t* name, Value* out);
  int Convert(const Value& v, unsigned type, Value* out);
  // The value a host object stands for (its default member); other values as they are.
  int ForeignValue(const Value& v, Value* out);
  // Both operands' values, each kept rooted while the other's default member is read.
  int ForeignValues(const Value& a0, const Value& b0, Value* a, Value* b);
  int GetMember(const Value& obj, uint32_t nameConst, const std::u16string& name, Value* out);
  int SetMember(const Value& obj, uint32_t nameConst, const std::u16string& name, const Value& v);
  int GetIndex(const Value& obj, const Value& key, Value* out);
  int SetIndex(const Value& obj, const Value& key, const Value& v);
  uint32_t NameConstant(const std::u16string& name) const;  // or kNoIndex
  int CallBuiltin(unsigned id, Value* args, unsigned count, Value* result);

  // Fibers.
  GcFiber* Current() const { return current_; }
  bool CanYield() const { return current_ && current_->nativeDepth == 1; }
  GcFiber* NewFiber(const Value& fn, const Value* args, unsigned count);
  double NowMs() const;
  // Puts the current fiber to sleep until the condition holds; returns ST_YIELD.
  int Wait(WaitKind kind, const Value& on, double deadline);

  IVmHost* Host() const { return host_; }
  const Program& Prog() const { return prog_; }
  CHeap& Heap() { return heap_; }
  const VmLimits& Limits() const { return limits_; }
  std::vector<Value> tempRoots;  // values native code holds across calls into the script
  uint64_t randomState = 0x853c49e6748fea9bull;
  double startMs = 0;  // timer() counts from here
  const Value& Exception() const { return exception_; }
  const std::vector<TraceLine>& ExceptionTrace() const { return trace_; }
  // Ends the program with this exit code: throws past every handler (exit built-in).
  int Exit(int code);
  // Collects now (also the gc() built-in); false when the live heap is over the limit.
  bool Collect();
  int CheckMemory();

  // Debugging: the session the interpreter's traps call (null: none). Breakpoints patch the
  // loaded code in place, and the inspector reads globals and fibers while the program stops.
  void SetDebugger(IVmDebugger* debugger) { debugger_ = debugger; }
  Program& MutableProg() { return prog_; }
  std::vector<Value>& Globals() { return globals_; }
  const std::vector<GcFiber*>& LiveFibers() const { return fibers_; }

 private:
  friend class CInterpreter;
  int Execute(GcFiber* f, size_t stopDepth);
  // Prepares a call of stack[slot] with count arguments after it: pushes a frame (returns
  // ST_OK with *pushed) or runs a native function at once.
  int SetupCall(GcFiber* f, uint32_t slot, unsigned count, bool* pushed);
  int PushFrame(GcFiber* f, const FunctionInfo* fn, GcFunction* closure, uint32_t base,
                uint32_t result, unsigned count);
  void CaptureTrace(GcFiber* f);
  int Resume(GcFiber* f);
  bool Ready(GcFiber* f);
  int RunUntilDone(GcFiber* f);
  void StartFiber(GcFiber* f);
  void MarkRoots();
  void Report(const Value& exc);
  int CallMemberOf(GcFiber* f, uint32_t slot, unsigned count, uint32_t nameConst, bool* pushed);

  // The arguments and result of each built-in running now: a built-in that calls back into the
  // script keeps them in the interpreter's locals, which the collector does not see.
  struct NativeCall {
    const Value* args;
    unsigned count;
    const Value* result;
  };
  std::vector<NativeCall> nativeCalls_;

  IVmHost* host_;
  VmLimits limits_;
  Program prog_;
  CHeap heap_;
  std::vector<Value> konst_;
  std::vector<Value> globals_;
  std::vector<GcFiber*> fibers_;  // live fibers, creation order
  GcFiber* current_ = nullptr;
  GcFiber* main_ = nullptr;
  size_t roundRobin_ = 0;
  Value exception_;
  std::vector<TraceLine> trace_;
  bool traceCaptured_ = false;
  bool halted_ = false;  // over the run budget: no handler catches, every fiber fails
  bool exiting_ = false;  // halted by exit(): Run gives exitCode_ and reports nothing
  int exitCode_ = 0;
  std::u16string uncaught_;
  IVmDebugger* debugger_ = nullptr;
};

// Number formatting shared by the string form and the built-ins.
std::u16string FormatDouble(double d);
std::u16string FormatMoney(int64_t units);
std::u16string FormatInt(int64_t v);
std::u16string Widen(const char* ascii);
std::string Narrow(const std::u16string& text);  // UTF-8
std::u16string FromUtf8(const std::string& bytes);  // invalid sequences become U+FFFD
// Parses a whole number text (blanks around allowed); false when it is no number.
bool ParseInteger(const std::u16string& text, int64_t* out);
bool ParseDouble(const std::u16string& text, double* out);
bool ParseMoney(const std::u16string& text, int64_t* out);

}  // namespace vantra
