#pragma once
// The interpreter's side of debugging, kept to two entry points so that the dispatch loop pays
// nothing while no debugger is attached:
// - a breakpoint replaces the opcode byte of its instruction with kTrapOpcode (the debugger
//   keeps the original word and hands it back to be run);
// - stepping and pausing switch the process's dispatch table so that every instruction goes
//   through the trap first (SetTrapAll), and switch it back when they are done.
#include <cstdint>

namespace vantra {

class CVm;
struct GcFiber;

// An opcode the byte-code format never uses: the verifier refuses it in a file, so only a
// debugger's patch can put it into code.
constexpr uint32_t kTrapOpcode = 0xFF;

class IVmDebugger {
 public:
  virtual ~IVmDebugger() {}
  // Before the instruction at the innermost frame's ipc runs, when it is trapped. *word is the
  // instruction fetched; the debugger replaces a patched word with the original. The call may
  // block while the program is stopped. A status other than ST_OK is thrown at that instruction.
  virtual int OnTrap(CVm& vm, GcFiber* f, uint32_t* word) = 0;
  // A value was just thrown at f's innermost frame, before any frame is unwound.
  virtual void OnThrow(CVm& vm, GcFiber* f) = 0;
};

// Routes every instruction of every machine in the process through the trap (or stops doing
// so). The table is shared because the dispatch loop reads it at a fixed address: a machine
// without a debugger passes the trap straight on to the instruction.
void SetTrapAll(bool on);

}  // namespace vantra
