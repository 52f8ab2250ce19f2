// Named functions inside functions, and the variables they share with the function around them.
//
// An inner function is a local of its block, created when the block is entered so that it can
// be called anywhere in the block, also from its siblings and itself. Unlike an anonymous
// function, which copies what it captures, an inner function shares the variables it uses: each
// such variable lives in a cell (a one-element Array) that every function naming it holds, so an
// assignment on either side is seen on the other, even after the enclosing function returned.
// Which variables need a cell is decided before the body is generated, from every name used
// inside the body's inner functions; a name used there for something else only costs a cell.
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

namespace {

// Collects the names used inside the inner functions of a body (at any depth, through lambdas
// and blocks), and whether the body has any inner function at all.
class CSharedNames {
 public:
  explicit CSharedNames(std::unordered_set<std::u16string>* out) : out_(out) {}

  void Statements(const Stmt* s, bool inInner) {
    for (; s; s = s->next) {
      if (s->kind == S_FUNCTION) {
        if (s->fn) Function(s->fn, true);
        continue;
      }
      Exprs(s->a, inInner);
      Exprs(s->b, inInner);
      Statements(s->body, inInner);
      Statements(s->other, inInner);
      Statements(s->finallyBody, inInner);
      for (const VarItem* v = s->vars; v; v = v->next) Exprs(v->init, inInner);
      for (const CaseClause* c = s->cases; c; c = c->next) {
        Exprs(c->value, inInner);
        Statements(c->body, inInner);
      }
    }
  }

  void Function(const FunctionDecl* fn, bool inInner) {
    for (const Param* p = fn->params; p; p = p->next) Exprs(p->defaultValue, inInner);
    if (fn->body) Statements(fn->body->body, inInner);
  }

 private:
  void Exprs(const Expr* e, bool inInner) {
    for (; e; e = e->next) {
      switch (e->kind) {
        case E_NAME:
          if (inInner) out_->insert(std::u16string(e->name.p, e->name.n));
          break;
        case E_MEMBER: Exprs(e->object, inInner); break;
        case E_LAMBDA: if (e->fn) Function(e->fn, inInner); break;
        case E_NEW: Exprs(e->args, inInner); break;
        case E_ARRAY: case E_MAP: case E_UNARY: case E_BINARY: case E_AND: case E_OR: case E_COND:
        case E_ASSIGN: case E_INCDEC: case E_CALL: case E_INDEX: case E_FIBER: case E_CONV:
          Exprs(e->a, inInner);
          Exprs(e->b, inInner);
          Exprs(e->c, inInner);
          break;
        default:
          break;  // literals, this, super: nothing to share
      }
    }
  }

  std::unordered_set<std::u16string>* out_;
};

bool HasInnerFunction(const Stmt* list) {
  for (; list; list = list->next)
    if (list->kind == S_FUNCTION && list->fn) return true;
  return false;
}

// The line of a variable of this name that the list declares directly, or 0.
uint32_t VariableLine(const Stmt* list, Str name) {
  for (; list; list = list->next)
    if (list->kind == S_VAR)
      for (const VarItem* v = list->vars; v; v = v->next)
        if (v->name == name) return v->line;
  return 0;
}

// The inner function of this name that the list declares, or null.
const FunctionDecl* InnerFunction(const Stmt* list, Str name) {
  for (; list; list = list->next)
    if (list->kind == S_FUNCTION && list->fn && list->fn->name == name) return list->fn;
  return nullptr;
}

}  // namespace

void CodeGen::CollectShared(Stmt* body, FuncState* fs) {
  CSharedNames(&fs->shared).Statements(body, false);
}

unsigned CodeGen::CellKey(FuncState* fs) {
  unsigned key = Temp(fs);
  LoadInt(fs, key, 0);
  return key;
}

// value < 0: the cell starts holding null.
void CodeGen::NewCell(FuncState* fs, unsigned cell, int value) {
  unsigned mark = fs->freeReg;
  unsigned source = static_cast<unsigned>(value);
  if (value < 0) {
    source = Temp(fs);
    Emit(fs, Encode(OP_LOADNULL, source, 1, 0));
  }
  Emit(fs, Encode(OP_NEWARRAY, cell, source, 1));
  fs->freeReg = mark;
}

void CodeGen::LoadCell(FuncState* fs, unsigned dst, unsigned cell) {
  unsigned mark = fs->freeReg;
  Emit(fs, Encode(OP_GETINDEX, dst, cell, CellKey(fs)));
  fs->freeReg = mark;
}

void CodeGen::StoreCell(FuncState* fs, unsigned cell, unsigned src) {
  unsigned mark = fs->freeReg;
  Emit(fs, Encode(OP_SETINDEX, cell, CellKey(fs), src));
  fs->freeReg = mark;
}

// At a block's start: cells for the shared variables declared in it, then a register (or cell)
// for each inner function's name, then the functions themselves, once every name they may use
// is known.
void CodeGen::HoistInnerFunctions(Stmt* list, FuncState* fs) {
  if (fs->shared.empty() && !HasInnerFunction(list)) return;
  uint32_t blockStart = fs->blockStarts.empty() ? 0 : fs->blockStarts.back();
  for (Stmt* s = list; s; s = s->next) {
    if (s->kind != S_VAR) continue;
    for (VarItem* v = s->vars; v; v = v->next) {
      if (!v->name.n || !fs->shared.count(NameText(v->name))) continue;
      if (InnerFunction(list, v->name)) continue;  // a clash: declared as usual, and reported
      bool seen = false;
      for (uint32_t i = blockStart; i < fs->locals.size(); ++i) seen = seen || fs->locals[i].name == v->name;
      if (seen) continue;  // declared twice: reported at the second declaration
      SetLine(fs, v->line);
      unsigned reg = Temp(fs);
      fs->locals.push_back(LocalVar{v->name, static_cast<uint8_t>(reg), s->type});
      fs->locals.back().cell = true;
      fs->locals.back().hidden = true;
      NewCell(fs, reg, -1);
    }
  }
  std::vector<size_t> slots;  // the local of each inner function, in order
  for (Stmt* s = list; s; s = s->next) {
    if (s->kind != S_FUNCTION || !s->fn) continue;
    SetLine(fs, s->line);
    unsigned reg = Temp(fs);
    // The function is bound before the block's variables, so a clash with a variable declared
    // above it is reported here, at the later of the two lines; one below it reports itself.
    Str name = s->fn->name;
    uint32_t varLine = VariableLine(list, name);
    if (varLine && varLine < s->line) {
      AlreadyDeclared(fs, name, s->line);
      name = Str{nullptr, 0};
    }
    BindLocal(fs, name, 0, reg, s->line);
    LocalVar& local = fs->locals.back();
    local.fn = s->fn;
    local.cell = fs->shared.count(NameText(s->fn->name)) != 0;
    if (local.cell) {
      NewCell(fs, reg, -1);
      if (local.range != 0xFFFFFFFFu) fs->ranges[local.range].cell = true;
    }
    slots.push_back(fs->locals.size() - 1);
  }
  size_t next = 0;
  for (Stmt* s = list; s; s = s->next) {
    if (s->kind != S_FUNCTION || !s->fn) continue;
    SetLine(fs, s->line);
    const LocalVar local = fs->locals[slots[next++]];
    uint32_t index = CompileLambda(s->fn, fs);
    SetLine(fs, s->line);
    if (!local.cell) {
      EmitX(fs, Encode(OP_CLOSURE, local.reg, 0, 0), index);
      continue;
    }
    unsigned mark = fs->freeReg;
    unsigned t = Temp(fs);
    EmitX(fs, Encode(OP_CLOSURE, t, 0, 0), index);
    StoreCell(fs, local.reg, t);
    fs->freeReg = mark;
  }
}

// A shared variable's declaration stores into the cell made at the block's start, and from
// here on the rest of the body sees the name. False: not a shared variable, declare it as usual.
bool CodeGen::DeclareSharedLocal(FuncState* fs, Stmt* s, VarItem* v) {
  uint32_t blockStart = fs->blockStarts.empty() ? 0 : fs->blockStarts.back();
  int found = -1;
  for (uint32_t i = blockStart; i < fs->locals.size(); ++i)
    if (fs->locals[i].hidden && fs->locals[i].name == v->name) found = static_cast<int>(i);
  if (found < 0) return false;
  unsigned mark = fs->freeReg;
  unsigned t = Temp(fs);
  InitialValue(fs, v->init, s->type, t);
  LocalVar& local = fs->locals[static_cast<size_t>(found)];
  StoreCell(fs, local.reg, t);
  fs->freeReg = mark;
  local.hidden = false;
  local.range = static_cast<uint32_t>(fs->ranges.size());
  fs->ranges.push_back(LocalRange{NameText(v->name), local.reg, static_cast<uint32_t>(fs->code.size()), 0xFFFFFFFFu, true});
  return true;
}

// A parameter that inner functions use moves into a cell after its default and conversion;
// a ref parameter is copied back from the cell before every return, so the caller gets it.
void CodeGen::ShareParams(FuncState* fs, FunctionDecl* fn) {
  if (fs->shared.empty()) return;
  size_t count = fs->locals.size();
  const Param* p = fn->params;
  for (size_t i = 0; i < count && p; ++i) {
    LocalVar param = fs->locals[i];
    bool isRef = p->isRef;
    p = p->next;
    if (!fs->shared.count(NameText(param.name))) continue;
    uint32_t here = static_cast<uint32_t>(fs->code.size());
    if (param.range != 0xFFFFFFFFu) fs->ranges[param.range].end = here;
    fs->locals[i].name = Str{nullptr, 0};
    fs->locals[i].range = 0xFFFFFFFFu;
    unsigned cell = Temp(fs);
    NewCell(fs, cell, static_cast<int>(param.reg));
    BindLocal(fs, param.name, param.type, cell, fn->line);
    fs->locals.back().cell = true;
    fs->ranges[fs->locals.back().range].cell = true;
    if (isRef) fs->refCells.emplace_back(param.reg, cell);
  }
}

void CodeGen::WriteBackRefCells(FuncState* fs) {
  unsigned mark = fs->freeReg;
  for (const auto& ref : fs->refCells) {
    // The key's register must lie above the cell, also after the body's blocks were left.
    if (fs->freeReg <= ref.second) fs->freeReg = ref.second + 1;
    LoadCell(fs, ref.first, ref.second);
  }
  fs->freeReg = mark;
}

}  // namespace vantra
