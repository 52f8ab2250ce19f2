/*
 * Checks a JSON string between its quotes and decodes its escapes. ReadEscape turns one backslash
 * escape into its character. JsonDecodeStringInto checks and decodes in one pass into a bounded
 * buffer. JsonMeasureString only checks, and JsonDecodeString then decodes text it has already
 * checked without checking it again.
 */
#include "JsonStringText.h"

#include <cstring>

#include "JsonScan.h"

namespace dovrix {

namespace {

inline int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The escape at `s` (a backslash): its character and its length in the text, or 0 when it is
// not a valid escape.
inline size_t ReadEscape(const char16_t* s, const char16_t* end, char16_t* c) {
  // A backslash as the last character is truncated text: 0, which every caller reports as
  // kJsonSyntax.
  if (end - s < 2) return 0;
  switch (s[1]) {
    case u'"': case u'\\': case u'/': *c = s[1]; return 2;
    case u'b': *c = 0x08; return 2;
    case u'f': *c = 0x0C; return 2;
    case u'n': *c = 0x0A; return 2;
    case u'r': *c = 0x0D; return 2;
    case u't': *c = 0x09; return 2;
    case u'u': {
      if (end - s < 6) return 0;
      int value = 0;
      for (int i = 2; i < 6; ++i) {
        int digit = HexValue(s[i]);
        if (digit < 0) return 0;
        value = (value << 4) | digit;
      }
      *c = static_cast<char16_t>(value);
      return 6;
    }
    default: return 0;
  }
}

}  // namespace

JsonResult JsonDecodeStringInto(const char16_t* text, const char16_t* end, char16_t* out, char16_t* outEnd,
                                JsonStringSpan* span) {
  const char16_t* s = text;
  char16_t* d = out;
  span->escaped = false;
  for (;;) {
    // Copies plain characters while looking for the next one that needs attention.
#if defined(__SSE2__)
    while (end - s >= 8 && outEnd - d >= 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
      unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(JsonQuoteOrBackslash(v), JsonControlLanes(v))));
      if (bits) {
        unsigned plain = __builtin_ctz(bits) >> 1;
        s += plain;
        d += plain;
        break;
      }
      s += 8;
      d += 8;
    }
#endif
    while (s < end && d < outEnd && *s != u'"' && *s != u'\\' && *s >= 0x20) *d++ = *s++;
    if (s == end) return kJsonSyntax;
    if (*s == u'"') break;
    if (*s < 0x20) return kJsonSyntax;
    // The quote is tested first, so decoded text that exactly fills the buffer still succeeds; any
    // further character, plain or escaped, gives kJsonFalse.
    if (d == outEnd) return kJsonFalse;
    size_t length = ReadEscape(s, end, d);
    if (!length) return kJsonSyntax;
    span->escaped = true;
    s += length;
    ++d;
  }
  span->close = s;
  span->decoded = static_cast<size_t>(d - out);
  return kJsonOk;
}

JsonResult JsonMeasureString(const char16_t* text, const char16_t* end, JsonStringSpan* span) {
  const char16_t* q = text;
  span->escaped = false;
  for (;;) {
    q = JsonSkipPlain(q, end);
    if (q == end) return kJsonSyntax;
    if (*q == u'"') break;
    if (*q < 0x20) return kJsonSyntax;
    char16_t c;
    size_t length = ReadEscape(q, end, &c);
    if (!length) return kJsonSyntax;
    span->escaped = true;
    q += length;
  }
  span->close = q;
  // This is the raw length, with each escape counted in full: "\n" counts 2 though it decodes to
  // 1. It is therefore an upper bound for the decoded length.
  span->decoded = static_cast<size_t>(q - text);
  return kJsonOk;
}

size_t JsonDecodeString(const char16_t* text, const char16_t* close, char16_t* out) {
  char16_t* d = out;
  for (const char16_t* s = text; s < close;) {
    const char16_t* plain = JsonSkipPlain(s, close);
    memcpy(d, s, static_cast<size_t>(plain - s) * 2);
    d += plain - s;
    s = plain;
    if (s == close) break;
    // ReadEscape writes the character straight into out; for checked text it never returns 0.
    s += ReadEscape(s, close, d);  // checked by JsonMeasureString
    ++d;
  }
  return static_cast<size_t>(d - out);
}

}  // namespace dovrix
