// Small helpers that natives use to take their arguments apart: clamping,
// the larger of two doubles, number and pointer reads of value words. The
// conversions ValueToNumber / ValueToInt32 are core's (core/script/conversions.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/script/conversions.h"
#include "core/script/script_value.h"

namespace vxm {

// value < low gives low, else value > high gives high, else value: a NaN
// value comes back, a NaN bound is never chosen, the low bound wins.
inline double ClampDouble(double value, double low, double high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}
inline float ClampFloat(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// a when a > b, else b (equal values and a NaN on either side give b).
inline double MaxDouble(double a, double b) { return a > b ? a : b; }

// The number a value known to be a number holds (one named cell looked
// through): the inline integer, else the boxed double.
inline double ValueNumberToDouble(ScriptValue v) {
  v = v.LookThrough();
  return v.IsInt() ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

// The object, string or clip-reference record a value carries; the kind is
// not tested.
inline void* ValueObjectPointer(ScriptValue v) { return v.LookThrough().GetPointer(); }

// Truncation toward zero into 32 bits; NaN and values out of range give the
// lowest 32-bit integer, as the processor's conversion does.
inline int32_t TruncateToInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Truncated toward zero; NaN stays NaN (callers range-check).
inline double TruncateTowardZeroSafe(double d) { return std::trunc(d); }

}  // namespace vxm
