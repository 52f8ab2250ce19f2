#pragma once
// Writes a generated program as a byte-code file (docs/bytecode.md).
#include <cstdint>
#include <vector>

#include "Program.h"

namespace vantra {

void WriteByteCode(Program& program, const std::vector<ClassInfo*>& classes, std::vector<uint8_t>* out);

}  // namespace vantra
