/*
 * Builds and recognises special double values from their IEEE 754 bits and wraps the remainder and
 * rounding operations around the standard library.
 */
#include "core/base/double_helpers.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vxm {

double MakeNaN() { return std::bit_cast<double>(uint64_t{0x7FF8000000000000}); }

double MakeInfinity() { return std::bit_cast<double>(uint64_t{0x7FF0000000000000}); }

int IsInfinite(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  if (bits == 0x7FF0000000000000) return 1;
  if (bits == 0xFFF0000000000000) return -1;
  return 0;
}

bool IsNaN(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // The mantissa test is what tells a NaN from an infinity, as both have all exponent bits set.
  return (bits & 0x7FF0000000000000) == 0x7FF0000000000000 && (bits & 0x000FFFFFFFFFFFFF) != 0;
}

bool NumbersEqual(double a, double b) { return a == b; }

double SafeFmod(double a, double b) {
  if (b == 0 || IsNaN(b)) return MakeNaN();
  return std::fmod(a, b);
}

// -2.7 becomes -floor(2.7) = -2, where a plain floor would give -3.
double TruncateTowardZero(double x) { return x < 0 ? -std::floor(-x) : std::floor(x); }

// Halves go upward, not away from zero: 2.5 gives 3, but -2.5 gives -2.
double RoundHalfUp(double x) { return std::floor(x + 0.5); }

}  // namespace vxm
