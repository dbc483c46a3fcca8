// 16.16 fixed-point arithmetic and the fixed-point trigonometry of the player:
// rounded products, saturating division, sine/cosine from a quarter-degree
// table and arc tangent from a polynomial. Angles are in degrees.
#pragma once

#include <cstdint>

namespace vxm {

constexpr int32_t kFixedOne = 0x10000;

// Rounding rule R: 64-bit product >> 16 (arithmetic) plus bit 15 (half up).
// The result wraps to 32 bits as the 32-bit original did.
inline int32_t FixedMul(int32_t a, int32_t b) {
  int64_t product = static_cast<int64_t>(a) * b;
  return static_cast<int32_t>(static_cast<uint32_t>((product >> 16) + ((product >> 15) & 1)));
}

// The same rounding with a product of any width and shift k >= 1.
inline int64_t RoundShift(int64_t product, int k) { return (product >> k) + ((product >> (k - 1)) & 1); }

// Magnitude of a 32-bit value, with |-2^31| taken as 2^31 - 1.
inline uint32_t SaturatedMagnitude(int32_t value) {
  if (value == INT32_MIN) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(value < 0 ? -value : value);
}

// Clamps a 64-bit intermediate to the int32 range.
inline int32_t SaturateInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// a / b with s fractional bits (0..31), rounded half away from zero; saturates
// to 0x7FFFFFFF or 0x80000000 on division by zero and on overflow.
int32_t FixedDivShift(int32_t a, int32_t b, int s);
inline int32_t FixedDiv(int32_t a, int32_t b) { return FixedDivShift(a, b, 16); }
// FixedDiv(small, big) for 0 <= small <= big, 0 < big: no sign and no
// saturation, so one division.
inline uint32_t FixedRatio(uint32_t small, uint32_t big) {
  return static_cast<uint32_t>(((uint64_t{small} << 16) + big / 2) / big);
}

// Sine table: floor(sin(i/4 degrees) x 2^31) for i = 0..360, entry 361 = entry 359.
constexpr int kSineTableSize = 362;
extern const uint32_t kSineTable[kSineTableSize];

// Angles carry f fractional bits (2..20), results g fractional bits.
uint32_t SineTableLookup(int32_t angle, int f = 16, int g = 16);  // angle in 0..90 degrees
int32_t FixedSin(int32_t angle, int f = 16, int g = 16);
int32_t FixedCos(int32_t angle, int f = 16, int g = 16);
int32_t FixedAtanUnit(int32_t t, int f = 16, int g = 16);  // t in 0..1
int32_t FixedAtan(int32_t t, int f = 16, int g = 16);
int32_t FixedAtan2(int32_t y, int32_t x, int f = 16, int g = 16);

// The smallest power of two that is at least n, and at least 2 (n <= 2^30).
uint32_t NextPowerOfTwo(uint32_t n);

}  // namespace vxm
