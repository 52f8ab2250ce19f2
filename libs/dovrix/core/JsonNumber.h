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
// The four-bit codes of at most kJsonInlineDigits characters of number text, character i in
// bits 4i to 4i + 3, the unused codes all ones: what an entry holding the number keeps.
uint64_t JsonNumberCodes(const char16_t* chars, size_t length);
// A node of its own on the heap, with one reference, for a number (also one held in an entry
// and read with JsonEntryNode), so that it can be handed out.
JsonResult JsonCopyNumber(const JsonNode* number, JsonNode** out);
// Writes the node's length characters to `out`.
void JsonUnpackNumber(const JsonNode* number, char16_t* out);

// The nearest double; kJsonOverflow when the magnitude is beyond the double range.
JsonResult JsonNumberToDouble(const JsonNode* number, double* value);
// Only for integer text (no fraction, no exponent); kJsonOverflow outside the 64-bit range,
// kJsonWrongKind for other text.
JsonResult JsonNumberToInt64(const JsonNode* number, int64_t* value);

}  // namespace dovrix
