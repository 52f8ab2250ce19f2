#pragma once
// Scanning string text for the characters that need attention, eight at a time where the
// processor allows; the caller looks at the character where a scan stops.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dovrix {

#if defined(__SSE2__)
// Lanes of v at or above 0x20 are zero; control characters are all ones.
inline __m128i JsonControlLanes(__m128i v) {
  // Unsigned 0x20 - v saturates to 0 exactly for the characters at or above 0x20.
  __m128i atOrAbove = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_set1_epi16(0x20), v), _mm_setzero_si128());
  return _mm_andnot_si128(atOrAbove, _mm_set1_epi16(-1));
}

inline __m128i JsonQuoteOrBackslash(__m128i v) {
  return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'"')), _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\\')));
}
#endif

// Steps over characters that can stand in a JSON string as they are: anything but '"', '\'
// and control characters. Used to read text.
inline const char16_t* JsonSkipPlain(const char16_t* q, const char16_t* end) {
#if defined(__SSE2__)
  while (end - q >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i special = _mm_or_si128(JsonQuoteOrBackslash(v), JsonControlLanes(v));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (bits) return q + (__builtin_ctz(bits) >> 1);
    q += 8;
  }
#endif
  while (q < end && *q != u'"' && *q != u'\\' && *q >= 0x20) ++q;
  return q;
}

// As JsonSkipPlain, and stops at surrogates too, which the writer checks for pairs. Used to
// write text.
inline const char16_t* JsonSkipUnescaped(const char16_t* q, const char16_t* end) {
#if defined(__SSE2__)
  while (end - q >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // v - 0xD800 at most 0x7FF (unsigned) is a surrogate; the saturated subtraction is 0 there.
    __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(0xD800)));
    __m128i surrogate = _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(0x7FF)), _mm_setzero_si128());
    __m128i special = _mm_or_si128(_mm_or_si128(JsonQuoteOrBackslash(v), JsonControlLanes(v)), surrogate);
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (bits) return q + (__builtin_ctz(bits) >> 1);
    q += 8;
  }
#endif
  while (q < end && *q != u'"' && *q != u'\\' && *q >= 0x20 && (*q < 0xD800 || *q > 0xDFFF)) ++q;
  return q;
}

}  // namespace dovrix
