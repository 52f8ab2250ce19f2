// Assignments, compound assignments, increments and the write-back of ref arguments.
#include "ByteCodeFormat.h"
#include "CodeGen.h"
#include "Token.h"

namespace vantra {

// Fills lv with where a value is to be stored. This may emit code, such as an upvalue load or the
// evaluation of an object or key, and may take temps that the caller frees by restoring freeReg.
// Returns false after reporting an error, and also without a new report for E_ERROR or a static
// path already reported.
bool CodeGen::MakeLValue(Expr* target, FuncState* fs, LValue* lv) {
  *lv = LValue{};
  std::u16string problem;
  switch (target->kind) {
    case E_NAME: {
      ResolvedName r = Resolve(target->name, fs, target->line);
      if ((r.kind == R_LOCAL || r.kind == R_UPVALUE) && r.fn) {
        // An inner function's name stays bound to it, as a global function's does.
        problem = Msg("cannot assign to ");
        problem += Quote(target->name.p, target->name.n);
        break;
      }
      if ((r.kind == R_LOCAL || r.kind == R_UPVALUE) && r.cell) {
        // A shared variable is element 0 of its cell.
        lv->isIndex = true;
        lv->type = r.type;
        lv->obj = r.index;
        if (r.kind == R_UPVALUE) {
          lv->obj = Temp(fs);
          Emit(fs, Encode(OP_GETUPV, lv->obj, r.index, 0));
        }
        lv->key = CellKey(fs);
        return true;
      }
      switch (r.kind) {
        case R_LOCAL: case R_UPVALUE: case R_GLOBAL:
          lv->kind = r.kind;
          lv->index = r.index;
          lv->type = r.type;
          return true;
        case R_FIELD:
          lv->kind = R_FIELD;
          lv->index = r.index;
          lv->type = r.type;
          // A bare name that resolves to a field is a field of the implicit this.
          lv->obj = ThisReg(fs);
          return true;
        case R_MEMBER:
          lv->kind = R_MEMBER;
          lv->obj = ThisReg(fs);
          // The member is found on this by name at run time, using the name's string constant as
          // the key.
          lv->index = p_->constants.String(target->name.p, target->name.n);
          return true;
        case R_NONE:
          problem = Quote(target->name.p, target->name.n);
          Append(problem, " is not defined");
          break;
        case R_THIS_STATIC:
          problem = Quote(target->name.p, target->name.n);
          Append(problem, " is an instance member and cannot be used in a static method");
          break;
        default:
          problem = Msg("cannot assign to ");
          problem += Quote(target->name.p, target->name.n);
          break;
      }
      break;
    }
    case E_MEMBER: {
      ResolvedName r;
      // A path such as namespace.global resolves without code; only a global can be assigned this
      // way.
      if (StaticPath(target, fs, &r)) {
        if (r.kind == R_GLOBAL) {
          lv->kind = R_GLOBAL;
          lv->index = r.index;
          lv->type = r.type;
          return true;
        }
        if (r.kind == R_NONE) return false;  // already reported
        problem = Msg("cannot assign to ");
        problem += Quote(r.qualified.data(), static_cast<uint32_t>(r.qualified.size()));
        break;
      }
      if (target->object->kind == E_SUPER) {
        problem = Msg("cannot assign through 'super'");
        break;
      }
      // this.x with a field known at compile time uses the field's slot instead of a lookup by
      // name.
      if (target->object->kind == E_THIS && fs->cls) {
        auto field = fs->cls->fieldSlots.find(NameText(target->name));
        if (field != fs->cls->fieldSlots.end()) {
          lv->kind = R_FIELD;
          lv->index = field->second;
          lv->type = fs->cls->fieldTypes[field->second];
          lv->obj = ThisReg(fs);
          return true;
        }
      }
      lv->kind = R_MEMBER;
      lv->obj = ExprReg(target->object, fs);
      lv->index = p_->constants.String(target->name.p, target->name.n);
      return true;
    }
    case E_INDEX:
      lv->kind = R_NONE;
      lv->isIndex = true;
      // The object and key are evaluated once into registers, so a compound assignment loads and
      // stores through the same registers without evaluating them again.
      lv->obj = ExprReg(target->a, fs);
      lv->key = ExprReg(target->b, fs);
      return true;
    case E_ERROR:
      return false;
    default:
      problem = Msg("cannot assign to this expression");
      break;
  }
  Error(fs, target->line, problem);
  return false;
}

void CodeGen::LoadLValue(FuncState* fs, const LValue& lv, unsigned dst) {
  if (lv.isIndex) {
    Emit(fs, Encode(OP_GETINDEX, dst, lv.obj, lv.key));
    return;
  }
  switch (lv.kind) {
    // A local is already in its register, so a move is needed only when the destination differs.
    case R_LOCAL: if (lv.index != dst) Emit(fs, Encode(OP_MOVE, dst, lv.index, 0)); break;
    case R_UPVALUE: Emit(fs, Encode(OP_GETUPV, dst, lv.index, 0)); break;
    case R_GLOBAL: EmitX(fs, Encode(OP_GETGLOBAL, dst, 0, 0), lv.index); break;
    case R_FIELD: Emit(fs, Encode(OP_GETFIELD, dst, lv.obj, lv.index)); break;
    case R_MEMBER: EmitX(fs, Encode(OP_GETMEMBER, dst, lv.obj, 0), lv.index); break;
    default: break;
  }
}

// Stores src; a typed place converts first (a local in its own register, others in src).
void CodeGen::StoreLValue(FuncState* fs, const LValue& lv, unsigned src) {
  if (lv.isIndex) {
    if (lv.type) Emit(fs, Encode(OP_CONV, src, src, lv.type));  // only a typed shared variable
    Emit(fs, Encode(OP_SETINDEX, lv.obj, lv.key, src));
    return;
  }
  if (lv.kind == R_LOCAL) {
    if (lv.index != src) Emit(fs, Encode(OP_MOVE, lv.index, src, 0));
    // A local is converted in its own register after the move, which leaves src untouched.
    if (lv.type) Emit(fs, Encode(OP_CONV, lv.index, lv.index, lv.type));
    return;
  }
  if (lv.type) Emit(fs, Encode(OP_CONV, src, src, lv.type));
  switch (lv.kind) {
    case R_UPVALUE: Emit(fs, Encode(OP_SETUPV, src, lv.index, 0)); break;
    case R_GLOBAL: EmitX(fs, Encode(OP_SETGLOBAL, src, 0, 0), lv.index); break;
    case R_FIELD: Emit(fs, Encode(OP_SETFIELD, lv.obj, lv.index, src)); break;
    case R_MEMBER: EmitX(fs, Encode(OP_SETMEMBER, lv.obj, src, 0), lv.index); break;
    default: break;
  }
}

// dst is -1 when the value of the assignment is not used. Restoring freeReg to mark frees every
// temp taken along the way.
void CodeGen::AssignTo(Expr* e, FuncState* fs, int dst) {
  SetLine(fs, e->line);
  unsigned mark = fs->freeReg;
  LValue lv;
  if (!MakeLValue(e->a, fs, &lv)) {
    // On failure, the right side is still evaluated and discarded, and dst receives null so the
    // expression still yields a value.
    Discard(e->b, fs);
    if (dst >= 0) Emit(fs, Encode(OP_LOADNULL, static_cast<unsigned>(dst), 1, 0));
    fs->freeReg = mark;
    return;
  }
  unsigned result;
  if (e->op == P_ASSIGN) {
    ExprKind k = e->b->kind;
    if (lv.kind == R_LOCAL && !lv.isIndex && k != E_AND && k != E_OR && k != E_COND) {
      // Straight into the variable's register: every other form writes its target last.
      ExprTo(e->b, fs, lv.index);
      if (lv.type) Emit(fs, Encode(OP_CONV, lv.index, lv.index, lv.type));
      // The value stays in the variable's register, and it is moved into dst only when dst is a
      // different register.
      result = lv.index;
    } else {
      unsigned t = Temp(fs);
      ExprTo(e->b, fs, t);
      StoreLValue(fs, lv, t);
      result = lv.kind == R_LOCAL && !lv.isIndex ? lv.index : t;
    }
  } else {
    bool swap;
    unsigned op = BinaryOpcode(e->op, &swap);
    // A compound assignment loads the current value, applies the operator and stores the result
    // back. For example, x += 2 with x in r3 emits "op r3, r3, v" and then the conversion, if x is
    // typed.
    unsigned t = (lv.kind == R_LOCAL && !lv.isIndex) ? lv.index : Temp(fs);
    LoadLValue(fs, lv, t);
    unsigned v = ExprReg(e->b, fs);
    Emit(fs, Encode(op, t, t, v));
    StoreLValue(fs, lv, t);
    result = t;
  }
  if (dst >= 0 && result != static_cast<unsigned>(dst)) Emit(fs, Encode(OP_MOVE, static_cast<unsigned>(dst), result, 0));
  fs->freeReg = mark;
}

// A postfix form copies the old value into dst before adding, and a prefix form copies the new
// value after storing. For example, y = x++ with x equal to 4 gives y 4 and x 5.
void CodeGen::IncDecTo(Expr* e, FuncState* fs, int dst) {
  SetLine(fs, e->line);
  unsigned mark = fs->freeReg;
  LValue lv;
  if (!MakeLValue(e->a, fs, &lv)) {
    if (dst >= 0) Emit(fs, Encode(OP_LOADNULL, static_cast<unsigned>(dst), 1, 0));
    fs->freeReg = mark;
    return;
  }
  bool prefix = (e->flags & kPrefix) != 0;
  int8_t delta = (e->flags & kDecrement) ? -1 : 1;
  bool local = lv.kind == R_LOCAL && !lv.isIndex;
  unsigned t = local ? lv.index : Temp(fs);
  LoadLValue(fs, lv, t);
  if (!prefix && dst >= 0) Emit(fs, Encode(OP_MOVE, static_cast<unsigned>(dst), t, 0));
  // The delta travels as a byte, so -1 is encoded as 255 in the instruction's third field.
  Emit(fs, Encode(OP_ADDI, t, t, static_cast<uint8_t>(delta)));
  StoreLValue(fs, lv, t);
  if (prefix && dst >= 0 && t != static_cast<unsigned>(dst)) Emit(fs, Encode(OP_MOVE, static_cast<unsigned>(dst), t, 0));
  fs->freeReg = mark;
}

// Stores a value that is already in a register into a target. When the target is invalid,
// MakeLValue has already reported the error and nothing is stored.
void CodeGen::StoreTo(Expr* target, FuncState* fs, unsigned src, uint32_t line) {
  SetLine(fs, line);
  unsigned mark = fs->freeReg;
  LValue lv;
  if (MakeLValue(target, fs, &lv)) StoreLValue(fs, lv, src);
  fs->freeReg = mark;
}

}  // namespace vantra
