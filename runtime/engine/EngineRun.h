#pragma once
// Loads byte code into a machine and runs it; shared by every engine and template.
#include <string>
#include <vector>

#include "EngineHost.h"

namespace vantra {

// Returns the program's exit code. *error is empty after a normal end, else the text to show:
// "invalid byte code: ..." (exit code 3) or the uncaught exception's report (exit code 1).
int RunByteCode(const std::vector<uint8_t>& bytes, const std::vector<std::u16string>& args,
                CEngineHost* host, std::u16string* error);

}  // namespace vantra
