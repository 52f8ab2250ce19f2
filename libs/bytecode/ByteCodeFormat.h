#pragma once
// Constants of the byte-code file (docs/bytecode.md): header, section tags and record flags.
// Shared by the compiler and the runtime. Portable: no Windows headers.
#include <cstdint>
#include <string>

namespace vantra {

constexpr uint8_t kMagic[4] = {'V', 'X', 'B', 'C'};
constexpr uint16_t kVersionMajor = 1;
constexpr uint16_t kVersionMinor = 0;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint32_t kMaxRegisters = 250;

constexpr uint32_t kHeaderFlagPage = 1;

constexpr uint32_t SectionTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kTagFile = SectionTag('F', 'I', 'L', 'E');
constexpr uint32_t kTagConstants = SectionTag('C', 'N', 'S', 'T');
constexpr uint32_t kTagGlobals = SectionTag('G', 'L', 'O', 'B');
constexpr uint32_t kTagFunctions = SectionTag('F', 'U', 'N', 'C');
constexpr uint32_t kTagClasses = SectionTag('C', 'L', 'A', 'S');
// Optional, after the five: the names of each function's locals, for debuggers.
constexpr uint32_t kTagLocals = SectionTag('L', 'O', 'C', 'L');

enum ConstKind : uint32_t { CK_INT = 1, CK_DOUBLE = 2, CK_STRING = 3, CK_MONEY = 4 };

enum GlobalFlag : uint32_t {
  GF_VARIABLE = 0, GF_HOST_OBJECT = 1, GF_HOST_FUNCTION = 2, GF_STATIC_FIELD = 4
};

enum FunctionFlag : uint32_t {
  FF_METHOD = 1u << 0, FF_STATIC = 1u << 1, FF_VIRTUAL = 1u << 2, FF_CONSTRUCTOR = 1u << 3,
  FF_GETTER = 1u << 4, FF_SETTER = 1u << 5, FF_OPERATOR = 1u << 6, FF_LAMBDA = 1u << 7,
  FF_CHUNK = 1u << 8,
  FF_VARARGS = 1u << 9  // the last parameter receives an Array of the arguments past the others
};

constexpr uint32_t kCaptureFromUpvalue = 0x80000000u;

enum MemberKind : uint32_t { MK_METHOD = 1, MK_GETTER = 2, MK_SETTER = 3, MK_OPERATOR = 4 };

// A function's line table row: from instruction pc on, the code is from this file and line.
struct LineEntry {
  uint32_t pc, file, line;
};

// A named local of a function: register reg holds it for the instructions in [start, end).
// cell: the register holds the variable's cell (a one-element Array shared with inner
// functions), written in the file as bit 31 of the register.
struct LocalRange {
  std::u16string name;
  uint32_t reg, start, end;
  bool cell = false;
};

constexpr uint32_t kLocalInCell = 0x80000000u;

// A function's handler table row: a throw in [start, end) lands at handler with the value in reg.
struct HandlerEntry {
  uint32_t start, end, handler, reg;
};

}  // namespace vantra
