#pragma once
// The heap objects other than strings and arrays: objects of the program's classes, function
// values, fibers and the engine's handles.
#include <string>
#include <vector>

#include "Heap.h"
#include "MapTable.h"
#include "Program.h"

namespace vantra {

class CVm;

// What an operation of the machine ended with.
enum Status : int { ST_OK = 0, ST_THROW = 1, ST_YIELD = 2 };

struct GcInstance final : GcObject {
  const ClassInfo* cls;
  bool deleted = false;
  std::vector<Value> fields;
  explicit GcInstance(const ClassInfo* c) : GcObject(GT_OBJECT), cls(c), fields(c->fields.size()) {}
  void Trace(CHeap& heap) override {
    for (const Value& v : fields) heap.Mark(v);
  }
  size_t Bytes() const override { return sizeof(*this) + fields.capacity() * sizeof(Value); }
};

// A native function: the engine's host functions and functions made by built-ins.
typedef int (*NativeFunction)(CVm& vm, void* data, Value* args, unsigned count, Value* result);

struct GcFunction final : GcObject {
  uint32_t function = 0xFFFFFFFFu;  // program function, or none for a native one
  Value boundThis;                   // a method bound to its object
  std::vector<Value> upvalues;
  NativeFunction native = nullptr;
  void* nativeData = nullptr;
  std::u16string nativeName;
  GcFunction() : GcObject(GT_FUNCTION) {}
  void Trace(CHeap& heap) override {
    heap.Mark(boundThis);
    for (const Value& v : upvalues) heap.Mark(v);
  }
  size_t Bytes() const override { return sizeof(*this) + upvalues.capacity() * sizeof(Value); }
};

struct Frame {
  const FunctionInfo* fn;
  GcFunction* closure;  // the running closure (upvalues), or null
  uint32_t pc;          // next instruction to run
  uint32_t ipc;         // the instruction running (call site for callers): lines and handlers
  uint32_t base;        // stack index of R[0]
  uint32_t result;      // stack index the result goes to
};

enum FiberState : uint8_t { FS_READY, FS_WAITING, FS_DONE, FS_FAILED };
enum WaitKind : uint8_t { WK_NONE, WK_SLEEP, WK_FIBER, WK_HANDLE, WK_ALL };

struct GcFiber final : GcObject {
  std::vector<Value> stack;
  std::vector<Frame> frames;
  FiberState state = FS_READY;
  bool started = false;
  int nativeDepth = 0;        // interpreter loops running on this fiber
  Value entry;                // what it calls when it starts
  std::vector<Value> args;
  Value result;               // its return value, or what it threw
  // Waiting: the condition, where the answer goes when it holds, and a deadline.
  WaitKind waitKind = WK_NONE;
  Value waitOn;               // a fiber, a handle, or an array of them (WK_ALL)
  double deadline = -1;       // milliseconds on the machine's clock; < 0: none
  uint32_t resumeSlot = 0;
  bool resumeThrow = false;
  bool timeoutThrows = false;  // await: a time-out throws instead of giving false
  Value resumeValue;
  GcFiber() : GcObject(GT_FIBER) {}
  void Trace(CHeap& heap) override;
  size_t Bytes() const override {
    return sizeof(*this) + stack.capacity() * sizeof(Value) + frames.capacity() * sizeof(Frame);
  }
};

// An object of the engine. Members are looked up by name; unknown names throw.
struct GcHandle : GcObject {
  bool isIterator = false;
  bool isForeign = false;  // a GcForeign
  GcHandle() : GcObject(GT_HANDLE) {}
  virtual int GetMember(CVm& vm, const std::u16string& name, Value* out);
  virtual int SetMember(CVm& vm, const std::u16string& name, const Value& v);
  virtual int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count,
                         Value* out);
  // The string form; false for "[handle]".
  virtual bool Text(std::u16string* out) const { (void)out; return false; }
  // Whether a fiber waiting on this handle may go on (events, mutexes, async results).
  virtual bool Signalled() const { return true; }
  // Called when a waiting fiber goes on (a mutex becomes owned, an auto-reset event resets).
  virtual void Acquire() {}
  // The value wait() returns for this handle.
  virtual Value WaitResult(bool* failed) const { *failed = false; return Value::Bool(true); }
  size_t Bytes() const override { return sizeof(*this); }
};

// ITER/NEXT: a live cursor over an array, a map's keys or a string's characters.
struct GcIterator final : GcHandle {
  Value source;
  size_t position = 0;
  GcIterator() { isIterator = true; }
  void Trace(CHeap& heap) override { heap.Mark(source); }
  size_t Bytes() const override { return sizeof(*this); }
};

// An object that lives outside the machine (a host's object reached through the engine's
// bridge, such as a web server's Request). Besides named members it has a default member:
// `obj(args)` and `obj[key]` read it with arguments, `obj[key] = v` assigns it, and where the
// object stands for a value (text, arithmetic, comparison) its default member without
// arguments is taken.
struct GcForeign : GcHandle {
  GcForeign() { isForeign = true; }
  virtual int CallSelf(CVm& vm, Value* args, unsigned count, Value* out) = 0;
  virtual int SetSelf(CVm& vm, Value* args, unsigned count, const Value& v) = 0;
};

inline GcForeign* AsForeign(const Value& v) {
  return v.kind == VK_HANDLE && static_cast<GcHandle*>(v.o)->isForeign ? static_cast<GcForeign*>(v.o) : nullptr;
}

}  // namespace vantra
