#pragma once
// Reads and checks a byte-code file (docs/bytecode.md): every count, index, register and jump is
// checked against the file and its tables, so that a runtime can trust what it accepts. The one
// verifier: the runtime's loader, the tests and the fuzzer all go through ReadByteCode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteCodeFormat.h"

namespace vantra {

struct RConstant {
  uint32_t kind;
  int64_t i;
  double d;
  std::u16string s;
};

struct RGlobal {
  uint32_t name, flags, library;
};

struct RFunction {
  uint32_t name, flags, cls, params, registers, file, line;
  std::vector<uint32_t> captures;
  std::vector<uint32_t> code;
  std::vector<LineEntry> lines;
  std::vector<HandlerEntry> handlers;
  std::vector<LocalRange> locals;  // empty unless the file has the LOCL section
};

struct RMember {
  uint32_t name, kind, function;
};

struct RClass {
  uint32_t name, base, constructor;
  std::vector<uint32_t> fields;
  std::vector<RMember> members;
  std::vector<uint32_t> interfaces;
};

struct Module {
  uint16_t major = 0, minor = 0;
  uint32_t flags = 0, chunk = 0, main = 0;
  std::vector<std::u16string> files;
  std::vector<RConstant> constants;
  std::vector<RGlobal> globals;
  std::vector<RFunction> functions;
  std::vector<RClass> classes;
};

// Returns true when the file is well formed; otherwise false with a reason (error may be null).
bool ReadByteCode(const uint8_t* data, size_t size, Module* module, std::string* error);

// The source line of the instruction at pc (0 when none), from the function's line table.
uint32_t LineOfPc(const RFunction& f, uint32_t pc, uint32_t* file);

// One instruction per line ("12  ADD r3 r1 r2"), for tests and for reading by people.
std::string Disassemble(const Module& module);

}  // namespace vantra
