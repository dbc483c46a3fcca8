// Conversions of floating-point values to 32-bit integers with the results of
// the x86 conversion instructions: NaN and out-of-range values give 0x80000000.
// Every float->int conversion in the runtime goes through these helpers.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace vxm {

constexpr int32_t kIntegerIndefinite = INT32_MIN;

// Rounds a double to single precision (round to nearest, ties to even) without
// the undefined behaviour of casting a value beyond the float range.
inline float SingleFromDouble(double value) {
  if (std::isnan(value)) return static_cast<float>(value);
  const double limit = static_cast<double>(FLT_MAX);
  // Above FLT_MAX + half an ulp of the top binade the value rounds to infinity.
  const double overflow = limit + std::ldexp(1.0, 103);
  if (value >= overflow) return INFINITY;
  if (value <= -overflow) return -INFINITY;
  if (value > limit) return FLT_MAX;
  if (value < -limit) return -FLT_MAX;
  return static_cast<float>(value);
}

// Nearest integer, ties to even, whatever the current rounding mode.
inline int32_t NearestInt32(double value) {
  if (!(value >= -2147483648.5 && value < 2147483647.5)) {
    // Outside the range (or NaN); -2147483648.5 itself rounds to even -2^31.
    return value == -2147483648.5 ? INT32_MIN : kIntegerIndefinite;
  }
  // The floor from the truncation, stepped down below a negative fraction:
  // every step is exact.
  int64_t result = static_cast<int64_t>(value);
  double floor_value = static_cast<double>(result);
  if (floor_value > value) {
    --result;
    floor_value -= 1.0;
  }
  const double fraction = value - floor_value;
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
  if (result > INT32_MAX) return kIntegerIndefinite;
  return static_cast<int32_t>(result);
}

// nearest(single(value)): rounds to single precision first, then to the
// nearest integer, ties to even.
inline int32_t NearestSingleInt32(double value) {
  return NearestInt32(static_cast<double>(SingleFromDouble(value)));
}

// Truncation toward zero.
inline int32_t TruncateInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return kIntegerIndefinite;
  return static_cast<int32_t>(value);
}

// Truncation toward zero to 64 bits, of which the low 32 bits are kept: NaN
// and values beyond the 64-bit range give the indefinite 64-bit integer,
// whose low word is 0.
inline int32_t TruncateToLow32(double value) {
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

}  // namespace vxm
