#pragma once
// A second, independent JSON reader beside the core for the native fuzz build: the same input
// must be accepted or refused alike (where the two differ by design, below), and read alike.
#include <cstddef>
#include <vector>

#include "JsonNode.h"

namespace dovrix_fuzz {

// Aborts when the core and the second reader disagree about `text`:
// - acceptance: each must accept what the other accepts, except that the core also keeps lone
//   escaped high surrogates and numbers beyond the double range (it keeps their text), the
//   second reader stops at a NUL character, and the core refuses nesting deeper than
//   kJsonMaxDepth (and nothing shallower);
// - values: kinds, strings code unit for code unit, numbers as doubles and 64-bit integers,
//   array order; repeated member names as JSON.parse reads them (first place, last value);
// - written text: `compact` (the core's compact writing of `root`) is read back by the second
//   reader as the same document, has no white space outside strings, and escapes exactly the
//   characters that must be escaped.
void CheckAgainstSecondReader(const char16_t* text, size_t length, dovrix::JsonResult parsed,
                              const dovrix::JsonNode* root, const std::vector<char16_t>& compact);

}  // namespace dovrix_fuzz
