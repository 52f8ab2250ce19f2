// Fibers: cooperative, on one thread, run round robin in creation order. A fiber gives way only
// from a built-in (yield, sleep, wait, ...) called by the outermost interpreter loop of that
// fiber, so its whole state is its stack and frames.
#include <algorithm>
#include <chrono>
#include <thread>

#include "Vm.h"

namespace vantra {

double IVmHost::NowMs() {
  using namespace std::chrono;
  return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

void IVmHost::SleepMs(double ms) {
  // The scheduler looks again after each wait, so a far deadline costs a wake-up a second
  // instead of a duration that does not fit the clock's integer.
  if (ms > 1000) ms = 1000;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000)));
}

double CVm::NowMs() const { return host_->NowMs(); }

int CVm::Wait(WaitKind kind, const Value& on, double deadline) {
  GcFiber* f = current_;
  f->waitKind = kind;
  f->waitOn = on;
  f->deadline = deadline;
  f->state = kind == WK_NONE ? FS_READY : FS_WAITING;
  return ST_YIELD;
}

static bool Finished(const GcFiber* f) { return f->state == FS_DONE || f->state == FS_FAILED; }

// Whether one waited-for thing is ready; sets *value (and *failed when it rethrows).
static bool ItemReady(const Value& on, Value* value, bool* failed) {
  *failed = false;
  if (on.kind == VK_FIBER) {
    auto* t = static_cast<GcFiber*>(on.o);
    if (!Finished(t)) return false;
    *value = t->result;
    *failed = t->state == FS_FAILED;
    return true;
  }
  if (on.kind == VK_HANDLE) {
    auto* h = static_cast<GcHandle*>(on.o);
    if (!h->Signalled()) return false;
    *value = h->WaitResult(failed);
    return true;
  }
  *value = on;
  return true;
}

bool CVm::Ready(GcFiber* f) {
  if (f->state == FS_READY) return true;
  if (f->state != FS_WAITING) return false;
  bool timedOut = f->deadline >= 0 && NowMs() >= f->deadline;
  Value value;
  bool failed = false, ready = false;
  switch (f->waitKind) {
    case WK_SLEEP: ready = timedOut; value = Value(); break;
    case WK_FIBER: case WK_HANDLE:
      ready = ItemReady(f->waitOn, &value, &failed);
      if (ready && f->waitOn.kind == VK_HANDLE) static_cast<GcHandle*>(f->waitOn.o)->Acquire();
      break;
    case WK_ALL: {
      auto* arr = static_cast<GcArray*>(f->waitOn.o);
      ready = true;
      for (const Value& item : arr->items) {
        Value v;
        bool fail;
        if (!ItemReady(item, &v, &fail)) { ready = false; break; }
      }
      if (ready) {
        GcArray* results = NewArray();
        for (const Value& item : arr->items) {
          Value v;
          bool fail;
          ItemReady(item, &v, &fail);
          if (item.kind == VK_HANDLE) static_cast<GcHandle*>(item.o)->Acquire();
          if (fail && !failed) { failed = true; value = v; }
          results->items.push_back(v);
        }
        if (!failed) value = Value::Object(VK_ARRAY, results);
      }
      break;
    }
    default: ready = true; break;
  }
  if (!ready && timedOut) {
    ready = true;
    failed = f->timeoutThrows;
    value = failed ? Str(u"await: timed out") : Value::Bool(false);
  }
  if (!ready) return false;
  f->state = FS_READY;
  f->waitKind = WK_NONE;
  f->waitOn = Value();
  f->resumeThrow = failed;
  f->timeoutThrows = false;
  f->resumeValue = value;
  if (!failed && f->resumeSlot < f->stack.size()) f->stack[f->resumeSlot] = value;
  return true;
}

int CVm::Resume(GcFiber* f) {
  GcFiber* previous = current_;
  current_ = f;
  int st = ST_OK;
  if (!f->started) {
    f->started = true;
    f->frames.clear();
    unsigned n = unsigned(f->args.size());
    if (f->stack.size() < n + 256) f->stack.resize(n + 256);
    f->stack[0] = f->entry;
    for (unsigned i = 0; i < n; ++i) f->stack[1 + i] = f->args[i];
    bool pushed = false;
    st = SetupCall(f, 0, n, &pushed);
    if (st == ST_OK && pushed) {
      f->nativeDepth = 1;
      st = Execute(f, 0);
      f->nativeDepth = 0;
    }
  } else {
    f->nativeDepth = 1;
    st = Execute(f, 0);
    f->nativeDepth = 0;
  }
  if (st == ST_OK) {
    f->state = FS_DONE;
    f->result = f->stack[0];
  } else if (st == ST_THROW) {
    f->state = FS_FAILED;
    f->result = exception_;
  }
  current_ = previous;
  return st;
}

int CVm::RunUntilDone(GcFiber* target) {
  for (;;) {
    if (Finished(target)) {
      if (target->state == FS_DONE) return ST_OK;
      exception_ = target->result;
      return ST_THROW;
    }
    if (!halted_ && heap_.interrupt.load(std::memory_order_relaxed)) {
      // Asked to stop while every fiber waits: no safe point would come to see it.
      halted_ = true;
      ErrorText(u"stopped: the host ended the script");
      trace_.clear();
    }
    if (halted_) {
      target->state = FS_FAILED;
      target->result = exception_;
      continue;
    }
    GcFiber* pick = nullptr;
    size_t n = fibers_.size();
    for (size_t i = 0; i < n; ++i) {
      size_t idx = (roundRobin_ + i) % n;
      if (Ready(fibers_[idx])) {
        pick = fibers_[idx];
        roundRobin_ = idx + 1;
        break;
      }
    }
    if (!pick) {
      double earliest = -1;
      for (GcFiber* f : fibers_)
        if (f->state == FS_WAITING && f->deadline >= 0 && (earliest < 0 || f->deadline < earliest))
          earliest = f->deadline;
      if (earliest < 0) {
        // Nothing can ever wake the fiber the program waits for.
        target->state = FS_FAILED;
        target->result = Str(u"deadlock: every fiber is waiting");
        trace_.clear();
        continue;
      }
      double ms = earliest - NowMs();
      if (ms > 0) host_->SleepMs(ms);
      continue;
    }
    Resume(pick);
    if (pick->state == FS_FAILED && pick == target) {
      // keep the trace of this throw for the report
    }
    // Finished fibers leave the run list; values that name them keep them alive. The turn
    // index moves back by the fibers removed before it, so the fiber that followed the removed
    // one still gets the next turn and the order stays the order of creation.
    size_t w = 0, next = roundRobin_;
    for (size_t r = 0; r < fibers_.size(); ++r) {
      if (!Finished(fibers_[r]) || fibers_[r] == target) fibers_[w++] = fibers_[r];
      else if (r < roundRobin_) --next;
    }
    fibers_.resize(w);
    roundRobin_ = next;
  }
}

}  // namespace vantra
