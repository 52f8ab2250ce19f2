#pragma once
// Writes a generated program as a byte-code file (docs/bytecode.md).
#include <cstdint>
#include <vector>

#include "CompileUnit.h"

namespace vantra {

void WriteByteCode(CompileUnit& program, const std::vector<ClassEntry*>& classes, std::vector<uint8_t>* out);

}  // namespace vantra
