#pragma once
// Reading a number node's exact text as a machine number.
#include <cstdint>

#include "JsonNode.h"

namespace dovrix {

// The nearest double; kJsonOverflow when the magnitude is beyond the double range.
JsonResult JsonNumberToDouble(const JsonNode* number, double* value);
// Only for integer text (no fraction, no exponent); kJsonOverflow outside the 64-bit range,
// kJsonWrongKind for other text.
JsonResult JsonNumberToInt64(const JsonNode* number, int64_t* value);

}  // namespace dovrix
