// Built-ins that reach outside the script: output and input, time, files, and the fiber
// built-ins that give way (yield, sleep, wait, waitall, await).
#include <cstdio>

#include "Builtins.h"

namespace vantra {
namespace {

// Every argument is converted with ToText into one buffer and handed to the host in a single
// write, or to the error stream when toError is set; if one argument fails to convert, nothing is
// written.
int Print(CArgs& a, bool line, bool toError = false) {
  std::u16string text;
  for (unsigned i = 0; i < a.n; ++i)
    if (int st = a.vm.ToText(a.a[i], &text)) return st;
  if (line) text += u"\n";
  if (toError) a.vm.Host()->WriteError(text);
  else a.vm.Host()->Write(text);
  return a.Return(Value());
}

// The prompt is written with no line break added. When the host's ReadLine fails the result is
// null, which a script can tell apart from an empty line.
int Input(CArgs& a) {
  if (a.n > 0) {
    std::u16string prompt;
    if (int st = a.vm.ToText(a.a[0], &prompt)) return st;
    a.vm.Host()->Write(prompt);
  }
  std::u16string line;
  if (!a.vm.Host()->ReadLine(&line)) return a.Return(Value());
  return a.ReturnText(line);
}

// The host fills p; the first six fields are formatted in order as a zero-padded year, month, day,
// hour, minute and second.
int Now(CArgs& a, bool utc) {
  int p[7];
  a.vm.Host()->LocalTime(p, utc);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p[0], p[1], p[2], p[3], p[4], p[5]);
  return a.ReturnText(Widen(buf));
}


// Every waiting built-in ends here. It fails where the engine cannot yield, as inside a callback.
// Otherwise it returns vm.Wait's status for the wait kind, the value waited on and an absolute
// NowMs deadline, where -1 means none.
int GiveWay(CArgs& a, WaitKind kind, const Value& on, double deadline) {
  if (!a.vm.CanYield()) return a.Fail("cannot wait inside a callback");
  return a.vm.Wait(kind, on, deadline);
}

// The longest wait a script may ask for, in milliseconds (about 31,000 years): the scheduler
// counts sleeps in microseconds of 64 bits, and a duration with no number of them never ends.
constexpr double kLongestWaitMs = 1e15;

int Duration(CArgs& a, unsigned i, double* ms) {
  if (int st = a.Number(i, ms)) return st;
  // The negated test also rejects NaN, for which every comparison is false; negative durations
  // pass and are left to the callers.
  if (!(*ms <= kLongestWaitMs)) return a.Fail("duration out of range");
  return ST_OK;
}

// Absent or negative gives -1, no deadline; otherwise the relative value becomes an absolute time,
// so 250 at NowMs 5000 gives 5250.
int Deadline(CArgs& a, unsigned i, double* deadline) {
  *deadline = -1;
  if (!a.Has(i)) return ST_OK;
  double ms;
  if (int st = Duration(a, i, &ms)) return st;
  if (ms >= 0) *deadline = a.vm.NowMs() + ms;
  return ST_OK;
}

int Sleep(CArgs& a) {
  double ms;
  if (int st = Duration(a, 0, &ms)) return st;
  // A negative duration counts as zero, so the deadline is never in the past.
  return GiveWay(a, WK_SLEEP, Value(), a.vm.NowMs() + (ms > 0 ? ms : 0));
}

bool Waitable(const Value& v) { return v.kind == VK_FIBER || v.kind == VK_HANDLE; }

int WaitOne(CArgs& a) {
  const Value& on = a.a[0];
  double deadline;
  if (int st = Deadline(a, 1, &deadline)) return st;
  // The timeout is read first, so a bad one fails even here; a number makes wait(n) a sleep of n.
  if (on.IsNumber()) return Sleep(a);
  if (!Waitable(on)) return a.vm.Error("%s: cannot wait for %s", a.Name(), KindName(on.kind));
  if (on.o == a.vm.Current()) return a.Fail("a fiber cannot wait for itself");
  return GiveWay(a, on.kind == VK_FIBER ? WK_FIBER : WK_HANDLE, on, deadline);
}

// Every element is checked before anything waits, so one value that is neither a fiber nor a
// handle fails the whole call.
int WaitAll(CArgs& a) {
  if (a.a[0].kind != VK_ARRAY) return a.Fail("the first argument must be an array");
  for (const Value& v : static_cast<GcArray*>(a.a[0].o)->items)
    if (!Waitable(v)) return a.vm.Error("%s: cannot wait for %s", a.Name(), KindName(v.kind));
  double deadline;
  if (int st = Deadline(a, 1, &deadline)) return st;
  return GiveWay(a, WK_ALL, a.a[0], deadline);
}

// event([manual]): an automatic event lets one waiter through and resets itself; a manual one
// stays set until reset, so every waiter goes on.
struct GcEvent final : GcHandle {
  bool set = false, manual = false;
  bool Signalled() const override { return set; }
  // An automatic event clears set when a waiter takes it, so the next waiter stays blocked until
  // set() runs again.
  void Acquire() override {
    if (!manual) set = false;
  }
  int GetMember(CVm& vm, const std::u16string& name, Value* out) override {
    if (name == u"isSet") { *out = Value::Bool(set); return ST_OK; }
    return GcHandle::GetMember(vm, name, out);
  }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    if (name == u"set") { set = true; *out = Value(); return ST_OK; }
    if (name == u"reset") { set = false; *out = Value(); return ST_OK; }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

// mutex(): wait(m) takes it (fibers queue in round-robin order); m.unlock() frees it.
struct GcMutex final : GcHandle {
  bool locked = false;
  // The mutex is signalled while free; Acquire locks it for the waiter let through, so wait(m)
  // acts as lock.
  bool Signalled() const override { return !locked; }
  void Acquire() override { locked = true; }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    if (name == u"unlock") {
      if (!locked) return vm.Error("unlock: the mutex is not held");
      locked = false;
      *out = Value();
      return ST_OK;
    }
    // trylock never waits: it reports whether the mutex was free and leaves it locked either way.
    if (name == u"trylock") { bool got = !locked; locked = true; *out = Value::Bool(got); return ST_OK; }
    // A held mutex makes lock wait on this handle with no deadline; a free one is taken at once
    // and lock returns true.
    if (name == u"lock") {
      if (!locked) { locked = true; *out = Value::Bool(true); return ST_OK; }
      if (!vm.CanYield()) return vm.Error("lock: cannot wait inside a callback");
      return vm.Wait(WK_HANDLE, Value::Object(VK_HANDLE, this), -1);
    }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

// newasync(): a result that some fiber completes later; async(f) makes one that its fiber
// settles. await() waits for it.
struct GcAsync final : GcHandle {
  // A result settles in one of two ways. On a newasync result, complete() or fail() set done and
  // failed. For async(f), fiber holds the fiber it started, and the result settles when that fiber
  // reaches FS_DONE or FS_FAILED.
  bool done = false, failed = false;
  Value value;
  GcFiber* fiber = nullptr;
  void Trace(CHeap& heap) override {
    heap.Mark(value);
    heap.MarkObject(fiber);
  }
  bool Settled() const {
    return done || (fiber && (fiber->state == FS_DONE || fiber->state == FS_FAILED));
  }
  bool Signalled() const override { return Settled(); }
  Value WaitResult(bool* fail) const override {
    if (!done && fiber) {
      *fail = fiber->state == FS_FAILED;
      return fiber->result;
    }
    *fail = failed;
    return value;
  }
  int GetMember(CVm& vm, const std::u16string& name, Value* out) override {
    if (name == u"done") { *out = Value::Bool(Settled()); return ST_OK; }
    return GcHandle::GetMember(vm, name, out);
  }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    if (name == u"complete" || name == u"fail") {
      // Refused once settled or when tied to a fiber, so a fiber's outcome cannot be overridden;
      // with no argument the value is null.
      if (Settled() || fiber) return vm.Error("%s: the result is already complete", name == u"fail" ? "fail" : "complete");
      done = true;
      failed = name == u"fail";
      value = count ? args[0] : Value();
      *out = Value();
      return ST_OK;
    }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

int Await(CArgs& a) {
  if (a.a[0].kind != VK_HANDLE || !dynamic_cast<GcAsync*>(static_cast<GcHandle*>(a.a[0].o)))
    return a.Fail("the argument must be an async result");
  int st = WaitOne(a);
  // Only on an actual yield is the current fiber marked timeoutThrows, which plain wait does not
  // set.
  if (st == ST_YIELD) a.vm.Current()->timeoutThrows = true;
  return st;
}

int Async(CArgs& a) {
  if (a.a[0].kind != VK_FUNCTION) return a.Fail("the first argument must be a function");
  auto* result = a.vm.Heap().New<GcAsync>();
  result->fiber = a.vm.NewFiber(a.a[0], a.a + 1, a.n - 1);
  return a.Return(Value::Object(VK_HANDLE, result));
}

// writer(path[, append]): text written as UTF-8 when it is closed.
struct GcWriter final : GcHandle {
  // Text builds up in memory and reaches the file in one host call on close; Bytes counts two
  // bytes per UTF-16 unit of capacity.
  std::u16string path, text;
  bool append = false, closed = false;
  size_t Bytes() const override { return sizeof(*this) + text.capacity() * 2; }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    *out = Value();
    if (name == u"write" || name == u"writeline") {
      if (closed) return vm.Error("%s: the writer is closed", name == u"write" ? "write" : "writeline");
      for (unsigned i = 0; i < count; ++i)
        if (int st = vm.ToText(args[i], &text)) return st;
      if (name == u"writeline") text += u"\r\n";
      return ST_OK;
    }
    if (name == u"close") {
      if (closed) return ST_OK;
      // closed is set before the host write, so after a failed write the writer still refuses
      // writes and a second close does nothing.
      closed = true;
      if (!vm.Host()->WriteFileText(path, text, append))
        return vm.ErrorText(u"close: cannot write " + path);
      return ST_OK;
    }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

int Writer(CArgs& a) {
  auto* w = a.vm.Heap().New<GcWriter>();
  *a.result = Value::Object(VK_HANDLE, w);
  if (int st = a.Text(0, &w->path)) return st;
  w->append = a.n > 1 && Truthy(a.a[1]);
  // Without append the file is emptied at once, so an unwritable path fails when the writer is
  // made, not at close.
  if (!w->append && !a.vm.Host()->WriteFileText(w->path, u"", false))
    return a.vm.ErrorText(u"writer: cannot write " + w->path);
  return ST_OK;
}

// reader(path) and linereader(path): the file's text, read at once when opened.
struct GcReader final : GcHandle {
  std::u16string text;
  size_t pos = 0;
  bool lines = false;
  size_t Bytes() const override { return sizeof(*this) + text.capacity() * 2; }
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    // read returns all text from pos on and moves pos to the end, so a second read gives the empty
    // string.
    if (!lines && name == u"read") { *out = vm.Str(text.substr(pos)); pos = text.size(); return ST_OK; }
    // A line ends at \r, \n or \r\n, with the pair skipped as one break. "a\r\nb" gives "a", then
    // "b", then null, which, unlike an empty line, marks the end.
    if (lines && name == u"readline") {
      if (pos >= text.size()) { *out = Value(); return ST_OK; }
      size_t e = text.find_first_of(u"\r\n", pos);
      if (e == std::u16string::npos) e = text.size();
      *out = vm.Str(text.substr(pos, e - pos));
      pos = e;
      if (pos < text.size()) {
        if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') pos += 2;
        else ++pos;
      }
      return ST_OK;
    }
    if (name == u"close") { pos = text.size(); *out = Value(); return ST_OK; }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

int Reader(CArgs& a, bool lines) {
  std::u16string path;
  if (int st = a.Text(0, &path)) return st;
  auto* r = a.vm.Heap().New<GcReader>();
  r->lines = lines;
  *a.result = Value::Object(VK_HANDLE, r);
  if (!a.vm.Host()->ReadFileText(path, &r->text))
    return a.vm.ErrorText(Widen(a.Name()) + u": cannot read " + path);
  // Reports the text at two bytes per UTF-16 unit to the heap's accounting.
  a.vm.Heap().Account(r->text.size() * 2);
  return ST_OK;
}

}  // namespace

void RegisterSystemBuiltins(BuiltinFunction* t) {
  t[BI_now] = [](CArgs& a) { return Now(a, false); };
  t[BI_nowutc] = [](CArgs& a) { return Now(a, true); };
  // timer gives seconds, as a Double, since the engine's startMs.
  t[BI_timer] = [](CArgs& a) { return a.ReturnDouble((a.vm.NowMs() - a.vm.startMs) / 1000.0); };
  t[BI_yield] = [](CArgs& a) { return GiveWay(a, WK_NONE, Value(), -1); };
  t[BI_gc] = [](CArgs& a) {
    a.vm.Collect();
    return a.Return(Value());
  };
  t[BI_mutex] = [](CArgs& a) { return a.Return(Value::Object(VK_HANDLE, a.vm.Heap().New<GcMutex>())); };
  t[BI_eventsource] = [](CArgs& a) {
    std::u16string url;
    if (int st = a.Text(0, &url)) return st;
    Value options = a.n > 1 ? a.a[1] : Value();
    if (!options.IsNull() && options.kind != VK_MAP) return a.Fail("the options must be a map");
    return a.vm.Host()->EventSource(a.vm, url, options, a.result);
  };
  t[BI_event] = [](CArgs& a) {
    auto* e = a.vm.Heap().New<GcEvent>();
    e->manual = a.n > 0 && Truthy(a.a[0]);
    return a.Return(Value::Object(VK_HANDLE, e));
  };
  t[BI_wait] = WaitOne;
  t[BI_waitall] = WaitAll;
  t[BI_sleep] = Sleep;
  t[BI_print] = [](CArgs& a) { return Print(a, false); };
  t[BI_println] = [](CArgs& a) { return Print(a, true); };
  t[BI_eprint] = [](CArgs& a) { return Print(a, false, true); };
  t[BI_eprintln] = [](CArgs& a) { return Print(a, true, true); };
  t[BI_newasync] = [](CArgs& a) { return a.Return(Value::Object(VK_HANDLE, a.vm.Heap().New<GcAsync>())); };
  t[BI_async] = Async;
  t[BI_await] = Await;
  t[BI_writer] = Writer;
  t[BI_reader] = [](CArgs& a) { return Reader(a, false); };
  t[BI_input] = Input;
  t[BI_linereader] = [](CArgs& a) { return Reader(a, true); };
  t[BI_fetch] = [](CArgs& a) {
    std::u16string url;
    if (int st = a.Text(0, &url)) return st;
    Value options = a.n > 1 ? a.a[1] : Value();
    if (!options.IsNull() && options.kind != VK_MAP) return a.Fail("the options must be a map");
    return a.vm.Host()->Fetch(a.vm, url, options, a.result);
  };
}

}  // namespace vantra
