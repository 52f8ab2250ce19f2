// Expressions into registers, and conditions into jumps.
#include "ByteCodeFormat.h"
#include "CodeGen.h"
#include "Token.h"

namespace vantra {

// Maps an operator token, or its compound-assignment form, to an arithmetic or comparison opcode.
// Only < and <= have opcodes, since a > b is b < a and a >= b is b <= a; *swap tells the caller to
// exchange the operands. Any other token gives OP_NOP.
unsigned BinaryOpcode(uint8_t tokenKind, bool* swap) {
  *swap = false;
  switch (tokenKind) {
    case P_PLUS: case P_ADD_ASSIGN: return OP_ADD;
    case P_MINUS: case P_SUB_ASSIGN: return OP_SUB;
    case P_STAR: case P_MUL_ASSIGN: return OP_MUL;
    case P_SLASH: case P_DIV_ASSIGN: return OP_DIV;
    case P_PERCENT: case P_MOD_ASSIGN: return OP_MOD;
    case P_AMP: case P_AND_ASSIGN: return OP_BAND;
    case P_PIPE: case P_OR_ASSIGN: return OP_BOR;
    case P_CARET: case P_XOR_ASSIGN: return OP_BXOR;
    case P_SHL: case P_SHL_ASSIGN: return OP_SHL;
    case P_SHR: case P_SHR_ASSIGN: return OP_SHR;
    case P_EQ: return OP_EQ;
    case P_NE: return OP_NE;
    case P_LT: return OP_LT;
    case P_LE: return OP_LE;
    case P_GT: *swap = true; return OP_LT;
    case P_GE: *swap = true; return OP_LE;
    default: return OP_NOP;
  }
}

// The compare-and-branch opcode of a comparison token, or OP_NOP for any other.
unsigned CompareJumpOpcode(uint8_t tokenKind, bool* swap) {
  switch (BinaryOpcode(tokenKind, swap)) {
    case OP_LT: return OP_JLT;
    case OP_LE: return OP_JLE;
    case OP_EQ: return OP_JEQ;
    case OP_NE: return OP_JNE;
    default: return OP_NOP;
  }
}

// A register holding the value: a local's own register, or a new temporary.
unsigned CodeGen::ExprReg(Expr* e, FuncState* fs) {
  // A local kept in a cell has no value in its own register, so it is loaded like any other
  // expression. Callers must only read the returned register, because it may belong to a variable.
  if (e->kind == E_NAME) {
    int local = FindLocal(fs, e->name);
    if (local >= 0 && !fs->locals[local].cell) return fs->locals[local].reg;
  }
  // In a method, register 0 always holds this.
  if (e->kind == E_THIS && fs->hasThis) return 0;
  unsigned t = Temp(fs);
  ExprTo(e, fs, t);
  return t;
}

// Evaluates an expression for its effects only. Assignments and ++/-- receive -1, meaning no
// result is wanted. Restoring freeReg afterwards releases every temporary used.
void CodeGen::Discard(Expr* e, FuncState* fs) {
  unsigned mark = fs->freeReg;
  switch (e->kind) {
    case E_ASSIGN: AssignTo(e, fs, -1); break;
    case E_INCDEC: IncDecTo(e, fs, -1); break;
    default: ExprTo(e, fs, Temp(fs)); break;
  }
  fs->freeReg = mark;
}

// Computes e into dst, which the caller has already allocated. freeReg is saved here and restored
// at the end, so temporaries used inside are free again on return, while dst survives.
void CodeGen::ExprTo(Expr* e, FuncState* fs, unsigned dst) {
  SetLine(fs, e->line);
  unsigned mark = fs->freeReg;
  switch (e->kind) {
    case E_ERROR: case E_NULL: Emit(fs, Encode(OP_LOADNULL, dst, 1, 0)); break;
    case E_TRUE: Emit(fs, Encode(OP_LOADBOOL, dst, 1, 0)); break;
    case E_FALSE: Emit(fs, Encode(OP_LOADBOOL, dst, 0, 0)); break;
    case E_INT: LoadInt(fs, dst, e->i); break;
    case E_DOUBLE: LoadConstant(fs, dst, p_->constants.Double(e->d)); break;
    case E_MONEY: LoadConstant(fs, dst, p_->constants.Money(e->i)); break;
    case E_STRING: LoadConstant(fs, dst, p_->constants.String(e->text.p, e->text.n)); break;
    case E_NAME: NameTo(e, fs, dst); break;
    case E_THIS: {
      unsigned r = ThisReg(fs);
      if (r != dst) Emit(fs, Encode(OP_MOVE, dst, r, 0));
      break;
    }
    // A bare super reports an error and leaves dst unwritten.
    case E_SUPER:
      Error(fs, e->line, Msg("'super' must be followed by a call or a method call"));
      break;
    case E_ARRAY: case E_MAP: CollectionTo(e, fs, dst); break;
    case E_LAMBDA: {
      uint32_t index = CompileLambda(e->fn, fs);
      EmitX(fs, Encode(OP_CLOSURE, dst, 0, 0), index);
      break;
    }
    case E_UNARY: {
      unsigned r = ExprReg(e->a, fs);
      unsigned op = e->op == P_NOT ? OP_NOT : e->op == P_MINUS ? OP_NEG : OP_BNOT;
      Emit(fs, Encode(op, dst, r, 0));
      break;
    }
    case E_BINARY: BinaryTo(e, fs, dst); break;
    case E_AND: case E_OR: LogicalTo(e, fs, dst); break;
    // The condition jumps to the else value when false, and both branches write the same dst.
    case E_COND: {
      std::vector<uint32_t> toElse;
      CondJump(e->a, fs, false, &toElse);
      ExprTo(e->b, fs, dst);
      uint32_t toEnd = EmitJump(fs, OP_JMP, 0);
      for (uint32_t x : toElse) PatchHere(fs, x);
      ExprTo(e->c, fs, dst);
      PatchHere(fs, toEnd);
      break;
    }
    case E_ASSIGN: AssignTo(e, fs, static_cast<int>(dst)); break;
    case E_INCDEC: IncDecTo(e, fs, static_cast<int>(dst)); break;
    case E_CALL: CallTo(e, fs, dst); break;
    case E_MEMBER: MemberTo(e, fs, dst); break;
    // The object and the key may be variables' own registers, so indexing a local by a local needs
    // no moves.
    case E_INDEX: {
      unsigned obj = ExprReg(e->a, fs);
      unsigned key = ExprReg(e->b, fs);
      Emit(fs, Encode(OP_GETINDEX, dst, obj, key));
      break;
    }
    case E_NEW: NewTo(e, fs, dst); break;
    case E_FIBER: FiberTo(e, fs, dst); break;
    // e->op carries the conversion's type code, passed as the C operand.
    case E_CONV: {
      unsigned r = ExprReg(e->a, fs);
      Emit(fs, Encode(OP_CONV, dst, r, e->op));
      break;
    }
  }
  fs->freeReg = mark;
}

// Loads a plain name. Locals in a cell, and captured cells, are read through the cell: an upvalue
// is first fetched into dst and then unwrapped in place. Fields use their slot, while other
// members and methods of this are read by name at run time. Functions become closure values, and
// enum members load their integer.
void CodeGen::NameTo(Expr* e, FuncState* fs, unsigned dst) {
  ResolvedName r = Resolve(e->name, fs, e->line);
  switch (r.kind) {
    case R_LOCAL:
      if (r.cell) LoadCell(fs, dst, r.index);
      else if (r.index != dst) Emit(fs, Encode(OP_MOVE, dst, r.index, 0));
      return;
    case R_UPVALUE:
      Emit(fs, Encode(OP_GETUPV, dst, r.index, 0));
      if (r.cell) LoadCell(fs, dst, dst);
      return;
    case R_FIELD: {
      unsigned self = ThisReg(fs);
      Emit(fs, Encode(OP_GETFIELD, dst, self, r.index));
      return;
    }
    case R_MEMBER: case R_METHOD: {
      unsigned self = ThisReg(fs);
      EmitX(fs, Encode(OP_GETMEMBER, dst, self, 0), p_->constants.String(e->name.p, e->name.n));
      return;
    }
    case R_GLOBAL: case R_HOST_FUNCTION: EmitX(fs, Encode(OP_GETGLOBAL, dst, 0, 0), r.index); return;
    case R_FUNCTION: case R_STATIC_METHOD: EmitX(fs, Encode(OP_CLOSURE, dst, 0, 0), r.index); return;
    case R_CONSTANT: LoadInt(fs, dst, r.value); return;
    // A name that is not a value reports why and loads null, so dst is defined and compiling
    // continues.
    default: break;
  }
  std::u16string m = Quote(e->name.p, e->name.n);
  switch (r.kind) {
    case R_BUILTIN: Append(m, " is a built-in function and can only be called"); break;
    case R_CLASS: Append(m, " is a class, not a value"); break;
    case R_ENUM: Append(m, " is an enum, not a value"); break;
    case R_NAMESPACE: Append(m, " is a namespace, not a value"); break;
    case R_THIS_STATIC: Append(m, " is an instance member and cannot be used in a static method"); break;
    default: Append(m, " is not defined"); break;
  }
  Error(fs, e->line, m);
  Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
}

// Reads a.b. A static path is settled at compile time, and this.field with a known field uses its
// slot. Anything else reads the member by name at run time.
void CodeGen::MemberTo(Expr* e, FuncState* fs, unsigned dst) {
  ResolvedName r;
  if (StaticPath(e, fs, &r)) {
    switch (r.kind) {
      case R_GLOBAL: case R_HOST_FUNCTION: EmitX(fs, Encode(OP_GETGLOBAL, dst, 0, 0), r.index); return;
      case R_FUNCTION: case R_STATIC_METHOD: EmitX(fs, Encode(OP_CLOSURE, dst, 0, 0), r.index); return;
      case R_CONSTANT: LoadInt(fs, dst, r.value); return;
      // StaticPath has already reported this error.
      case R_NONE: Emit(fs, Encode(OP_LOADNULL, dst, 1, 0)); return;
      default: {
        std::u16string m = Quote(r.qualified.data(), static_cast<uint32_t>(r.qualified.size()));
        Append(m, " is not a value");
        Error(fs, e->line, m);
        Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
        return;
      }
    }
  }
  if (e->object->kind == E_SUPER) {
    Error(fs, e->line, Msg("'super' members can only be called"));
    Emit(fs, Encode(OP_LOADNULL, dst, 1, 0));
    return;
  }
  if (e->object->kind == E_THIS && fs->cls) {
    auto field = fs->cls->fieldSlots.find(NameText(e->name));
    if (field != fs->cls->fieldSlots.end()) {
      unsigned self = ThisReg(fs);
      Emit(fs, Encode(OP_GETFIELD, dst, self, field->second));
      return;
    }
  }
  unsigned obj = ExprReg(e->object, fs);
  EmitX(fs, Encode(OP_GETMEMBER, dst, obj, 0), p_->constants.String(e->name.p, e->name.n));
}

// Folds only two literal ints. ConstantValue can still refuse, for division or comparisons, and
// then ordinary code is generated.
void CodeGen::BinaryTo(Expr* e, FuncState* fs, unsigned dst) {
  int64_t folded;
  if (e->a->kind == E_INT && e->b->kind == E_INT && ConstantValue(e, fs, &folded)) {
    LoadInt(fs, dst, folded);
    return;
  }
  bool swap;
  unsigned op = BinaryOpcode(e->op, &swap);
  // Adding or subtracting a literal in -127..127 becomes one OP_ADDI with a signed byte.
  // Subtraction negates the literal, so a - 5 stores -5 (byte 251). -128 is left out because
  // negating it would not fit in the byte.
  if ((op == OP_ADD || op == OP_SUB) && e->b->kind == E_INT && e->b->i >= -127 && e->b->i <= 127) {
    unsigned l = ExprReg(e->a, fs);
    int8_t c = static_cast<int8_t>(op == OP_ADD ? e->b->i : -e->b->i);
    Emit(fs, Encode(OP_ADDI, dst, l, static_cast<uint8_t>(c)));
    return;
  }
  unsigned l = ExprReg(e->a, fs);
  unsigned r = ExprReg(e->b, fs);
  // a > b arrives here as OP_LT with swap set, so it emits LT dst, b, a.
  if (swap) Emit(fs, Encode(op, dst, r, l));
  else Emit(fs, Encode(op, dst, l, r));
}

// a && b and a || b give Bool values.
void CodeGen::LogicalTo(Expr* e, FuncState* fs, unsigned dst) {
  std::vector<uint32_t> toFalse;
  // The condition jumps when false, and falling through loads true. For a && b, a false a jumps
  // straight to the load of false.
  CondJump(e, fs, false, &toFalse);
  Emit(fs, Encode(OP_LOADBOOL, dst, 1, 0));
  uint32_t toEnd = EmitJump(fs, OP_JMP, 0);
  for (uint32_t x : toFalse) PatchHere(fs, x);
  Emit(fs, Encode(OP_LOADBOOL, dst, 0, 0));
  PatchHere(fs, toEnd);
}

// Jumps (added to `jumps`) when the condition's truth equals jumpIf; falls through otherwise.
void CodeGen::CondJump(Expr* e, FuncState* fs, bool jumpIf, std::vector<uint32_t>* jumps, int limitReg) {
  SetLine(fs, e->line);
  // !x only inverts which truth jumps; no NOT is emitted.
  if (e->kind == E_UNARY && e->op == P_NOT) {
    CondJump(e->a, fs, !jumpIf, jumps);
    return;
  }
  if (e->kind == E_AND || e->kind == E_OR) {
    bool isAnd = e->kind == E_AND;
    if (isAnd != jumpIf) {
      // and/jump-if-false, or/jump-if-true: either side decides alone.
      CondJump(e->a, fs, jumpIf, jumps);
      CondJump(e->b, fs, jumpIf, jumps);
    } else {
      // This branch covers and with jump-if-true, and or with jump-if-false. The left side must
      // pass before the right side decides, so a failing left side jumps past it. For a && b
      // jumping when true, a false a skips to the fall-through, and a true b jumps.
      std::vector<uint32_t> skip;
      CondJump(e->a, fs, !jumpIf, &skip);
      CondJump(e->b, fs, jumpIf, jumps);
      for (uint32_t x : skip) PatchHere(fs, x);
    }
    return;
  }
  // A literal true or false gives either an unconditional jump or nothing at all.
  if (e->kind == E_TRUE || e->kind == E_FALSE) {
    if ((e->kind == E_TRUE) == jumpIf) jumps->push_back(EmitJump(fs, OP_JMP, 0));
    return;
  }
  unsigned mark = fs->freeReg;
  bool swap;
  unsigned compare = e->kind == E_BINARY ? CompareJumpOpcode(e->op, &swap) : OP_NOP;
  if (compare != OP_NOP) {
    // One instruction compares and branches: no Bool is made only to be tested.
    unsigned l = ExprReg(e->a, fs);
    // limitReg, from HoistLoopLimit, stands in for the right operand, the literal already loaded.
    // Only the top-level comparison uses it, since the recursive calls pass none.
    unsigned r = limitReg >= 0 ? static_cast<unsigned>(limitReg) : ExprReg(e->b, fs);
    if (swap) std::swap(l, r);
    // The C operand records which outcome jumps. The target word is left 0 for the caller to
    // patch.
    jumps->push_back(EmitX(fs, Encode(compare, l, r, jumpIf ? 1 : 0), 0));
  } else {
    // Any other expression is computed into a register and tested for truth.
    unsigned r = ExprReg(e, fs);
    jumps->push_back(EmitJump(fs, jumpIf ? OP_JMPT : OP_JMPF, r));
  }
  fs->freeReg = mark;
}

// A loop whose condition compares with a number written in it (i < 1000000) loads the number
// once, into a hidden local of the loop's block, instead of on every turn. Returns its register,
// or -1 when the condition has no such number.
int CodeGen::HoistLoopLimit(Expr* cond, FuncState* fs) {
  bool swap;
  // Only a comparison whose right operand is an int or double literal qualifies; i < n and 10 > i
  // return -1.
  if (!cond || cond->kind != E_BINARY || CompareJumpOpcode(cond->op, &swap) == OP_NOP) return -1;
  if (cond->b->kind != E_INT && cond->b->kind != E_DOUBLE) return -1;
  // The empty name keeps this local out of reach of every source name. It lives until its block
  // ends, so the loop can pass the register to CondJump on every turn.
  unsigned reg = DeclareLocal(fs, Str{nullptr, 0}, 0, cond->line);
  ExprTo(cond->b, fs, reg);
  return static_cast<int>(reg);
}

// Builds an array or map literal in instructions of at most 128 registers each: 128 array values
// or 64 key/value pairs. The first chunk creates the collection, and later chunks append values or
// set each pair. The work happens in a temporary, so dst, which may be a variable used inside the
// literal, changes only at the end.
void CodeGen::CollectionTo(Expr* e, FuncState* fs, unsigned dst) {
  bool isMap = e->kind == E_MAP;
  const unsigned chunk = isMap ? 64 : 128;  // values per instruction
  unsigned target = Temp(fs);
  Expr* item = e->a;
  bool first = true;
  do {
    unsigned mark = fs->freeReg;
    unsigned base = fs->freeReg;
    unsigned n = 0;
    while (item && n < chunk) {
      ExprTo(item, fs, Temp(fs));
      item = item->next;
      if (isMap) {
        if (item) {
          ExprTo(item, fs, Temp(fs));
          item = item->next;
        } else {
          // A key with no value after it, when the item count is odd, gets null.
          Emit(fs, Encode(OP_LOADNULL, Temp(fs), 1, 0));
        }
      }
      ++n;
    }
    if (isMap) {
      if (first) {
        Emit(fs, Encode(OP_NEWMAP, target, base, n));
      } else {
        // In later map chunks, pair i lies in base + 2i (key) and base + 2i + 1 (value).
        for (unsigned i = 0; i < n; ++i) Emit(fs, Encode(OP_SETINDEX, target, base + 2 * i, base + 2 * i + 1));
      }
    } else {
      // With 300 array values this emits NEWARRAY 128, APPEND 128, APPEND 44. An empty literal
      // still runs the loop once and creates an empty collection with n = 0.
      Emit(fs, Encode(first ? OP_NEWARRAY : OP_APPEND, target, base, n));
    }
    first = false;
    // Restoring freeReg lets the next chunk reuse the same registers.
    fs->freeReg = mark;
  } while (item);
  if (target != dst) Emit(fs, Encode(OP_MOVE, dst, target, 0));
}

// Integer constant expressions: literals, enum members and arithmetic on them.
bool CodeGen::ConstantValue(Expr* e, FuncState* fs, int64_t* value) {
  switch (e->kind) {
    case E_INT: *value = e->i; return true;
    case E_UNARY: {
      int64_t v;
      if (!ConstantValue(e->a, fs, &v)) return false;
      if (e->op == P_MINUS) *value = static_cast<int64_t>(0 - static_cast<uint64_t>(v));
      else if (e->op == P_TILDE) *value = ~v;
      else return false;
      return true;
    }
    case E_BINARY: {
      int64_t a, b;
      if (!ConstantValue(e->a, fs, &a) || !ConstantValue(e->b, fs, &b)) return false;
      // The arithmetic runs on unsigned values, so overflow wraps instead of being undefined:
      // INT64_MAX + 1 gives INT64_MIN.
      uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
      switch (e->op) {
        case P_PLUS: *value = static_cast<int64_t>(ua + ub); return true;
        case P_MINUS: *value = static_cast<int64_t>(ua - ub); return true;
        case P_STAR: *value = static_cast<int64_t>(ua * ub); return true;
        case P_AMP: *value = a & b; return true;
        case P_PIPE: *value = a | b; return true;
        case P_CARET: *value = a ^ b; return true;
        // Shift counts are taken modulo 64, so 1 << 65 gives 2.
        case P_SHL: *value = static_cast<int64_t>(ua << (b & 63)); return true;
        case P_SHR: *value = a >> (b & 63); return true;
        default: return false;  // division stays at run time, where 1/0 throws
      }
    }
    case E_NAME: case E_MEMBER: {
      // Dotted text, looked up directly: works before any function is being generated.
      std::u16string text;
      // Walks from the rightmost name leftwards, prepending each part: a.b.c builds "c", then
      // "b.c", then "a.b.c". Any other object kind, such as a call or an index, ends the attempt.
      for (Expr* x = e; x; x = x->kind == E_MEMBER ? x->object : nullptr) {
        if (x->kind != E_NAME && x->kind != E_MEMBER) return false;
        std::u16string part = NameText(x->name);
        text = text.empty() ? part : part + u"." + text;
        if (x->kind == E_NAME) break;
      }
      // A local of the same name hides the enum member. When fs is null, no locals are checked.
      if (fs && e->kind == E_NAME && FindLocal(fs, e->name) >= 0) return false;
      const Symbol* s = Lookup(text, currentScope_ ? currentScope_ : root_, nullptr);
      // Only enum members count as constants; globals do not.
      if (!s || s->kind != SYM_ENUM_MEMBER) return false;
      *value = s->value;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vantra
