#pragma once
// Finds every definition of a name in a file and the files it includes, in source order, also
// in files with syntax errors (the parser recovers and keeps what it recognised).
#include <cstdint>
#include <string>
#include <vector>

#include "SourceLoader.h"

namespace vantra {

struct Definition {
  std::u16string file;   // full path
  uint32_t line;         // from 1
  const char16_t* type;  // "function", "class", "method", ... (static text)
};

// Returns 0 or the failure code of reading the starting file; included files that cannot be
// read are passed over.
int32_t FindDefinitions(const std::u16string& startFile, const std::u16string& name, SourceLoader* loader,
                        std::vector<Definition>* out);

}  // namespace vantra
