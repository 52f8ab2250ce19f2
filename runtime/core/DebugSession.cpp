/*
 * Carries out breakpoints, stepping, pausing and exception stops for one machine, as the debugger
 * its trap calls. The protocol thread records requests under lock_ and turns on the shared trap
 * table. The machine's thread, in OnTrap, applies pending patches, matches patched sites to
 * breakpoints and decides whether to stop; in Stop it reports the stop and waits for Resume.
 * Breakpoints wait in pending_ until ApplyLocked moves them into active_ and rebuilds sites_,
 * which the trap words index.
 */
#include "DebugSession.h"

#include "Vm.h"

namespace vantra {

namespace {

// Makes paths comparable regardless of case and slash direction: forward slashes become
// backslashes and ASCII capitals become lowercase, so "A/b" and "a\b" match.
std::u16string PathKey(const std::u16string& path) {
  std::u16string key = path;
  for (char16_t& c : key) {
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  }
  return key;
}

// "N" and "== N" stop at the Nth pass, ">= N" and "> N" from then on, "% N" every Nth pass.
bool ParseHitCondition(const std::u16string& text, char* op, uint64_t* value) {
  // Leading spaces are skipped, and a bare number means ==. For ">= 3" op becomes 'g' and value 3,
  // while a negative number or "% 0" is refused.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  *op = '=';
  if (text.compare(i, 2, u"==") == 0) i += 2;
  else if (text.compare(i, 2, u">=") == 0) { *op = 'g'; i += 2; }
  else if (text.compare(i, 1, u">") == 0) { *op = '>'; i += 1; }
  else if (text.compare(i, 1, u"%") == 0) { *op = '%'; i += 1; }
  int64_t n = 0;
  if (!ParseInteger(text.substr(i), &n) || n < 0) return false;
  *value = uint64_t(n);
  return !(*op == '%' && n == 0);
}

}  // namespace

// Binary search for the first row whose pc is past pc, which relies on rows sorted by pc. With
// rows at pc 0, 4 and 9, pc 6 lands on the row at 4 with rowStart false, and pc 9 on the row at 9
// with rowStart true. A pc before every row falls back to the function's own file and line and
// returns false.
bool DebugLineAt(const FunctionInfo& fn, uint32_t pc, uint32_t* file, uint32_t* line, bool* rowStart) {
  size_t lo = 0, hi = fn.lines.size();
  while (lo < hi) {  // the first row past pc
    size_t mid = (lo + hi) / 2;
    if (fn.lines[mid].pc <= pc) lo = mid + 1; else hi = mid;
  }
  if (lo == 0) {
    *file = fn.file;
    *line = fn.line;
    *rowStart = false;
    return false;
  }
  const LineEntry& e = fn.lines[lo - 1];
  *file = e.file;
  *line = e.line;
  *rowStart = e.pc == pc;
  return true;
}

// Installs itself as the machine's debugger, so the trap reaches OnTrap and OnThrow.
CDebugSession::CDebugSession(CVm* vm, IDebugEvents* events) : vm_(vm), events_(events) {
  vm_->SetDebugger(this);
}

// The trap table is process-wide, so it is switched off along with detaching.
CDebugSession::~CDebugSession() {
  vm_->SetDebugger(nullptr);
  SetTrapAll(false);
}

int CDebugSession::FileIndex(const std::u16string& path) const {
  std::u16string key = PathKey(path);
  const std::vector<std::u16string>& files = vm_->Prog().files;
  for (size_t i = 0; i < files.size(); ++i)
    if (PathKey(files[i]) == key) return int(i);
  return -1;
}

std::vector<BreakpointAnswer> CDebugSession::SetBreakpoints(int file, const std::vector<BreakpointRequest>& wanted) {
  std::vector<BreakpointAnswer> answers;
  std::vector<Breakpoint> made;
  const Program& prog = vm_->Prog();
  std::lock_guard<std::mutex> hold(lock_);
  for (const BreakpointRequest& r : wanted) {
    BreakpointAnswer a;
    a.id = nextId_++;
    a.line = r.line;
    Breakpoint bp;
    bp.id = a.id;
    bp.file = file;
    // The first line at or after the one asked for that has code of this file.
    uint32_t best = UINT32_MAX;
    for (const FunctionInfo& fn : prog.functions)
      for (const LineEntry& e : fn.lines)
        if (int(e.file) == file && e.line >= r.line && e.line < best) best = e.line;
    std::u16string error;
    if (best == UINT32_MAX) {
      a.message = u"no code at or after this line";
    } else if (!r.condition.empty() && !bp.condition.Compile(r.condition, &error)) {
      a.message = u"condition: " + error;
    } else if (!r.hitCondition.empty() && !ParseHitCondition(r.hitCondition, &bp.hitOp, &bp.hitValue)) {
      a.message = u"hit count: expected N, == N, >= N, > N or % N";
    } else {
      a.verified = true;
      a.line = best;
      bp.line = best;
      for (size_t f = 0; f < prog.functions.size(); ++f)
        for (const LineEntry& e : prog.functions[f].lines)
          if (int(e.file) == file && e.line == best) bp.sites.push_back(uint64_t(f) << 32 | e.pc);
      made.push_back(std::move(bp));
    }
    answers.push_back(std::move(a));
  }
  // Failed requests are left out, and the new Breakpoint objects start with no passes counted.
  pending_[file] = std::move(made);
  // When the program is not running, or is stopped and waiting in Stop, the code is patched here.
  // Otherwise the trap table sends the machine's thread into OnTrap, which applies the patches
  // itself.
  if (!running_ || stopped_) {
    ApplyLocked();
  } else {
    // The machine's thread patches its own code at its next instruction.
    patchesPending_ = true;
    SetTrapAll(true);
  }
  return answers;
}

// Every old site is restored to its original word before any new one is written, so a word that
// loses its breakpoint runs its own instruction again. Breakpoints at the same pc share one Site,
// whose trap word holds its index above the opcode byte: site index 2 gives 2 << 8 | kTrapOpcode.
void CDebugSession::ApplyLocked() {
  for (auto& p : pending_) active_[p.first] = std::move(p.second);
  pending_.clear();
  patchesPending_ = false;
  Program& prog = vm_->MutableProg();
  for (const Site& s : sites_) prog.functions[size_t(s.key >> 32)].code[uint32_t(s.key)] = s.original;
  sites_.clear();
  std::unordered_map<uint64_t, size_t> index;
  for (auto& file : active_) {
    for (Breakpoint& bp : file.second) {
      for (uint64_t key : bp.sites) {
        uint32_t& word = prog.functions[size_t(key >> 32)].code[uint32_t(key)];
        auto it = index.find(key);
        if (it == index.end()) {
          // Only the first breakpoint at a key records the word, while it is still unpatched, as
          // the original.
          it = index.emplace(key, sites_.size()).first;
          sites_.push_back(Site{key, word, {}});
          word = uint32_t(it->second) << 8 | kTrapOpcode;
        }
        sites_[it->second].breakpoints.push_back(&bp);
      }
    }
  }
}

void CDebugSession::SetExceptionStops(bool thrown, bool uncaught) {
  breakThrown_ = thrown;
  breakUncaught_ = uncaught;
}

// The entry stop is a pause taken at the first instruction that comes through the trap table.
void CDebugSession::StopOnEntry() {
  std::lock_guard<std::mutex> hold(lock_);
  entry_ = true;
  pause_ = true;
  SetTrapAll(true);
}

void CDebugSession::SetRunning(bool running) {
  std::lock_guard<std::mutex> hold(lock_);
  running_ = running;
}

void CDebugSession::RequestPause() {
  std::lock_guard<std::mutex> hold(lock_);
  // A pause request while already stopped is dropped.
  if (stopped_) return;
  pause_ = true;
  SetTrapAll(true);
}

// After this, the next trap waits forever, whatever it was for.
void CDebugSession::Freeze() {
  std::lock_guard<std::mutex> hold(lock_);
  frozen_ = true;
  SetTrapAll(true);
}

bool CDebugSession::IsStopped() {
  std::lock_guard<std::mutex> hold(lock_);
  return stopped_;
}

// Hands the step kind to the thread waiting in Stop and wakes it; Stop sets up the step from that
// kind.
bool CDebugSession::Resume(StepKind kind) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!stopped_) return false;
  resumeKind_ = kind;
  stopped_ = false;
  wake_.notify_all();
  return true;
}

void CDebugSession::UpdateTrap() {
  std::lock_guard<std::mutex> hold(lock_);
  // The trap table stays on while a step, a pause, deferred patches or a freeze still needs every
  // instruction.
  SetTrapAll(step_ != SK_NONE || pause_ || patchesPending_ || frozen_);
}

// Only the fiber that began the step can end it. Out ends once a frame has returned; over also
// ends at a new line's row start in the same frame. In also ends at a row start inside any deeper
// call, or at a new line at any depth.
bool CDebugSession::StepDone(GcFiber* f) {
  if (f != stepFiber_) return false;
  const Frame& fr = f->frames.back();
  size_t depth = f->frames.size();
  uint32_t file, line;
  bool rowStart;
  DebugLineAt(*fr.fn, fr.ipc, &file, &line, &rowStart);
  bool newLine = rowStart && (file != stepFile_ || line != stepLine_ || fr.fn != stepFn_);
  // A jump back to the start of the same line is the next pass of a loop written on one line:
  // a step ends there too, or it would never end.
  bool again = rowStart && depth == stepDepth_ && fr.fn == stepFn_ && fr.ipc <= stepIpc_;
  switch (step_) {
    case SK_OUT: return depth < stepDepth_;
    case SK_OVER: return depth < stepDepth_ || (depth == stepDepth_ && (newLine || again));
    case SK_IN: return depth < stepDepth_ || (depth > stepDepth_ && rowStart) || newLine || again;
    default: return false;
  }
}

// The condition is tested first, and only a true result counts a pass. With hit condition '%' 3,
// passes 3, 6 and 9 stop; with no hit condition every counted pass stops.
bool CDebugSession::Passes(Breakpoint* bp, GcFiber* f) {
  if (!bp->condition.Empty()) {
    DebugFrameRef at;
    at.vm = vm_;
    at.fiber = f;
    at.frame = f->frames.size() - 1;
    Value v;
    std::u16string error;
    // A condition that cannot be evaluated here (a name not yet set) does not stop.
    if (!bp->condition.Evaluate(at, &v, &error) || !Truthy(v)) return false;
  }
  uint64_t n = ++bp->passes;
  switch (bp->hitOp) {
    case '=': return n == bp->hitValue;
    case '>': return n > bp->hitValue;
    case 'g': return n >= bp->hitValue;
    case '%': return n % bp->hitValue == 0;
    default: return true;
  }
}

// Called for a patched word, or for any instruction while the trap table is on. It may replace
// *word with the original so the machine runs the real instruction.
int CDebugSession::OnTrap(CVm&, GcFiber* f, uint32_t* word) {
  if (frozen_) {
    std::unique_lock<std::mutex> hold(lock_);
    // A wait whose predicate is never true keeps this thread here for good.
    wake_.wait(hold, [] { return false; });
  }
  const Frame& fr = f->frames.back();
  std::vector<int> hits;
  // Deferred breakpoint patches are written here, by the thread that runs the code.
  if (patchesPending_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(lock_);
    ApplyLocked();
  }
  // A fetched word with the trap opcode came from a breakpoint patch, since the verifier refuses
  // that opcode in loaded files.
  bool patched = (*word & 0xFF) == kTrapOpcode;
  if (patched) {
    // The code as it is now: patches applied since the fetch may have moved or removed the
    // site. Only this thread changes them while the program runs, so no lock is needed here.
    uint32_t current = fr.fn->code[fr.ipc];
    if ((current & 0xFF) != kTrapOpcode) {
      *word = current;
    } else {
      // The bits above the opcode byte are the site's index into sites_.
      const Site& site = sites_[current >> 8];
      *word = site.original;
      for (Breakpoint* bp : site.breakpoints)
        if (Passes(bp, f)) hits.push_back(bp->id);
    }
  }
  const char* reason = nullptr;
  // A pause takes priority over a step, and entry_ is cleared with it so only the first stop reads
  // as entry.
  if (pause_.load(std::memory_order_relaxed)) {
    pause_ = false;
    reason = entry_.exchange(false) ? "entry" : "pause";
  } else if (step_ != SK_NONE && StepDone(f)) {
    reason = "step";
  }
  // A breakpoint hit relabels a pause or a step stop as a breakpoint, but a stop on entry keeps
  // its reason.
  if (!hits.empty() && (!reason || reason[0] != 'e')) reason = "breakpoint";
  // Only an instruction that came through the trap table may switch it back: a breakpoint's
  // own trap leaves it alone, so a condition tested on every pass costs no lock.
  if (reason) Stop(f, reason, std::u16string(), hits);
  else if (step_ == SK_NONE && !patched) UpdateTrap();
  return ST_OK;
}

// Stops on any throw when thrown is set. With only uncaught set, it looks from the innermost frame
// outward for a handler whose range covers that frame's ipc, and stops only when none does.
void CDebugSession::OnThrow(CVm& vm, GcFiber* f) {
  bool thrown = breakThrown_, uncaught = breakUncaught_;
  if (!thrown && !uncaught) return;
  bool caught = false;
  for (size_t i = f->frames.size(); i-- > 0 && !caught;) {
    const Frame& fr = f->frames[i];
    for (const HandlerEntry& h : fr.fn->handlers)
      if (h.start <= fr.ipc && fr.ipc < h.end) { caught = true; break; }
  }
  if (caught && !thrown) return;
  std::u16string text;
  vm.AppendText(vm.Exception(), &text);
  Stop(f, "exception", text, std::vector<int>());
}

// Marks the program stopped before telling the client, so the protocol thread already sees it
// stopped, then blocks until Resume clears stopped_. Patches asked for while stopped are applied
// before the lock is released. The step that follows is anchored at the fiber's current frame,
// depth, ipc and line.
void CDebugSession::Stop(GcFiber* f, const char* reason, const std::u16string& text, const std::vector<int>& hits) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    stoppedFiber_ = f;
    // A stop ends any step in progress.
    step_ = SK_NONE;
  }
  events_->OnStopped(reason, text, hits);
  StepKind kind;
  {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return !stopped_; });
    kind = resumeKind_;
    stoppedFiber_ = nullptr;
    if (patchesPending_) ApplyLocked();
  }
  step_ = kind;
  if (kind != SK_NONE) {
    const Frame& fr = f->frames.back();
    bool rowStart;
    stepFiber_ = f;
    stepDepth_ = f->frames.size();
    stepFn_ = fr.fn;
    stepIpc_ = fr.ipc;
    DebugLineAt(*fr.fn, fr.ipc, &stepFile_, &stepLine_, &rowStart);
  }
  // Turns the trap table on for the new step, or off when nothing else needs it.
  UpdateTrap();
}

}  // namespace vantra
