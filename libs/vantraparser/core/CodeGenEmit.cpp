// Emitting instructions, jumps, the line table, registers and local variables.
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

// A zero line keeps the current one, so callers without a position leave the line table unchanged.
void CodeGen::SetLine(FuncState* fs, uint32_t line) {
  if (line) fs->line = line;
}

// A line entry is added only when the file or line changes. If the last entry already starts at
// this pc, it is overwritten instead, so no two entries share a pc.
uint32_t CodeGen::Emit(FuncState* fs, uint32_t word) {
  uint32_t pc = static_cast<uint32_t>(fs->code.size());
  if (fs->lines.empty() || fs->lines.back().line != fs->line || fs->lines.back().file != fs->file) {
    if (!fs->lines.empty() && fs->lines.back().pc == pc) fs->lines.back() = LineEntry{pc, fs->file, fs->line};
    else fs->lines.push_back(LineEntry{pc, fs->file, fs->line});
  }
  fs->code.push_back(word);
  return pc;
}

// Returns the index of the X word so a jump target can be patched into it later.
uint32_t CodeGen::EmitX(FuncState* fs, uint32_t word, uint32_t x) {
  Emit(fs, word);
  fs->code.push_back(x);
  return static_cast<uint32_t>(fs->code.size() - 1);
}

uint32_t CodeGen::EmitJump(FuncState* fs, unsigned op, unsigned a) { return EmitX(fs, Encode(op, a, 0, 0), 0); }

// Offsets count from the word after the instruction, which is the word after X.
void CodeGen::PatchTo(FuncState* fs, uint32_t xWord, uint32_t target) {
  // The offset is stored as a two's-complement word. With X at 10, target 20 gives 9 and target 4
  // gives -7 (0xFFFFFFF9).
  fs->code[xWord] = static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(xWord + 1));
}

void CodeGen::PatchHere(FuncState* fs, uint32_t xWord) { PatchTo(fs, xWord, static_cast<uint32_t>(fs->code.size())); }

void CodeGen::EmitJumpBack(FuncState* fs, uint32_t target) {
  uint32_t x = EmitJump(fs, OP_JMP, 0);
  PatchTo(fs, x, target);
}

// maxReg keeps the high-water mark that becomes the function's register count. Past the limit, the
// error is reported once per function and the last valid register is returned, so generation can
// continue with in-range register numbers while errors_ makes Run fail.
uint32_t CodeGen::Temp(FuncState* fs) {
  uint32_t r = fs->freeReg++;
  if (fs->freeReg > fs->maxReg) fs->maxReg = fs->freeReg;
  if (r >= kMaxRegisters) {
    if (!fs->tooManyRegisters) {
      fs->tooManyRegisters = true;
      Error(fs, fs->line, Msg("the function needs more than 250 registers (too many variables or nested values)"));
    }
    return kMaxRegisters - 1;
  }
  return r;
}

void CodeGen::LoadConstant(FuncState* fs, unsigned reg, uint32_t k) { EmitX(fs, Encode(OP_LOADK, reg, 0, 0), k); }

void CodeGen::LoadInt(FuncState* fs, unsigned reg, int64_t v) {
  // Values that fit a signed 16-bit immediate use LOADI: -1 is encoded as 0xFFFF. 40000 does not
  // fit and goes through the constant pool.
  if (v >= -32768 && v <= 32767) Emit(fs, EncodeBx(OP_LOADI, reg, static_cast<uint16_t>(static_cast<int16_t>(v))));
  else LoadConstant(fs, reg, p_->constants.Int(v));
}

void CodeGen::LoadDefault(FuncState* fs, unsigned reg, uint8_t type) {
  switch (type) {
    case CONV_INT: case CONV_LONG: LoadInt(fs, reg, 0); break;
    case CONV_DOUBLE: case CONV_FLOAT: LoadConstant(fs, reg, p_->constants.Double(0.0)); break;
    case CONV_BOOL: Emit(fs, Encode(OP_LOADBOOL, reg, 0, 0)); break;
    case CONV_STRING: LoadConstant(fs, reg, p_->constants.String(u"", 0)); break;
    case CONV_MONEY: LoadConstant(fs, reg, p_->constants.Money(0)); break;
    case CONV_ARRAY: Emit(fs, Encode(OP_NEWARRAY, reg, 0, 0)); break;
    case CONV_MAP: Emit(fs, Encode(OP_NEWMAP, reg, 0, 0)); break;
    default: Emit(fs, Encode(OP_LOADNULL, reg, 1, 0)); break;
  }
}

void CodeGen::EnterBlock(FuncState* fs) { fs->blockStarts.push_back(static_cast<uint32_t>(fs->locals.size())); }

// Closes the live ranges of this block's named locals at the current pc, then drops those locals.
// Registers are freed down to one past the last surviving local, or to 1 when register 0 holds
// this. For example, with locals in registers 0–3 and the block begun at local 2, freeReg becomes
// 2.
void CodeGen::LeaveBlock(FuncState* fs) {
  uint32_t start = fs->blockStarts.back();
  fs->blockStarts.pop_back();
  for (size_t i = start; i < fs->locals.size(); ++i)
    if (fs->locals[i].range != 0xFFFFFFFFu) fs->ranges[fs->locals[i].range].end = static_cast<uint32_t>(fs->code.size());
  fs->locals.resize(start);
  fs->freeReg = fs->locals.empty() ? (fs->hasThis ? 1 : 0) : fs->locals.back().reg + 1u;
}

// The local takes the next register; the caller has already put its value there or will.
unsigned CodeGen::DeclareLocal(FuncState* fs, Str name, uint8_t type, uint32_t line) {
  unsigned reg = Temp(fs);
  BindLocal(fs, name, type, reg, line);
  return reg;
}

// Names a register already reserved with Temp, the next one after the block's locals.
void CodeGen::BindLocal(FuncState* fs, Str name, uint8_t type, unsigned reg, uint32_t line) {
  // The duplicate check covers only the current block, so names from outer blocks may be shadowed.
  // Unnamed hidden registers are never checked, and a duplicate is still bound after the error.
  if (name.n) {
    uint32_t start = fs->blockStarts.empty() ? 0 : fs->blockStarts.back();
    for (uint32_t i = start; i < fs->locals.size(); ++i)
      if (fs->locals[i].name == name) {
        AlreadyDeclared(fs, name, line);
        break;
      }
  }
  fs->locals.push_back(LocalVar{name, static_cast<uint8_t>(reg), type});
  if (name.n) {
    // Open until its block ends; the function's end closes what is left.
    fs->locals.back().range = static_cast<uint32_t>(fs->ranges.size());
    uint32_t here = static_cast<uint32_t>(fs->code.size());
    // The range stays open (all ones) until LeaveBlock or the function's end sets its end.
    fs->ranges.push_back(LocalRange{std::u16string(name.p, name.n), reg, here, 0xFFFFFFFFu});
  }
  // Any temporaries above reg are released here.
  fs->freeReg = reg + 1;
  if (fs->freeReg > fs->maxReg) fs->maxReg = fs->freeReg;
}

void CodeGen::AlreadyDeclared(FuncState* fs, Str name, uint32_t line) {
  std::u16string m = Quote(name.p, name.n);
  Append(m, " is already declared in this block");
  Error(fs, line, m);
}

int CodeGen::FindLocal(FuncState* fs, Str name, bool withHidden) {
  // Searches from the newest local backwards, so an inner declaration shadows an outer one. Hidden
  // locals are matched only when withHidden is set.
  for (size_t i = fs->locals.size(); i-- > 0;)
    if (fs->locals[i].name == name && (withHidden || !fs->locals[i].hidden)) return static_cast<int>(i);
  return -1;
}

void CodeGen::ErrorAt(uint32_t file, uint32_t line, const std::u16string& message) {
  // The error is counted even when there is no diagnostic sink to report it to.
  ++errors_;
  if (diag_) diag_->Error(file, line, message);
}

void CodeGen::Error(FuncState* fs, uint32_t line, const std::u16string& message) {
  ErrorAt(fs->file, line ? line : fs->line, message);
}

}  // namespace vantra
