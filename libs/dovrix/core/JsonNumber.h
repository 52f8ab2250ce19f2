#pragma once
// Number nodes: their exact text, and that text read as a machine number.
//
// The text of a JSON number uses fifteen characters (0-9 . - + e E), so a number node keeps
// four bits a character: character i in the low (even i) or high (odd i) half of byte i / 2
// behind the node. Numbers are most of the nodes of a large document, and this halves them.
#include <cstddef>
#include <cstdint>

#include "JsonNode.h"

namespace dovrix {

// Packs `length` characters of number text (already checked against the grammar).
void JsonPackNumber(const char16_t* chars, size_t length, JsonNode* number);
inline char16_t JsonNumberChar(const JsonNode* number, size_t i) {
  static const char16_t kChars[] = u"0123456789.-+eE";
  uint8_t packed = reinterpret_cast<const uint8_t*>(number + 1)[i / 2];
  return kChars[(i & 1) ? packed >> 4 : packed & 15];
}
// Writes the node's length characters to `out`.
void JsonUnpackNumber(const JsonNode* number, char16_t* out);

// The nearest double; kJsonOverflow when the magnitude is beyond the double range.
JsonResult JsonNumberToDouble(const JsonNode* number, double* value);
// Only for integer text (no fraction, no exponent); kJsonOverflow outside the 64-bit range,
// kJsonWrongKind for other text.
JsonResult JsonNumberToInt64(const JsonNode* number, int64_t* value);

}  // namespace dovrix
