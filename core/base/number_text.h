// Conversions between numbers and text for the whole player: integers in any
// radix, decimal reading as a sum of separately scaled digits, and the one
// routine that decides how every double prints (15 significant digits).
// Returned narrow texts are MemAlloc blocks freed by the caller with MemFree.
#pragma once

#include <cstdint>

namespace vxm {

// Units a caller's buffer needs for any NumberToWide or FormatIntRadixWide text.
constexpr int kNumberTextCapacity = 40;

const char* SkipNumberSpace(const char* text);                // space, tab, CR, LF
const uint16_t* SkipNumberSpaceWide(const uint16_t* text);
const char* ParseSignPrefix(const char* text, bool* negative);  // past one '+' or '-'
// 0-9 for digits, 10-35 for letters of either case, -1 otherwise.
int DigitValue(int unit);

// 1 when at least one digit was read, else 0. Values wrap in 32 bits. The
// strict form accepts only [space] [sign] digits end; on failure out is untouched.
int ParseIntRadix(const char* text, int32_t* out, int radix, bool strict);
int ParseIntRadixWide(const uint16_t* text, int32_t* out, int radix, bool strict);

// x x 10^n by repeated squaring, rounding at every step.
double ScaleByPowerOfTen(int32_t n, double x);
// 1 on success, 0 on failure (out untouched). Non-strict reading ignores
// trailing text.
int ParseNumber(const char* text, double* out, bool strict);

// Lower-case digits, '-' for negatives; null for a radix outside 2..36.
char* FormatIntRadix(int32_t value, int radix);
bool FormatIntRadixWide(int32_t value, uint16_t* out, int radix);

char* NumberToString(double x);
// The same text in UTF-16 (terminated), its digits produced with rounding
// toward zero. Only mode 0 with precision 15 exists; other values are treated
// as those.
void NumberToWide(double x, uint16_t* out, int mode, int precision);

}  // namespace vxm
