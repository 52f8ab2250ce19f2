#pragma once
// Completion: the names that can be written at a position of a script, for an editor's
// completion list and signature help. Works on half-typed text: the parser recovers, and what
// it recognised before the position is enough.
#include <cstdint>
#include <string>
#include <vector>

#include "SourceLoader.h"

namespace vantra {

enum CompletionKind : uint8_t {
  CK_KEYWORD, CK_LOCAL, CK_PARAMETER, CK_VARIABLE, CK_FUNCTION, CK_CLASS, CK_INTERFACE, CK_ENUM,
  CK_ENUM_MEMBER, CK_NAMESPACE, CK_FIELD, CK_METHOD, CK_PROPERTY, CK_BUILTIN
};

// "keyword", "local", "parameter", ... (static text).
const char16_t* CompletionKindText(CompletionKind kind);

struct CompletionItem {
  std::u16string name;
  CompletionKind kind;
  bool callable;
  std::vector<std::u16string> params;  // callables: one entry per parameter, as written
};

// The items at `offset` (UTF-16 units from the start) of `file` as the loader reads it: after
// "name." the members of what name is (a class's object, a namespace, an enum, an array or a
// map), otherwise every name visible there, the built-ins and the keywords. Items are unique by
// name (an inner declaration hides an outer one) and sorted without case. Returns 0 or the
// failure of reading `file`; an unknown receiver gives an empty list.
int32_t FindCompletions(const std::u16string& file, uint32_t offset, SourceLoader* loader,
                        std::vector<CompletionItem>* out);

// "s, start[, length]" → "s", "start", "[length]".
void SplitParameterText(const char16_t* text, std::vector<std::u16string>* out);

}  // namespace vantra
