#include "JsonNumber.h"

#include <cmath>
#include <cstdlib>

#include "JsonMemory.h"

namespace dovrix {

JsonResult JsonNumberToDouble(const JsonNode* number, double* value) {
  if (!number || number->kind != JsonKind::Number || !value) return kJsonInvalidArg;
  // strtod reads 8-bit text; the number text is plain ASCII by its grammar.
  char local[64];
  char* text = local;
  size_t length = number->length;
  if (length >= sizeof(local)) {
    text = static_cast<char*>(JsonAllocate(length + 1));
    if (!text) return kJsonOutOfMemory;
  }
  const char16_t* chars = JsonText(number);
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(chars[i]);
  text[length] = 0;
  double d = strtod(text, nullptr);
  if (text != local) JsonFree(text);
  if (std::isinf(d)) return kJsonOverflow;
  *value = d;
  return kJsonOk;
}

JsonResult JsonNumberToInt64(const JsonNode* number, int64_t* value) {
  if (!number || number->kind != JsonKind::Number || !value) return kJsonInvalidArg;
  const char16_t* s = JsonText(number);
  const char16_t* end = s + number->length;
  bool negative = s < end && *s == u'-';
  if (negative) ++s;
  // Accumulated as a negative number, whose range includes INT64_MIN.
  int64_t n = 0;
  for (; s < end; ++s) {
    if (*s < u'0' || *s > u'9') return kJsonWrongKind;
    int digit = *s - u'0';
    if (n < (INT64_MIN + digit) / 10) return kJsonOverflow;
    n = n * 10 - digit;
  }
  if (!negative) {
    if (n == INT64_MIN) return kJsonOverflow;
    n = -n;
  }
  *value = n;
  return kJsonOk;
}

}  // namespace dovrix
