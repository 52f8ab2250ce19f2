#pragma once
// What a debugger shows of a stopped program: its frames (the stopped fiber's first, then
// every other live fiber's under a label frame), the scopes of a frame, the members of arrays,
// maps and objects (arrays in pages), watches, and changes to variables. Every reference it
// hands out names something only until the program goes on (Reset).
#include <string>
#include <unordered_map>
#include <vector>

#include "DebugExpr.h"

namespace vantra {

class CVm;
struct GcFiber;
struct GcObject;

struct DebugStackFrame {
  int id = 0;
  std::u16string name;
  std::u16string path;  // empty for a label frame
  uint32_t line = 0;
  bool label = false;
};

struct DebugScopeInfo {
  std::u16string name;  // "Locals", "Arguments", "Globals"
  int reference = 0;
  size_t count = 0;  // for Globals; the frame's scopes leave it 0 (not counted ahead)
};

struct DebugVariable {
  std::u16string name, value, type, evaluateName;
  int reference = 0;  // > 0 when it has members
  size_t indexed = 0, named = 0;
};

enum VariableFilter { VF_ALL, VF_INDEXED, VF_NAMED };

class CDebugInspector {
 public:
  explicit CDebugInspector(CVm* vm) : vm_(vm) {}
  void Reset();
  std::vector<DebugStackFrame> Frames(GcFiber* stopped);
  bool Scopes(int frameId, std::vector<DebugScopeInfo>* out, std::u16string* error);
  bool Variables(int reference, VariableFilter filter, size_t start, size_t count,
                 std::vector<DebugVariable>* out, std::u16string* error);
  // frameId 0: the stopped fiber's innermost frame.
  bool Evaluate(const std::u16string& text, int frameId, DebugVariable* out, std::u16string* error);
  bool SetVariable(int reference, const std::u16string& name, const std::u16string& valueText,
                   DebugVariable* out, std::u16string* error);
  // The text a value shows as.
  std::u16string Show(const Value& v) const;

 private:
  enum RefKind { RK_LOCALS, RK_ARGUMENTS, RK_GLOBALS, RK_VALUE };
  struct FrameSlot {
    GcFiber* fiber;
    size_t frame;  // index into fiber->frames; npos for a label
  };
  struct Ref {
    RefKind kind;
    int frameId;
    Value value;
    std::u16string path;
  };
  DebugFrameRef At(int frameId) const;
  int Remember(RefKind kind, int frameId, const Value& v, const std::u16string& path);
  DebugVariable Describe(const std::u16string& name, const Value& v, const std::u16string& path, int frameId);
  Value* Member(const Ref& ref, const std::u16string& name, std::u16string* error);
  void Registers(const Ref& ref, std::vector<DebugVariable>* out);

  CVm* vm_;
  GcFiber* stopped_ = nullptr;
  std::vector<FrameSlot> frames_;  // frame id - 1
  std::vector<Ref> refs_;          // reference - 1
  std::unordered_map<GcObject*, int> refOf_;
};

}  // namespace vantra
