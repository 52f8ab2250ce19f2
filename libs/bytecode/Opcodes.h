#pragma once
// The byte code's instruction set, shared by the compiler and the runtime, made from the one
// table in OpcodeList.h (docs/bytecode.md has the semantics). An instruction is one 32-bit word:
// op in bits 0-7, A in 8-15, B in 16-23, C in 24-31 (Bx = bits 16-31 unsigned, sBx the same bits
// signed). Opcodes marked "+X" are followed by one more 32-bit word X. Portable: no Windows
// headers.
#include <cstdint>

namespace vantra {

enum Opcode : uint8_t {
#define VX_OP(name, shape) OP_##name,
#include "OpcodeList.h"
#undef VX_OP
  OP_COUNT
};

// What an instruction's operands are, and so how the verifier checks them. "reg" is a register
// below the function's count; a list is a run of registers that must fit.
enum OpShape : uint8_t {
  SHAPE_NONE,          // no operand
  SHAPE_A,             // A reg (B, C or sBx are immediates)
  SHAPE_AB,            // A, B regs (C an immediate)
  SHAPE_AC,            // A, C regs (B a field slot)
  SHAPE_ABC,           // A, B, C regs
  SHAPE_A_SPAN,        // A..A+B-1 regs, B at least 1
  SHAPE_A_LIST,        // A reg, B..B+C-1 regs
  SHAPE_A_PAIRS,       // A reg, B..B+2C-1 regs
  SHAPE_A_UPV,         // A reg, B a capture of the function
  SHAPE_A_CONST,       // A reg, X a constant
  SHAPE_A_GLOBAL,      // A reg, X a global
  SHAPE_A_CLASS,       // A reg, X a class
  SHAPE_A_FUNC,        // A reg, X a function whose captures the current function can give
  SHAPE_AB_NAME,       // A, B regs, X a String constant
  SHAPE_AB_CONV,       // A, B regs, C a declared type
  SHAPE_JUMP,          // X a jump to an instruction start
  SHAPE_A_JUMP,        // A reg, X a jump
  SHAPE_AB_JUMP,       // A, B regs, X a jump
  SHAPE_CALL,          // A..A+B regs
  SHAPE_CALL_FUNC,     // A..A+B regs, X a function
  SHAPE_CALL_NAME,     // A..A+B regs, X a String constant
  SHAPE_CALL_BUILTIN,  // A..A+B regs, C a built-in taking B arguments
};

constexpr OpShape kOpShapes[OP_COUNT] = {
#define VX_OP(name, shape) SHAPE_##shape,
#include "OpcodeList.h"
#undef VX_OP
};

constexpr const char* kOpNames[OP_COUNT] = {
#define VX_OP(name, shape) #name,
#include "OpcodeList.h"
#undef VX_OP
};

// The shapes whose instruction is followed by an X word.
constexpr bool ShapeHasX(OpShape s) {
  return s == SHAPE_A_CONST || s == SHAPE_A_GLOBAL || s == SHAPE_A_CLASS || s == SHAPE_A_FUNC ||
         s == SHAPE_AB_NAME || s == SHAPE_JUMP || s == SHAPE_A_JUMP || s == SHAPE_AB_JUMP ||
         s == SHAPE_CALL_FUNC || s == SHAPE_CALL_NAME;
}

inline bool OpHasX(unsigned op) { return op < OP_COUNT && ShapeHasX(kOpShapes[op]); }

inline uint32_t Encode(unsigned op, unsigned a, unsigned b, unsigned c) {
  return op | (a << 8) | (b << 16) | (c << 24);
}
inline uint32_t EncodeBx(unsigned op, unsigned a, unsigned bx) { return op | (a << 8) | (bx << 16); }
inline unsigned OpOf(uint32_t w) { return w & 0xFF; }
inline unsigned AOf(uint32_t w) { return (w >> 8) & 0xFF; }
inline unsigned BOf(uint32_t w) { return (w >> 16) & 0xFF; }
inline unsigned COf(uint32_t w) { return w >> 24; }
inline int SBxOf(uint32_t w) { return static_cast<int16_t>(w >> 16); }
inline int SCOf(uint32_t w) { return static_cast<int8_t>(w >> 24); }

// Declared types (operand C of OP_CONV).
enum ConvType : uint8_t {
  CONV_INT = 1, CONV_LONG = 2, CONV_DOUBLE = 3, CONV_FLOAT = 4, CONV_BOOL = 5, CONV_STRING = 6,
  CONV_MONEY = 7, CONV_ARRAY = 8, CONV_MAP = 9
};

// Value kinds, as typeof returns them and the built-in enum VXType names them.
enum ValueKind : uint8_t {
  VK_NULL = 0, VK_BOOL = 1, VK_INT = 2, VK_DOUBLE = 3, VK_MONEY = 4, VK_STRING = 5, VK_ARRAY = 6,
  VK_MAP = 7, VK_OBJECT = 8, VK_FUNCTION = 9, VK_FIBER = 10, VK_HANDLE = 11
};

}  // namespace vantra
