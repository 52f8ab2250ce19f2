/*
 * Pins a value into [low, high], returning the nearer bound.
 */
#pragma once
#include <cstdint>

inline int64_t Clamp(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : (value > high ? high : value);
}
