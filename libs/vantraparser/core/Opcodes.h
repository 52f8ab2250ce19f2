#pragma once
// The byte code's instruction set, shared by the compiler and the runtime (docs/bytecode.md has
// the semantics). An instruction is one 32-bit word: op in bits 0-7, A in 8-15, B in 16-23, C in
// 24-31 (Bx = bits 16-31 unsigned, sBx the same bits signed). Opcodes marked "+X" are followed by
// one more 32-bit word X. Portable: no Windows headers.
#include <cstdint>

namespace vantra {

enum Opcode : uint8_t {
  OP_NOP = 0,
  OP_MOVE = 1,        // A B      R[A] = R[B]
  OP_LOADNULL = 2,    // A B      R[A..A+B-1] = null
  OP_LOADBOOL = 3,    // A B      R[A] = (B != 0)
  OP_LOADI = 4,       // A sBx    R[A] = int sBx
  OP_LOADK = 5,       // A +X     R[A] = K[X]
  OP_GETGLOBAL = 6,   // A +X     R[A] = G[X]
  OP_SETGLOBAL = 7,   // A +X     G[X] = R[A]
  OP_GETUPV = 8,      // A B      R[A] = U[B]
  OP_SETUPV = 9,      // A B      U[B] = R[A]
  OP_GETFIELD = 10,   // A B C    R[A] = R[B].field[C]
  OP_SETFIELD = 11,   // A B C    R[A].field[B] = R[C]
  OP_GETMEMBER = 12,  // A B +X   R[A] = R[B].(K[X])
  OP_SETMEMBER = 13,  // A B +X   R[A].(K[X]) = R[B]
  OP_GETINDEX = 14,   // A B C    R[A] = R[B][R[C]]
  OP_SETINDEX = 15,   // A B C    R[A][R[B]] = R[C]
  OP_NEWARRAY = 16,   // A B C    R[A] = [R[B], ..., R[B+C-1]]
  OP_APPEND = 17,     // A B C    append R[B..B+C-1] to the array R[A]
  OP_NEWMAP = 18,     // A B C    R[A] = {R[B]: R[B+1], ...} (C pairs)
  OP_NEWOBJ = 19,     // A +X     R[A] = new instance of class X, every field null
  OP_ADD = 20,        // A B C    R[A] = R[B] + R[C]
  OP_SUB = 21,
  OP_MUL = 22,
  OP_DIV = 23,
  OP_MOD = 24,
  OP_BAND = 25,
  OP_BOR = 26,
  OP_BXOR = 27,
  OP_SHL = 28,
  OP_SHR = 29,
  OP_EQ = 30,         // A B C    R[A] = (R[B] == R[C])
  OP_NE = 31,
  OP_LT = 32,
  OP_LE = 33,
  OP_NOT = 34,        // A B      R[A] = !truthy(R[B])
  OP_NEG = 35,        // A B      R[A] = -R[B]
  OP_BNOT = 36,       // A B      R[A] = ~R[B]
  OP_ADDI = 37,       // A B sC   R[A] = R[B] + sC (C read as signed 8 bits)
  OP_JMP = 38,        // +X       pc += int32(X)
  OP_JMPT = 39,       // A +X     if truthy(R[A]) pc += int32(X)
  OP_JMPF = 40,       // A +X     if !truthy(R[A]) pc += int32(X)
  OP_CALL = 41,       // A B      R[A] = R[A](R[A+1..A+B])
  OP_CALLF = 42,      // A B +X   R[A] = function X (R[A] = this for methods, args R[A+1..A+B])
  OP_CALLM = 43,      // A B +X   R[A] = R[A].(K[X])(R[A+1..A+B])
  OP_CALLB = 44,      // A B C    R[A] = built-in C (R[A+1..A+B])
  OP_RETURN = 45,     // A        return R[A]
  OP_RETNULL = 46,    //          return null
  OP_CLOSURE = 47,    // A +X     R[A] = closure of function X with its captures
  OP_CONV = 48,       // A B C    R[A] = convert R[B] to declared type C
  OP_THROW = 49,      // A        throw R[A]
  OP_ITER = 50,       // A B      R[A] = iterator over R[B]
  OP_NEXT = 51,       // A B +X   if R[A] has more: R[B] = next item; else pc += int32(X)
  OP_DELINDEX = 52,   // A B      remove R[B] from the array or map R[A]
  OP_DELOBJ = 53,     // A        dispose of the object R[A]
  OP_FIBER = 54,      // A B      R[A] = new fiber calling R[A](R[A+1..A+B])
  OP_COUNT = 55
};

// The opcodes followed by an X word.
inline bool OpHasX(unsigned op) {
  switch (op) {
    case OP_LOADK: case OP_GETGLOBAL: case OP_SETGLOBAL: case OP_GETMEMBER: case OP_SETMEMBER:
    case OP_NEWOBJ: case OP_JMP: case OP_JMPT: case OP_JMPF: case OP_CALLF: case OP_CALLM:
    case OP_CLOSURE: case OP_NEXT:
      return true;
    default:
      return false;
  }
}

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
