/*
 * Converts number text to and from the four-bit codes kept behind a number node, and reads those
 * codes as a double through strtod or as an int64 one digit at a time. Both readers refuse nodes
 * that are not numbers, and they report magnitudes out of range as kJsonOverflow.
 */
#include "JsonNumber.h"

#include <cmath>
#include <cstdlib>

#include "JsonMemory.h"

namespace dovrix {

void JsonPackNumber(const char16_t* chars, size_t length, JsonNode* number) {
  auto* out = reinterpret_cast<uint8_t*>(number + 1);
  for (size_t i = 0; i < length; ++i) {
    char16_t c = chars[i];
    uint8_t code;
    if (c >= u'0' && c <= u'9') {
      code = static_cast<uint8_t>(c - u'0');
    } else {
      switch (c) {
        case u'.': code = 10; break;
        case u'-': code = 11; break;
        case u'+': code = 12; break;
        case u'e': code = 13; break;
        default: code = 14; break;  // 'E'
      }
    }
    // An even character sets the whole byte, which clears the high half for the odd character
    // after it; e.g. "-1" gives byte 0x1B, with code 11 low and code 1 high.
    if (i & 1) {
      out[i / 2] = static_cast<uint8_t>(out[i / 2] | (code << 4));
    } else {
      out[i / 2] = code;
    }
  }
}

void JsonUnpackNumber(const JsonNode* number, char16_t* out) {
  for (size_t i = 0; i < number->length; ++i) out[i] = JsonNumberChar(number, i);
}

JsonResult JsonNumberToDouble(const JsonNode* number, double* value) {
  if (!number || number->kind != JsonKind::Number || !value) return kJsonInvalidArg;
  // strtod reads 8-bit text; the number text is plain ASCII by its grammar.
  char local[64];
  char* text = local;
  size_t length = number->length;
  // Text of 64 characters or more gets a heap buffer, one byte longer for the terminator.
  if (length >= sizeof(local)) {
    text = static_cast<char*>(JsonAllocate(length + 1));
    if (!text) return kJsonOutOfMemory;
  }
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(JsonNumberChar(number, i));
  text[length] = 0;
  double d = strtod(text, nullptr);
  if (text != local) JsonFree(text);
  if (std::isinf(d)) return kJsonOverflow;
  *value = d;
  return kJsonOk;
}

JsonResult JsonNumberToInt64(const JsonNode* number, int64_t* value) {
  if (!number || number->kind != JsonKind::Number || !value) return kJsonInvalidArg;
  size_t i = 0;
  size_t length = number->length;
  bool negative = length > 0 && JsonNumberChar(number, 0) == u'-';
  if (negative) ++i;
  // Accumulated as a negative number, whose range includes INT64_MIN.
  int64_t n = 0;
  bool overflow = false;
  for (; i < length; ++i) {
    char16_t c = JsonNumberChar(number, i);
    if (c < u'0' || c > u'9') return kJsonWrongKind;  // also after an overflow: the kind decides first
    int digit = c - u'0';
    // This is n * 10 - digit >= INT64_MIN solved for n, so it is tested before the multiplication
    // could overflow. Integer division rounds toward zero, which for these negative values is the
    // ceiling the bound needs.
    if (overflow || n < (INT64_MIN + digit) / 10) {
      overflow = true;
      continue;
    }
    n = n * 10 - digit;
  }
  if (overflow) return kJsonOverflow;
  if (!negative) {
    // Positive text of 9223372036854775808 reaches INT64_MIN, and its negation would not fit.
    if (n == INT64_MIN) return kJsonOverflow;
    n = -n;
  }
  *value = n;
  return kJsonOk;
}

}  // namespace dovrix
