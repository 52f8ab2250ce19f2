#pragma once
// Go to definition and find references from a line and column: what the name there means is
// decided by SymbolIndex, over a file, the files it includes and any other files given (a
// project's files), so that a use in one file finds a declaration in another.
#include <cstdint>
#include <string>
#include <vector>

#include "Definitions.h"
#include "SourceLoader.h"

namespace vantra {

struct Reference {
  std::u16string file;      // full path
  uint32_t line;            // from 1
  uint32_t column;          // from 1, in UTF-16 units
  uint32_t length;
  std::u16string lineText;  // the whole line, without its line break
};

// The declaration of the name at line and column of `file`. When the index ties no declaration to
// that place (a member of an object whose class is not known, a name of no declaration), every
// definition of the word there, as FindDefinitions lists them. Returns 0 or the failure of
// reading `file`.
int32_t DefinitionAt(const std::u16string& file, uint32_t line, uint32_t column, const std::vector<std::u16string>& others,
                     SourceLoader* loader, std::vector<Definition>* out);

// Every use of the symbol at line and column of `file` (its declaration included) in `file`, the
// other files and the files they include: by file in the order they were read, then by place.
// Empty when no symbol is known there.
int32_t ReferencesAt(const std::u16string& file, uint32_t line, uint32_t column, const std::vector<std::u16string>& others,
                     SourceLoader* loader, std::vector<Reference>* out);

}  // namespace vantra
