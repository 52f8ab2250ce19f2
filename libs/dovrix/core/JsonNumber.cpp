#include "JsonNumber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "JsonMemory.h"

namespace dovrix {

namespace {

constexpr char16_t kNumberChars[] = u"0123456789.-+eE";

// The four-bit code of a character of number text, indexed from '+' (0x2B) to 'e' (0x65).
struct CNumberCodes {
  uint8_t code[0x3B] = {};
  constexpr CNumberCodes() {
    for (uint8_t i = 0; i < 15; ++i) code[kNumberChars[i] - u'+'] = i;
  }
};
constexpr CNumberCodes kCodes;

inline uint8_t CodeOf(char16_t c) {
  unsigned i = static_cast<unsigned>(c) - u'+';
  return i < sizeof(kCodes.code) ? kCodes.code[i] : 14;
}

}  // namespace

void JsonPackNumber(const char16_t* chars, size_t length, JsonNode* number) {
  auto* out = reinterpret_cast<uint8_t*>(number + 1);
  size_t i = 0;
  for (; i + 1 < length; i += 2) *out++ = static_cast<uint8_t>(CodeOf(chars[i]) | (CodeOf(chars[i + 1]) << 4));
  if (i < length) *out = CodeOf(chars[i]);
}

uint64_t JsonNumberCodes(const char16_t* chars, size_t length) {
  uint64_t codes = ~0ull;
  for (size_t i = 0; i < length; ++i) codes &= ~(static_cast<uint64_t>(15 - CodeOf(chars[i])) << (4 * i));
  return codes;
}

JsonResult JsonCopyNumber(const JsonNode* number, JsonNode** out) {
  *out = nullptr;
  if (!number || number->kind != JsonKind::Number) return kJsonInvalidArg;
  auto* node = static_cast<JsonNode*>(JsonAllocate(JsonNumberBytes(number->length)));
  if (!node) return kJsonOutOfMemory;
  node->refs.store(1, std::memory_order_relaxed);
  node->kind = JsonKind::Number;
  node->flags = 0;
  node->spare = 0;
  node->length = number->length;
  node->chunkOffset = 0;
  memcpy(reinterpret_cast<uint8_t*>(node + 1), reinterpret_cast<const uint8_t*>(number + 1), (number->length + 1) / 2);
  *out = node;
  return kJsonOk;
}

void JsonUnpackNumber(const JsonNode* number, char16_t* out) {
  const auto* in = reinterpret_cast<const uint8_t*>(number + 1);
  size_t length = number->length;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    uint8_t packed = *in++;
    out[i] = kNumberChars[packed & 15];
    out[i + 1] = kNumberChars[packed >> 4];
  }
  if (i < length) out[i] = kNumberChars[*in & 15];
}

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
    if (overflow || n < (INT64_MIN + digit) / 10) {
      overflow = true;
      continue;
    }
    n = n * 10 - digit;
  }
  if (overflow) return kJsonOverflow;
  if (!negative) {
    if (n == INT64_MIN) return kJsonOverflow;
    n = -n;
  }
  *value = n;
  return kJsonOk;
}

}  // namespace dovrix
