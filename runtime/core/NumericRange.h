#pragma once
// Conversions into the 64-bit kinds that refuse what does not fit. A C++ cast of a Double
// outside the target's range, or a product that overflows, is undefined: every such step of
// the runtime goes through these, and the caller decides between an error and a defined value.
#include <cmath>
#include <cstdint>

#include "Value.h"

namespace vantra {

// d truncated toward zero; false for NaN, the infinities and anything outside int64_t.
inline bool DoubleToInt64(double d, int64_t* out) {
  // -2^63 is exact in a Double, 2^63 is the first value past the largest int64_t.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  *out = int64_t(d);
  return true;
}

// Whole units to Money's 1/10000 units.
inline bool IntToMoney(int64_t units, int64_t* out) {
  return !__builtin_mul_overflow(units, kMoneyScale, out);
}

// A Double count of 1/10000 units rounded half away from zero.
inline bool RoundToInt64(double d, int64_t* out) {
  return DoubleToInt64(d < 0 ? std::ceil(d - 0.5) : std::floor(d + 0.5), out);
}

// A Double amount to Money, rounded half away from zero to the fourth decimal.
inline bool DoubleToMoney(double d, int64_t* out) { return RoundToInt64(d * kMoneyScale, out); }

// An Array position given as an Int or a whole Double (it may still be out of the array).
inline bool WholeIndex(const Value& k, int64_t* i) {
  if (k.kind == VK_INT) { *i = k.i; return true; }
  return k.kind == VK_DOUBLE && std::floor(k.d) == k.d && DoubleToInt64(k.d, i);
}

}  // namespace vantra
