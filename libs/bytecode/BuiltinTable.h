#pragma once
// The built-in functions every engine provides, shared by the compiler (which checks calls and
// emits CALLB with the id) and the runtime (which dispatches on the id). The id is the row's
// position; rows never move within a major byte-code version. Portable: no Windows headers.
#include <cstdint>

namespace vantra {

struct BuiltinInfo {
  const char16_t* name;
  uint8_t minArgs;
  uint8_t maxArgs;  // kBuiltinVariadic: any number from minArgs up to 250
};

constexpr uint8_t kBuiltinVariadic = 255;

// Built-in ids: BI_ and the script's name of the built-in.
enum BuiltinId : uint8_t {
#define VX_BUILTIN(name, minArgs, maxArgs) BI_##name,
#include "BuiltinList.h"
#undef VX_BUILTIN
  BI_COUNT
};

constexpr unsigned kBuiltinCount = BI_COUNT;
constexpr unsigned kFirstJsonBuiltin = BI_JSONParse;  // the JSON built-ins run to JSONFormat

constexpr BuiltinInfo kBuiltins[kBuiltinCount] = {
#define VARIADIC kBuiltinVariadic
#define VX_BUILTIN(name, minArgs, maxArgs) {u"" #name, minArgs, maxArgs},
#include "BuiltinList.h"
#undef VX_BUILTIN
#undef VARIADIC
};

// The id of a built-in by name, or -1. Linear: the compiler keeps its own hash of names.
int FindBuiltin(const char16_t* name, unsigned length);

}  // namespace vantra
