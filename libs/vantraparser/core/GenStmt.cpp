// Statements.
#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

namespace {
constexpr unsigned kPrintBuiltin = 57;
}

// HoistInnerFunctions runs before any statement of the list, so the cells for shared variables and
// the closures for inner functions exist first, and a statement may call an inner function
// declared further down. The loop stops as soon as diag_ reports Stopped, leaving the remaining
// statements without code.
void CodeGen::StatementList(Stmt* s, FuncState* fs) {
  HoistInnerFunctions(s, fs);
  for (; s && !(diag_ && diag_->Stopped()); s = s->next) Statement(s, fs);
}

void CodeGen::Statement(Stmt* s, FuncState* fs) {
  SetLine(fs, s->line);
  // Every register a statement takes is released by restoring freeReg to this mark at the end.
  // Only S_VAR returns early, because its new locals must keep their registers for the rest of the
  // block.
  unsigned mark = fs->freeReg;
  switch (s->kind) {
    case S_EMPTY: break;
    case S_EXPR: if (s->a) Discard(s->a, fs); break;
    case S_VAR: VarStatement(s, fs, nullptr); return;  // keeps its registers
    case S_BLOCK:
      EnterBlock(fs);
      // The nested StatementList hoists this block's own inner functions, so they belong to the
      // block opened by EnterBlock.
      StatementList(s->body, fs);
      LeaveBlock(fs);
      break;
    case S_IF: IfStatement(s, fs); break;
    case S_WHILE: case S_DO: case S_FOR: LoopStatement(s, fs); break;
    case S_FOREACH: ForEachStatement(s, fs); break;
    case S_SWITCH: SwitchStatement(s, fs); break;
    case S_TRY: TryStatement(s, fs); break;
    case S_RETURN: ReturnStatement(s, fs); break;
    case S_BREAK: case S_CONTINUE: case S_GOTO: JumpStatement(s, fs); break;
    case S_LABEL: {
      // A duplicate label is reported, but it is still appended, so both entries stay in labels.
      // The recorded position is the current code size, which is the index of the next
      // instruction.
      for (auto& label : fs->labels)
        if (label.first == s->name) {
          std::u16string m = Msg("label ");
          m += Quote(s->name.p, s->name.n);
          Append(m, " is defined twice");
          Error(fs, s->line, m);
        }
      fs->labels.emplace_back(s->name, static_cast<uint32_t>(fs->code.size()));
      break;
    }
    case S_THROW: {
      unsigned r = ExprReg(s->a, fs);
      Emit(fs, Encode(OP_THROW, r, 0, 0));
      break;
    }
    case S_DELETE:
      // Deleting an index expression evaluates the object and the key separately for OP_DELINDEX.
      // Any other operand is evaluated whole for OP_DELOBJ.
      if (s->a->kind == E_INDEX) {
        unsigned obj = ExprReg(s->a->a, fs);
        unsigned key = ExprReg(s->a->b, fs);
        Emit(fs, Encode(OP_DELINDEX, obj, key, 0));
      } else {
        unsigned r = ExprReg(s->a, fs);
        Emit(fs, Encode(OP_DELOBJ, r, 0, 0));
      }
      break;
    case S_PAGE_TEXT: PrintStatement(s, fs); break;
    // No code is emitted here. Inner functions were already compiled by HoistInnerFunctions when
    // the list was entered.
    case S_FUNCTION: case S_CLASS: case S_ENUM: case S_NAMESPACE: case S_EXTERN: case S_INCLUDE:
      break;  // reported by the parser where they do not belong
  }
  fs->freeReg = mark;
}

// A declaration's first value: its initialiser converted to its type, or the type's default.
void CodeGen::InitialValue(FuncState* fs, Expr* init, uint8_t type, unsigned reg) {
  // A zero type emits no conversion, so the initialiser's value is kept as it is. Without an
  // initialiser, LoadDefault supplies the type's default.
  if (init) {
    ExprTo(init, fs, reg);
    if (type) Emit(fs, Encode(OP_CONV, reg, reg, type));
  } else {
    LoadDefault(fs, reg, type);
  }
}

void CodeGen::VarStatement(Stmt* s, FuncState* fs, Scope* globalScope) {
  for (VarItem* v = s->vars; v; v = v->next) {
    if (!v->name.n) continue;
    SetLine(fs, v->line);
    // With a globalScope, the variable is looked up by prefix plus name and stored with
    // OP_SETGLOBAL. It is skipped if the symbol is not a SYM_GLOBAL, and also when it has neither
    // an initialiser nor a type, leaving the global untouched.
    if (globalScope) {
      auto it = p_->symbols.find(globalScope->prefix + NameText(v->name));
      if (it == p_->symbols.end() || it->second.kind != SYM_GLOBAL) continue;
      if (!v->init && !s->type) continue;
      unsigned mark = fs->freeReg;
      unsigned t = Temp(fs);
      InitialValue(fs, v->init, s->type, t);
      EmitX(fs, Encode(OP_SETGLOBAL, t, 0, 0), it->second.index);
      fs->freeReg = mark;
      continue;
    }
    // Hoisted shared variables store into their existing cell. Otherwise the initialiser is
    // generated before BindLocal, so a use of the name inside its own initialiser does not resolve
    // to this new local.
    if (DeclareSharedLocal(fs, s, v)) continue;
    unsigned reg = Temp(fs);
    InitialValue(fs, v->init, s->type, reg);
    BindLocal(fs, v->name, s->type, reg, v->line);
  }
}

void CodeGen::IfStatement(Stmt* s, FuncState* fs) {
  std::vector<uint32_t> toElse;
  // The false jumps collected in toElse lead to the else branch when there is one, and otherwise
  // past the then branch.
  CondJump(s->a, fs, false, &toElse);
  if (s->body) Statement(s->body, fs);
  if (s->other) {
    uint32_t toEnd = EmitJump(fs, OP_JMP, 0);
    for (uint32_t x : toElse) PatchHere(fs, x);
    Statement(s->other, fs);
    PatchHere(fs, toEnd);
  } else {
    for (uint32_t x : toElse) PatchHere(fs, x);
  }
}

void CodeGen::LoopStatement(Stmt* s, FuncState* fs) {
  EnterBlock(fs);
  // The for loop's init clause is generated inside the loop's block, so its variables end with the
  // loop.
  if (s->kind == S_FOR && s->other) {
    if (s->other->kind == S_VAR) VarStatement(s->other, fs, nullptr);
    else if (s->other->a) Discard(s->other->a, fs);
  }
  // A for or while loop tests its condition after the body, entering through a jump to the
  // test: each turn then ends in one conditional jump back instead of a test and a jump.
  bool testAtEnd = s->kind != S_DO && s->a && s->a->kind != E_TRUE;
  // Only a test-at-end loop calls HoistLoopLimit, before the entry jump, so that code runs once.
  // Its result goes to the closing CondJump; otherwise limit is -1.
  int limit = testAtEnd ? HoistLoopLimit(s->a, fs) : -1;
  uint32_t toTest = testAtEnd ? EmitJump(fs, OP_JMP, 0) : 0;
  fs->loops.push_back(LoopContext{false, {}, {}});
  uint32_t top = static_cast<uint32_t>(fs->code.size());
  std::vector<uint32_t> exits;
  // This is reached only for a literal true condition, since any other condition of a for or while
  // loop sets testAtEnd.
  if (s->kind != S_DO && s->a && !testAtEnd) CondJump(s->a, fs, false, &exits);
  if (s->body) Statement(s->body, fs);
  // The continue target differs by loop: a test-at-end loop resumes at its step expression and
  // then the test, a do loop at its test, and any other loop at its step and back jump.
  uint32_t continueTarget = static_cast<uint32_t>(fs->code.size());
  if (testAtEnd) {
    if (s->kind == S_FOR && s->b) Discard(s->b, fs);
    PatchHere(fs, toTest);
    std::vector<uint32_t> back;
    CondJump(s->a, fs, true, &back, limit);
    // For example, `for (i = 0; i < n; i++) body` becomes: init, JMP test, top: body, i++, test: a
    // jump back to top while i < n.
    for (uint32_t x : back) PatchTo(fs, x, top);
  } else if (s->kind == S_DO) {
    SetLine(fs, s->a ? s->a->line : s->line);
    if (s->a) {
      std::vector<uint32_t> back;
      CondJump(s->a, fs, true, &back);
      for (uint32_t x : back) PatchTo(fs, x, top);
    }
  } else {
    if (s->kind == S_FOR && s->b) Discard(s->b, fs);
    EmitJumpBack(fs, top);
  }
  // The reference is taken only now, because nested loops in the body push onto fs->loops and may
  // reallocate it.
  LoopContext& loop = fs->loops.back();
  for (uint32_t x : exits) PatchHere(fs, x);
  for (uint32_t x : loop.breaks) PatchHere(fs, x);
  for (uint32_t x : loop.continues) PatchTo(fs, x, continueTarget);
  fs->loops.pop_back();
  LeaveBlock(fs);
}

void CodeGen::ForEachStatement(Stmt* s, FuncState* fs) {
  EnterBlock(fs);
  // The iterator sits in an unnamed local, so it keeps its register across the body. The item
  // local is declared after it, so the body's locals lie above both.
  unsigned iter = DeclareLocal(fs, Str{nullptr, 0}, 0, s->line);
  {
    unsigned mark = fs->freeReg;
    unsigned coll = ExprReg(s->a, fs);
    Emit(fs, Encode(OP_ITER, iter, coll, 0));
    fs->freeReg = mark;
  }
  unsigned item = DeclareLocal(fs, s->name, s->type, s->line);
  fs->loops.push_back(LoopContext{false, {}, {}});
  uint32_t top = static_cast<uint32_t>(fs->code.size());
  // The jump of OP_NEXT is patched to just after the back jump, so it is the way out of the loop.
  // A continue returns to this instruction.
  uint32_t exit = EmitX(fs, Encode(OP_NEXT, iter, item, 0), 0);
  if (s->type) Emit(fs, Encode(OP_CONV, item, item, s->type));
  if (s->body) Statement(s->body, fs);
  EmitJumpBack(fs, top);
  PatchHere(fs, exit);
  LoopContext& loop = fs->loops.back();
  for (uint32_t x : loop.breaks) PatchHere(fs, x);
  for (uint32_t x : loop.continues) PatchTo(fs, x, top);
  fs->loops.pop_back();
  LeaveBlock(fs);
}

void CodeGen::SwitchStatement(Stmt* s, FuncState* fs) {
  EnterBlock(fs);
  // The switch value sits in an unnamed local, so neither the case tests nor the body's locals can
  // overwrite it.
  unsigned value = DeclareLocal(fs, Str{nullptr, 0}, 0, s->line);
  ExprTo(s->a, fs, value);
  std::vector<std::vector<uint32_t>> toCase;
  CaseClause* defaultCase = nullptr;
  // All case tests are emitted first, in source order. toCase gets one entry per clause, the
  // default included, so its index matches the clause index in the second loop.
  for (CaseClause* c = s->cases; c; c = c->next) {
    toCase.emplace_back();
    if (!c->value) {
      defaultCase = c;
      continue;
    }
    SetLine(fs, c->line);
    unsigned mark = fs->freeReg;
    unsigned t = Temp(fs);
    ExprTo(c->value, fs, t);
    Emit(fs, Encode(OP_EQ, t, value, t));
    toCase.back().push_back(EmitJump(fs, OP_JMPT, t));
    fs->freeReg = mark;
  }
  // When no case matches, this jump goes to the default body, or to after all bodies if there is
  // no default.
  uint32_t toDefault = EmitJump(fs, OP_JMP, 0);
  // The isSwitch flag lets break target the switch while continue passes over it.
  fs->loops.push_back(LoopContext{true, {}, {}});
  size_t i = 0;
  bool defaultPlaced = false;
  for (CaseClause* c = s->cases; c; c = c->next, ++i) {
    for (uint32_t x : toCase[i]) PatchHere(fs, x);
    if (c == defaultCase) {
      PatchHere(fs, toDefault);
      defaultPlaced = true;
    }
    // The bodies follow one another with no jumps in between, so execution falls into the next
    // clause unless a break leaves.
    StatementList(c->body, fs);
  }
  if (!defaultPlaced) PatchHere(fs, toDefault);
  for (uint32_t x : fs->loops.back().breaks) PatchHere(fs, x);
  fs->loops.pop_back();
  LeaveBlock(fs);
}

// try body [finally copy] JMP end
// catch: catch body [finally copy] JMP end          (a catch body is guarded by the rethrow)
// rethrow: finally copy, THROW                       (only with a finally block)
// A finally block is inlined on every way out: the ends of the body and of the catch body, each
// return, break and continue that leaves the try, and the rethrow of anything thrown.
void CodeGen::TryStatement(Stmt* s, FuncState* fs) {
  // loopDepth records how many loops enclose the try, so a break or continue can tell which tries
  // lie inside the loop it leaves.
  TryContext ctx{s->finallyBody, fs->loops.size(), {}};
  std::vector<uint32_t> toEnd;
  fs->tries.push_back(&ctx);
  uint32_t start = static_cast<uint32_t>(fs->code.size());
  if (s->body) Statement(s->body, fs);
  uint32_t end = static_cast<uint32_t>(fs->code.size());
  // This try is popped before its normal-exit copy of the finally block, so a return or break in
  // that copy does not inline the same finally again.
  fs->tries.pop_back();
  if (ctx.finallyBody) Statement(ctx.finallyBody, fs);
  toEnd.push_back(EmitJump(fs, OP_JMP, 0));
  uint32_t catchStart = 0, catchEnd = 0, handler = 0;
  unsigned reg = 0;
  if (s->other) {
    handler = static_cast<uint32_t>(fs->code.size());
    EnterBlock(fs);
    // The handler's entry gives the thrown value in reg. The catch variable is named only when
    // s->flag is set.
    reg = DeclareLocal(fs, s->flag ? s->name : Str{nullptr, 0}, 0, s->line);
    // The try is pushed again for the catch body only when there is a finally block, so a return,
    // break or continue in the catch body runs it.
    if (ctx.finallyBody) fs->tries.push_back(&ctx);
    catchStart = static_cast<uint32_t>(fs->code.size());
    Statement(s->other, fs);
    catchEnd = static_cast<uint32_t>(fs->code.size());
    if (ctx.finallyBody) fs->tries.pop_back();
    LeaveBlock(fs);
    if (ctx.finallyBody) {
      Statement(ctx.finallyBody, fs);
      toEnd.push_back(EmitJump(fs, OP_JMP, 0));
    }
  }
  uint32_t rethrow = 0;
  unsigned thrown = 0;
  if (ctx.finallyBody) {
    rethrow = static_cast<uint32_t>(fs->code.size());
    EnterBlock(fs);
    thrown = DeclareLocal(fs, Str{nullptr, 0}, 0, s->line);
    Statement(ctx.finallyBody, fs);
    Emit(fs, Encode(OP_THROW, thrown, 0, 0));
    LeaveBlock(fs);
  }
  for (uint32_t jump : toEnd) PatchHere(fs, jump);
  // The gaps keep the inlined finally copies out of the protected range, so a throw inside one of
  // them goes to the handlers around this try.
  if (s->other) AddHandler(fs, start, end, ctx.gaps, handler, reg);
  else AddHandler(fs, start, end, ctx.gaps, rethrow, thrown);
  // The catch body is guarded by the rethrow, so the finally block still runs when the catch body
  // throws.
  if (s->other && ctx.finallyBody) AddHandler(fs, catchStart, catchEnd, ctx.gaps, rethrow, thrown);
}

// One handler entry per piece of [start, end) that lies outside the gaps.
void CodeGen::AddHandler(FuncState* fs, uint32_t start, uint32_t end,
                         const std::vector<std::pair<uint32_t, uint32_t>>& gaps, uint32_t handler, unsigned reg) {
  // For example, [10, 30) with gaps (15, 20) and (25, 27) gives the entries [10, 15), [20, 25) and
  // [27, 30).
  for (const auto& gap : gaps) {
    if (gap.first >= end || gap.second <= start) continue;
    if (gap.first > start) fs->handlers.push_back(HandlerEntry{start, gap.first, handler, reg});
    start = gap.second > start ? gap.second : start;
  }
  if (end > start) fs->handlers.push_back(HandlerEntry{start, end, handler, reg});
}

// Inlines the finally blocks of the tries from the innermost down to tries[outermost], for a
// jump or return that leaves them. Each copy runs outside its own try and the tries within it,
// so a throw in it goes to the handlers around them.
void CodeGen::RunFinallyBlocks(FuncState* fs, size_t outermost, uint32_t line) {
  std::vector<TryContext*> active = fs->tries;
  bool ran = false;
  // Tries are walked from the innermost one out. While a copy is generated, tries is cut to the
  // ones outside it, so a return inside the copy runs only the outer finally blocks.
  for (size_t k = active.size(); k-- > outermost;) {
    if (!active[k]->finallyBody) continue;
    fs->tries.assign(active.begin(), active.begin() + k);
    uint32_t first = static_cast<uint32_t>(fs->code.size());
    Statement(active[k]->finallyBody, fs);
    uint32_t last = static_cast<uint32_t>(fs->code.size());
    // The copy becomes a gap of try k and of every try inside it, so none of their handlers cover
    // it.
    for (size_t j = k; j < active.size(); ++j) active[j]->gaps.push_back({first, last});
    ran = true;
  }
  fs->tries = active;
  if (ran) SetLine(fs, line);
}

void CodeGen::ReturnStatement(Stmt* s, FuncState* fs) {
  // A constructor always emits OP_RETURN with operand 0, after any finally blocks and the copying
  // back of ref parameters.
  if (fs->kind == FK_CONSTRUCTOR) {
    if (s->a) Error(fs, s->line, Msg("a constructor cannot return a value"));
    RunFinallyBlocks(fs, 0, s->line);
    WriteBackRefCells(fs);
    Emit(fs, Encode(OP_RETURN, 0, 0, 0));
    return;
  }
  if (!s->a) {
    RunFinallyBlocks(fs, 0, s->line);
    WriteBackRefCells(fs);
    Emit(fs, Encode(OP_RETNULL, 0, 0, 0));
    return;
  }
  if (fs->returnType == kVoidType) Error(fs, s->line, Msg("a void function cannot return a value"));
  if (fs->kind == FK_SETTER) Error(fs, s->line, Msg("a setter cannot return a value"));
  unsigned r = ExprReg(s->a, fs);
  // The value is converted into a new temporary only when the function declares a return type
  // other than void.
  if (fs->returnType && fs->returnType != kVoidType) {
    unsigned t = Temp(fs);
    Emit(fs, Encode(OP_CONV, t, r, fs->returnType));
    r = t;
  }
  if (!fs->tries.empty()) {
    // The value is taken before the finally blocks run: they may change the variable.
    unsigned t = Temp(fs);
    Emit(fs, Encode(OP_MOVE, t, r, 0));
    r = t;
    RunFinallyBlocks(fs, 0, s->line);
  }
  // Ref parameters are copied back after the finally blocks, so the caller also receives any
  // changes those blocks make.
  WriteBackRefCells(fs);
  Emit(fs, Encode(OP_RETURN, r, 0, 0));
}

void CodeGen::JumpStatement(Stmt* s, FuncState* fs) {
  if (s->kind == S_GOTO) {
    // Where a label stands is known only at the end of the function, so a jump cannot know
    // which finally blocks it leaves.
    for (const TryContext* t : fs->tries)
      if (t->finallyBody) {
        Error(fs, s->line, Msg("'goto' cannot be used inside a 'try' that has a 'finally' block"));
        return;
      }
    // A named goto leaves a pending jump for later patching; a goto without a name emits nothing.
    if (s->name.n) fs->gotos.push_back(PendingGoto{s->name, EmitJump(fs, OP_JMP, 0), s->line});
    return;
  }
  bool isBreak = s->kind == S_BREAK;
  // Contexts are searched from the innermost out. A continue passes over switch contexts and
  // reaches the enclosing loop.
  for (size_t i = fs->loops.size(); i-- > 0;) {
    if (!isBreak && fs->loops[i].isSwitch) continue;
    // The tries inside the loop are left.
    size_t outermost = 0;
    while (outermost < fs->tries.size() && fs->tries[outermost]->loopDepth <= i) ++outermost;
    RunFinallyBlocks(fs, outermost, s->line);
    LoopContext& loop = fs->loops[i];
    (isBreak ? loop.breaks : loop.continues).push_back(EmitJump(fs, OP_JMP, 0));
    return;
  }
  Error(fs, s->line, Msg(isBreak ? "'break' outside a loop or switch" : "'continue' outside a loop"));
}

// Page text and "<%= ... %>" print where they stand.
void CodeGen::PrintStatement(Stmt* s, FuncState* fs) {
  // The argument is placed in the register after base, matching the argument count of 1 in
  // OP_CALLB. Page text without an expression is loaded as a string constant built from s->name.
  unsigned base = Temp(fs);
  unsigned arg = Temp(fs);
  if (s->a) ExprTo(s->a, fs, arg);
  else LoadConstant(fs, arg, p_->constants.String(s->name.p, s->name.n));
  Emit(fs, Encode(OP_CALLB, base, 1, kPrintBuiltin));
}

}  // namespace vantra
