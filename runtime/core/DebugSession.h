#pragma once
// A debugger attached to one machine: breakpoints (patched into the loaded code), stepping,
// pausing and exception stops. The machine's thread calls the trap; a protocol thread sets
// breakpoints, asks for pauses and resumes. While the program is stopped its thread waits
// inside the trap, so the protocol thread may read (and change) the program's state.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "DebugExpr.h"
#include "DebugHook.h"

namespace vantra {

class CVm;
struct FunctionInfo;

enum StepKind { SK_NONE, SK_IN, SK_OVER, SK_OUT };

struct BreakpointRequest {
  uint32_t line = 0;
  std::u16string condition;     // stop only when true
  std::u16string hitCondition;  // "N" or "== N", ">= N", "> N", "% N" over the passes counted
};

struct BreakpointAnswer {
  int id = 0;
  bool verified = false;
  uint32_t line = 0;  // where it went: the first line with code at or after the one asked for
  std::u16string message;
};

class IDebugEvents {
 public:
  virtual ~IDebugEvents() {}
  // On the machine's thread, after the state says stopped and before it waits: reason is
  // "breakpoint", "step", "pause", "entry" or "exception"; text the exception's message.
  virtual void OnStopped(const char* reason, const std::u16string& text, const std::vector<int>& breakpoints) = 0;
};

class CDebugSession : public IVmDebugger {
 public:
  CDebugSession(CVm* vm, IDebugEvents* events);
  ~CDebugSession() override;
  CDebugSession(const CDebugSession&) = delete;
  CDebugSession& operator=(const CDebugSession&) = delete;

  // --- the protocol's thread ---
  // The program's file of this path (case and slashes ignored), or -1.
  int FileIndex(const std::u16string& path) const;
  // Replaces the breakpoints of a file.
  std::vector<BreakpointAnswer> SetBreakpoints(int file, const std::vector<BreakpointRequest>& wanted);
  void SetExceptionStops(bool thrown, bool uncaught);
  void StopOnEntry();
  // The machine's thread runs from now on (breakpoint patches go through it from here).
  void SetRunning(bool running);
  void RequestPause();
  // The program runs no further instruction: its thread waits for good at its next trap (the
  // process ends it).
  void Freeze();
  bool IsStopped();
  // Lets a stopped program go on (continue or one step); false when it is not stopped.
  bool Resume(StepKind kind);
  // While stopped: the fiber that stopped, and the lock that keeps it stopped.
  GcFiber* StoppedFiber() const { return stoppedFiber_; }
  std::mutex& Lock() { return lock_; }

  // --- the machine's thread ---
  int OnTrap(CVm& vm, GcFiber* f, uint32_t* word) override;
  void OnThrow(CVm& vm, GcFiber* f) override;

 private:
  struct Breakpoint {
    int id = 0;
    int file = 0;
    uint32_t line = 0;
    std::vector<uint64_t> sites;  // function index << 32 | pc
    CDebugExpr condition;
    char hitOp = 0;  // 0 none, '=', '>', 'g' (>=), '%'
    uint64_t hitValue = 0;
    uint64_t passes = 0;
  };
  // A patched instruction: its trap word carries the site's index above the opcode byte, so
  // the trap finds its site without a look-up.
  struct Site {
    uint64_t key;  // function index << 32 | pc
    uint32_t original;
    std::vector<Breakpoint*> breakpoints;
  };

  void Stop(GcFiber* f, const char* reason, const std::u16string& text, const std::vector<int>& hits);
  void ApplyLocked();
  void UpdateTrap();
  bool StepDone(GcFiber* f);
  bool Passes(Breakpoint* bp, GcFiber* f);

  CVm* vm_;
  IDebugEvents* events_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopped_ = false;
  bool running_ = false;
  StepKind resumeKind_ = SK_NONE;
  GcFiber* stoppedFiber_ = nullptr;
  std::atomic<bool> pause_{false};
  std::atomic<bool> frozen_{false};
  std::atomic<bool> entry_{false};
  std::atomic<bool> patchesPending_{false};
  std::atomic<bool> breakThrown_{false};
  std::atomic<bool> breakUncaught_{false};
  int nextId_ = 1;
  std::map<int, std::vector<Breakpoint>> pending_;   // by file, waiting for the machine's thread
  std::map<int, std::vector<Breakpoint>> active_;    // by file
  std::vector<Site> sites_;
  // Stepping (the machine's thread only).
  StepKind step_ = SK_NONE;
  GcFiber* stepFiber_ = nullptr;
  size_t stepDepth_ = 0;
  uint32_t stepFile_ = 0, stepLine_ = 0, stepIpc_ = 0;
  const FunctionInfo* stepFn_ = nullptr;
};

// The file and line of the instruction at pc, and whether a line-table row starts there.
bool DebugLineAt(const FunctionInfo& fn, uint32_t pc, uint32_t* file, uint32_t* line, bool* rowStart);

}  // namespace vantra
