#pragma once
// A loaded byte-code program: the tables of the file, checked and ready to run. Built by
// LoadProgram (Loader.cpp), which refuses any file the byte-code verifier refuses.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ByteCodeFormat.h"
#include "Value.h"

namespace vantra {

struct ClassInfo;
struct FunctionInfo;

// What a CALLM found for a class, or a GETMEMBER/SETMEMBER the field slot (one per instruction
// word): while the object's class is the same, the name needs no looking up.
struct CallSiteCache {
  const ClassInfo* cls = nullptr;
  const FunctionInfo* fn = nullptr;
  uint32_t field = 0;
  bool isMethod = false;
};

struct FunctionInfo {
  uint32_t name = 0, flags = 0, cls = 0, params = 0, registers = 0, file = 0, line = 0;
  std::vector<uint32_t> captures;
  std::vector<uint32_t> code;
  std::vector<LineEntry> lines;
  std::vector<HandlerEntry> handlers;
  std::vector<LocalRange> locals;  // named registers, when compiled for a debugger
  std::u16string displayName;
  mutable std::vector<CallSiteCache> callCache;  // sized like code when loaded
};

struct MemberEntry { uint32_t name, kind, function; };

struct ClassInfo {
  uint32_t name = 0, base = 0, constructor = 0, index = 0;
  std::vector<uint32_t> fields;  // String constant per slot
  std::vector<MemberEntry> members;
  std::vector<uint32_t> interfaces;
  std::u16string displayName;
  // By String constant index (constants are unique, so the index is the name).
  std::unordered_map<uint32_t, uint32_t> fieldByName;    // -> slot
  std::unordered_map<uint32_t, uint32_t> methodByName;   // -> function
  std::unordered_map<uint32_t, uint32_t> getterByName;
  std::unordered_map<uint32_t, uint32_t> setterByName;
  std::unordered_map<uint32_t, uint32_t> operatorByName;
  int32_t toStringMethod = -1;
  int32_t disposeMethod = -1;
};

struct GlobalInfo { uint32_t name, flags, library; };

// A constant before the heap exists: strings are made into heap strings by the machine.
struct ConstantInfo {
  uint32_t kind = 0;
  int64_t i = 0;
  double d = 0;
  std::u16string s;
};

struct Program {
  bool isPage = false;
  uint32_t mainFunction = 0xFFFFFFFFu;
  std::vector<std::u16string> files;
  std::vector<ConstantInfo> constants;
  std::vector<GlobalInfo> globals;
  std::vector<FunctionInfo> functions;
  std::vector<ClassInfo> classes;
  std::unordered_map<std::u16string, uint32_t> stringConstant;  // text -> constant index

  // The file index and line of the instruction at pc, or false when the table has none.
  bool LineOf(const FunctionInfo& fn, uint32_t pc, uint32_t* file, uint32_t* line) const;
};

// Returns false with a message ("invalid byte code: ...") when the file is refused.
bool LoadProgram(const uint8_t* data, size_t size, Program* out, std::string* error);

}  // namespace vantra
