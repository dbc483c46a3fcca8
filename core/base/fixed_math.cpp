/*
 * Computes division and trigonometry on integers whose number of fractional bits the caller
 * chooses. Sine and cosine fold an angle into the first quarter turn and interpolate in a shared
 * table. The arc tangents reduce their argument to 0..1 by division and symmetry, then evaluate
 * one polynomial. Intermediates are 64 bits wide and are narrowed or saturated at the end.
 */
#include "core/base/fixed_math.h"

namespace vxm {
namespace {

constexpr int32_t kSaturatedPositive = INT32_MAX;
constexpr int32_t kSaturatedNegative = INT32_MIN;

// Arc-tangent polynomial in Newton form on 25 fractional bits (degrees).
constexpr int32_t kAtanStart = -30088283;
constexpr int32_t kAtanNodes[10] = {30198988, 23488102, 16777216, 10066329, 3355443,
                                    335544,   33554,    16777,    3355,     0};
constexpr int32_t kAtanCoefficients[10] = {-51671014, 172290461,  -174281885, -104783335,
                                           381432251, 4459892,    -640841711, -384492,
                                           1922527331, 0};

// Keeps the low 32 bits, so an oversized value wraps instead of saturating.
int32_t Narrow(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// A constant angle of whole degrees rounded to g fractional bits.
int32_t DegreesInBits(int32_t degrees, int g) {
  int64_t exact = static_cast<int64_t>(degrees) << 20;
  if (g < 20) return Narrow((exact + (int64_t{1} << (19 - g))) >> (20 - g));
  return Narrow(exact << (g - 20));
}

// Reduces an angle of f fractional bits into [0, 360] degrees.
int64_t ReduceAngle(int32_t angle, int f) {
  const int64_t full = int64_t{360} << f;
  int64_t a = angle;
  if (a >= full) a %= full;
  // Adds whole turns: -90 degrees becomes 270. An exact -360 becomes 360 and not 0, so the callers
  // must accept both ends of the range.
  if (a < 0) a += (-a / full + 1) * full;
  return a;
}

}  // namespace

int32_t FixedDivShift(int32_t a, int32_t b, int s) {
  const bool negative = (a < 0) != (b < 0);
  // The sign of the dividend alone picks the limit, and 0 / 0 gives the positive one.
  if (b == 0) return a < 0 ? kSaturatedNegative : kSaturatedPositive;
  const uint64_t ma = SaturatedMagnitude(a);
  const uint64_t mb = SaturatedMagnitude(b);
  const int32_t saturated = negative ? kSaturatedNegative : kSaturatedPositive;
  if (ma / mb >= (uint64_t{1} << (31 - s))) return saturated;
  // Half the divisor is added to round the magnitude: 2 / 3 with s = 16 is (131072 + 1) / 3 =
  // 43691. The sign is applied afterwards, which makes halves round away from zero.
  const uint64_t quotient = ((ma << s) + mb / 2) / mb;
  if (quotient >= (uint64_t{1} << 31)) return saturated;
  return negative ? -static_cast<int32_t>(quotient) : static_cast<int32_t>(quotient);
}

uint32_t SineTableLookup(int32_t angle, int f, int g) {
  // Table entries are a quarter degree apart, hence two bits fewer than a degree. With f = 16,
  // 30.125 degrees is 1974272: index 120 and remainder 8192, halfway to entry 121.
  const int step_bits = f - 2;
  // Angles outside 0..90 degrees are clamped so the table is never overrun.
  const int32_t right = int32_t{90} << f;
  const uint32_t a = static_cast<uint32_t>(angle < 0 ? 0 : (angle > right ? right : angle));
  const uint32_t i = a >> step_bits;
  const uint64_t r = a - (i << step_bits);
  const uint32_t low = kSineTable[i];
  // At 90 degrees i is 360, so this reads entry 361; the table needs that extra entry.
  const uint32_t high = kSineTable[i + 1];
  const uint64_t half = step_bits > 0 ? uint64_t{1} << (step_bits - 1) : 0;
  uint32_t s;
  // The differences are unsigned, so the smaller entry must be the one subtracted.
  if (high >= low) {
    s = low + static_cast<uint32_t>(((high - low) * r + half) >> step_bits);
  } else {
    s = low - static_cast<uint32_t>(((low - high) * r + half) >> step_bits);
  }
  // Rounds from 31 fractional bits to g, which must be at most 30 for these shifts.
  return static_cast<uint32_t>((static_cast<uint64_t>(s) + (uint64_t{1} << (30 - g))) >> (31 - g));
}

int32_t FixedSin(int32_t angle, int f, int g) {
  const int64_t deg90 = int64_t{90} << f;
  int64_t a = ReduceAngle(angle, f);
  bool negate = false;
  if (a >= 2 * deg90) {
    a -= 2 * deg90;
    negate = true;
  }
  // Mirrors the second quarter onto the first. For 210 degrees, the half turn removed above leaves
  // 30 with the sign flipped, so the result is -0.5.
  if (a > deg90) a = 2 * deg90 - a;
  const int64_t value = SineTableLookup(static_cast<int32_t>(a), f, g);
  return Narrow(negate ? -value : value);
}

int32_t FixedCos(int32_t angle, int f, int g) {
  const int64_t deg90 = int64_t{90} << f;
  const int64_t a = ReduceAngle(angle, f);
  int64_t value;
  if (a >= 3 * deg90) {
    value = SineTableLookup(static_cast<int32_t>(a - 3 * deg90), f, g);
  } else if (a >= deg90) {
    int64_t b = a - deg90;
    // For 240 degrees b is 150, mirrored to 30, and the negated sine gives -0.5.
    if (b > deg90) b = 2 * deg90 - b;
    value = -static_cast<int64_t>(SineTableLookup(static_cast<int32_t>(b), f, g));
  } else {
    value = SineTableLookup(static_cast<int32_t>(deg90 - a), f, g);
  }
  return Narrow(value);
}

int32_t FixedAtanUnit(int32_t t, int f, int g) {
  const int64_t x = static_cast<int64_t>(t) * (int64_t{1} << (25 - f));
  int32_t v = kAtanStart;
  for (int k = 0; k < 10; ++k) {
    const int64_t p = (x - kAtanNodes[k]) * v;
    // Each round multiplies by the distance to the next node and adds its coefficient, rounding
    // the product at bit 24. Since the last node and coefficient are both 0, t = 0 gives exactly
    // 0.
    v = Narrow(int64_t{kAtanCoefficients[k]} + (p >> 25) + ((p >> 24) & 1));
  }
  if (g >= 25) return Narrow(static_cast<int64_t>(v) << (g - 25));
  return Narrow((static_cast<int64_t>(v) + (int64_t{1} << (24 - g))) >> (25 - g));
}

int32_t FixedAtan(int32_t t, int f, int g) {
  const uint32_t m = SaturatedMagnitude(t);
  const int32_t one = int32_t{1} << f;
  int64_t result;
  // Above 1 it uses atan(t) = 90 - atan(1 / t), as the polynomial covers only 0..1: t = 2 is
  // evaluated at 0.5.
  if (m > static_cast<uint32_t>(one)) {
    result = int64_t{DegreesInBits(90, g)} -
             FixedAtanUnit(FixedDivShift(one, static_cast<int32_t>(m), f), f, g);
  } else {
    result = FixedAtanUnit(static_cast<int32_t>(m), f, g);
  }
  return Narrow(t < 0 ? -result : result);
}

int32_t FixedAtan2(int32_t y, int32_t x, int f, int g) {
  if (x == 0) {
    const int32_t right = DegreesInBits(90, g);
    return y < 0 ? -right : right;
  }
  const int64_t a = FixedAtan(FixedDivShift(y, x, f), f, g);
  // The quotient loses the quadrant when x is negative, and the half turn restores it: y = 1, x =
  // -1 gives -45 + 180 = 135 degrees, and y = -1 gives 45 - 180 = -135.
  if (x >= 0) return Narrow(a);
  const int64_t half_turn = DegreesInBits(180, g);
  return Narrow(y < 0 ? a - half_turn : a + half_turn);
}

uint32_t NextPowerOfTwo(uint32_t n) {
  uint32_t power = 2;
  while (power < n && power < (uint32_t{1} << 31)) power <<= 1;
  // 5 gives 8, and 0 or 1 gives 2. The loop bound stops at 2^31, because another shift would make
  // power 0 and the loop would never end.
  return power;
}

}  // namespace vxm
