#pragma once
// The compile of a program: reads the starting file and its includes through a SourceLoader,
// parses, resolves and generates, and writes the byte code only when there was no error.
#include <cstdint>
#include <string>
#include <vector>

#include "SourceLoader.h"

namespace vantra {

// Failure codes, as the DLL returns them.
constexpr int32_t kCompileErrors = static_cast<int32_t>(0x8007000D);

class CompileStatus {
 public:
  virtual ~CompileStatus() = default;
  // code: kCompileErrors for errors in the text, or the loader's failure code.
  virtual void Error(int32_t code, const std::u16string& file, uint32_t line, const std::u16string& message) = 0;
};

struct CompileStats {
  uint32_t files = 0;
  uint64_t lines = 0;
  uint32_t errors = 0;
  size_t treeBytes = 0;
};

// Returns 0 with the byte code in `out`, kCompileErrors, or the first read failure's code; `out`
// is left empty on failure. maxErrors: stop after that many errors (0: no limit).
int32_t CompileProgram(const std::u16string& path, SourceLoader* loader, CompileStatus* status,
                       uint32_t maxErrors, std::vector<uint8_t>* out, CompileStats* stats = nullptr,
                       bool debugNames = false);

}  // namespace vantra
