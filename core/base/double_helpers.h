// Small double-precision helpers of the script numbers: NaN and infinity by
// bit pattern, IEEE equality, a remainder that never traps, truncation and
// rounding.
#pragma once

namespace vxm {

// The default quiet NaN: exponent all ones, only the top mantissa bit set.
double MakeNaN();
double MakeInfinity();
// +1 for +Infinity, -1 for -Infinity, else 0.
int IsInfinite(double value);
bool IsNaN(double value);
// a == b by IEEE comparison: false when either is NaN.
bool NumbersEqual(double a, double b);
// NaN when b is 0 or NaN, else fmod(a, b).
double SafeFmod(double a, double b);
// floor(x) for x >= 0 and NaN, -floor(-x) below 0.
double TruncateTowardZero(double x);
// floor(x + 0.5).
double RoundHalfUp(double x);

}  // namespace vxm
