#pragma once
// Expressions a debugger evaluates in a stopped frame: watches, conditions of breakpoints and
// the values typed into setVariable. Compiled once into a small tree, so that a condition
// tested on every pass of a loop costs a few loads and a comparison.
//
// The grammar: literals (integers, decimals, "strings", true, false, null), names, paths
// (a.b, a[3], a["key"]), unary - and !, * / %, + -, < <= > >=, == !=, && ||, parentheses.
// Nothing calls into the script: a member is a field, a map entry or a length, never a getter.
#include <memory>
#include <string>
#include <vector>

#include "ByteCodeFormat.h"
#include "Value.h"

namespace vantra {

class CVm;
struct GcFiber;

// Where names are looked up: a frame of a fiber (registers, this), then the globals.
struct DebugFrameRef {
  CVm* vm = nullptr;
  GcFiber* fiber = nullptr;  // null: globals only
  size_t frame = 0;          // index into fiber->frames
};

// The named locals of a frame that hold a value at its instruction, the innermost declaration
// of each name only (latest first). Empty when the code was compiled without names.
std::vector<const LocalRange*> LiveLocals(const DebugFrameRef& at);
// Where a named local's value is: its register, or element 0 of the cell the register holds.
Value* LocalSlot(Value* registers, const LocalRange& l);
// Finds the storage of a plain name in a frame: a local, "this", a register r<n>, or a global.
Value* FindDebugName(const DebugFrameRef& at, const std::u16string& name);

class CDebugExpr {
 public:
  CDebugExpr();
  ~CDebugExpr();
  CDebugExpr(CDebugExpr&&) noexcept;
  CDebugExpr& operator=(CDebugExpr&&) noexcept;
  // False with *error when the text is not an expression of the grammar above.
  bool Compile(const std::u16string& text, std::u16string* error);
  bool Empty() const { return nodes_.empty(); }
  // False with *error when a name is unknown or an operation does not apply.
  bool Evaluate(const DebugFrameRef& at, Value* out, std::u16string* error) const;
  // The storage a path names (a name, a field, an element, a map entry), for assignment.
  Value* Locate(const DebugFrameRef& at, std::u16string* error) const;

  struct Node;

 private:
  std::vector<std::unique_ptr<Node>> nodes_;  // every node, owned here
  Node* root_ = nullptr;
};

}  // namespace vantra
