#include "core/base/number_text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/double_helpers.h"
#include "core/base/float_to_int.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

constexpr std::array<double, 32> MakeSquaredPowers() {
  std::array<double, 32> powers{};
  powers[0] = 10.0;
  // Squaring 10^256 overflows: the entries from 10^512 on are infinite.
  for (int i = 1; i < 32; ++i) {
    powers[i] = i <= 8 ? powers[i - 1] * powers[i - 1] : std::numeric_limits<double>::infinity();
  }
  return powers;
}
constexpr std::array<double, 32> kSquaredPowers = MakeSquaredPowers();

bool IsNumberSpace(unsigned unit) { return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n'; }

// Integer reading over narrow or wide units. Narrow bytes are signed, so
// bytes of 128 and above are never digits.
template <typename Unit, typename ToInt>
int ParseIntRadixImpl(const Unit* p, int32_t* out, int radix, bool strict, ToInt to_int) {
  if (p == nullptr || radix < 2 || radix > 36) return 0;
  while (IsNumberSpace(static_cast<unsigned>(to_int(*p)) & 0xFFFF)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p == 0) return 0;
  uint32_t value = 0;
  int digits = 0;
  for (;; ++p) {
    const int digit = DigitValue(to_int(*p));
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    ++digits;
  }
  if (strict && *p != 0) return 0;
  *out = static_cast<int32_t>(negative ? 0u - value : value);
  return digits > 0 ? 1 : 0;
}

// Digits of |value| in the radix, written backwards from end; returns the start.
char* FormatMagnitude(uint32_t magnitude, int radix, char* end) {
  char* p = end;
  do {
    const uint32_t digit = magnitude % static_cast<uint32_t>(radix);
    *--p = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude != 0);
  return p;
}

// Writes the integer text into out (at least 34 bytes); returns its length.
int FormatIntRadixText(int32_t value, int radix, char* out) {
  char scratch[40];
  char* end = scratch + sizeof(scratch);
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* p = FormatMagnitude(magnitude, radix, end);
  if (value < 0) *--p = '-';
  const int length = static_cast<int>(end - p);
  std::memcpy(out, p, static_cast<size_t>(length));
  out[length] = 0;
  return length;
}

// trunc for the non-negative digit values met while printing, without a
// library call on processors lacking a rounding instruction.
double TruncateDigits(double y) {
  if (y >= 0 && y < 9.0e18) return static_cast<double>(static_cast<int64_t>(y));
  return std::trunc(y);
}

// y x 10, rounded to nearest or toward zero (y >= 0). The error term of the
// product tells whether the nearest result lies above the exact one.
double TimesTen(double y, bool toward_zero) {
  const double product = y * 10.0;
  if (!toward_zero) return product;
  if (std::fma(y, 10.0, -product) < 0) return std::nextafter(product, 0.0);
  return product;
}

// The number-to-text rule; writes a terminated text into out
// (kNumberTextCapacity bytes) and returns its length.
int FormatNumber(double x, char* out, bool toward_zero) {
  const int infinite = IsInfinite(x);
  if (infinite != 0 || IsNaN(x)) {
    const char* text = IsNaN(x) ? "NaN" : (infinite > 0 ? "Infinity" : "-Infinity");
    std::strcpy(out, text);
    return static_cast<int>(std::strlen(text));
  }
  const int32_t integer = NearestInt32(x);
  if (integer == x && integer != INT32_MIN) return FormatIntRadixText(integer, 10, out);

  char buf[kNumberTextCapacity];
  int len = 0;
  if (x < 0) {
    buf[len++] = '-';
    x = -x;
  }
  int binary_exponent = 0;
  std::frexp(x, &binary_exponent);
  double estimate = (binary_exponent - 1) * 0.301029995663981;
  estimate = estimate < 0 ? estimate - 0.5 : estimate + 0.5;
  int d = static_cast<int>(estimate);
  double y = ScaleByPowerOfTen(-d, x);
  if (TruncateDigits(y) == 0) {
    --d;
    y = ScaleByPowerOfTen(-d, x);
  }
  if (TruncateDigits(y) >= 10) {
    ++d;
    y = ScaleByPowerOfTen(-d, x);
  }

  auto next_digit = [&]() {
    double whole = TruncateDigits(y);
    if (whole > 9) whole = 9;  // never leaves the digits, whatever the estimate did
    y -= whole;
    y = TimesTen(y, toward_zero);
    return static_cast<char>('0' + static_cast<int>(whole));
  };
  auto take = [&](int count) {
    for (int i = 0; i < count; ++i) buf[len++] = next_digit();
  };

  int guard = -1;
  bool exponent_form = false;
  if (d >= -5 && d <= -1) {
    guard = len;
    buf[len++] = '0';
    buf[len++] = '0';
    buf[len++] = '.';
    for (int i = 0; i < -1 - d; ++i) buf[len++] = '0';
    take(15);
  } else if (d >= 15) {
    take(1);
    buf[len++] = '.';
    take(14);
    exponent_form = true;
  } else {
    guard = len;
    buf[len++] = '0';
    const char first = next_digit();
    if (first != '0') buf[len++] = first;
    if (d > 0) take(d);
    buf[len++] = '.';
    const int remaining = 14 - (d > 0 ? d : 0);
    for (int i = 0; i < remaining; ++i) {
      if (y == 0) {
        buf[len++] = '0';
      } else {
        take(1);
      }
    }
    exponent_form = d <= -6;
  }

  // Round on the 16th significant digit.
  if (TruncateDigits(y) >= 5) {
    for (int i = len - 1; i >= 0; --i) {
      const char c = buf[i];
      if (c == '9') {
        buf[i] = '0';
      } else if (c == '.' || c == '-') {
        continue;
      } else {
        buf[i] = static_cast<char>(c + 1);
        break;
      }
    }
  }
  while (len > 0 && buf[len - 1] == '0') --len;
  if (len > 0 && buf[len - 1] == '.') --len;

  int out_len = 0;
  if (exponent_form) {
    int exponent = d;
    int p = 0;
    if (buf[0] == '-') out[out_len++] = buf[p++];
    while (p < len && buf[p] == '0') ++p;
    if (p == len) {
      out[out_len++] = '1';
      ++exponent;
    } else {
      bool only_zeros_follow = true;
      for (int i = p + 1; i < len; ++i) only_zeros_follow = only_zeros_follow && buf[i] == '0';
      if (only_zeros_follow) {
        out[out_len++] = buf[p];
        exponent += len - p - 1;
      } else {
        std::memcpy(out + out_len, buf + p, static_cast<size_t>(len - p));
        out_len += len - p;
      }
    }
    out[out_len++] = 'e';
    if (exponent > 0) out[out_len++] = '+';
    out_len += FormatIntRadixText(exponent, 10, out + out_len);
    return out_len;
  }
  int start = 0;
  if (guard >= 0 && buf[guard] == '0' && guard + 1 < len && buf[guard + 1] != '.') {
    std::memcpy(out, buf, static_cast<size_t>(guard));
    out_len = guard;
    start = guard + 1;
  }
  std::memcpy(out + out_len, buf + start, static_cast<size_t>(len - start));
  out_len += len - start;
  out[out_len] = 0;
  return out_len;
}

char* CopyToMem(const char* text, int length) {
  char* result = static_cast<char*>(MemAlloc(static_cast<size_t>(length) + 1));
  if (result) std::memcpy(result, text, static_cast<size_t>(length) + 1);
  return result;
}

}  // namespace

const char* SkipNumberSpace(const char* text) {
  while (IsNumberSpace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

const uint16_t* SkipNumberSpaceWide(const uint16_t* text) {
  while (IsNumberSpace(*text)) ++text;
  return text;
}

const char* ParseSignPrefix(const char* text, bool* negative) {
  *negative = false;
  if (*text == '+' || *text == '-') {
    *negative = *text == '-';
    return text + 1;
  }
  return text;
}

int DigitValue(int unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'a' && unit <= 'z') return unit - 'a' + 10;
  if (unit >= 'A' && unit <= 'Z') return unit - 'A' + 10;
  return -1;
}

int ParseIntRadix(const char* text, int32_t* out, int radix, bool strict) {
  return ParseIntRadixImpl(text, out, radix, strict, [](char c) { return static_cast<int>(static_cast<signed char>(c)); });
}

int ParseIntRadixWide(const uint16_t* text, int32_t* out, int radix, bool strict) {
  return ParseIntRadixImpl(text, out, radix, strict, [](uint16_t u) { return static_cast<int>(u); });
}

double ScaleByPowerOfTen(int32_t n, double x) {
  // kSquaredPowers[i] is 10 squared i times, exactly as the loop would square it.
  uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  for (int i = 0; bits != 0; ++i, bits >>= 1) {
    if (bits & 1) x = n >= 0 ? x * kSquaredPowers[i] : x / kSquaredPowers[i];
  }
  return x;
}

int ParseNumber(const char* text, double* out, bool strict) {
  if (text == nullptr) return 0;
  bool negative = false;
  const char* p = ParseSignPrefix(SkipNumberSpace(text), &negative);
  const char* mantissa = p;
  bool has_digits = false;
  uint32_t integer_digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++integer_digits;
  has_digits = integer_digits > 0;
  if (*p == '.') {
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p) has_digits = true;
  }
  const char* mantissa_end = p;
  uint32_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool exponent_negative = false;
    p = ParseSignPrefix(p, &exponent_negative);
    for (; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10u + static_cast<uint32_t>(*p - '0');
    if (exponent_negative) exponent = 0u - exponent;
  }
  if (!has_digits || (strict && *p != 0)) return 0;

  // Each digit scaled on its own and summed, first digit first. Zero digits
  // add nothing (scaling a zero by an overflowing power would give NaN).
  uint32_t k = integer_digits - 1u + exponent;
  double sum = 0.0;
  for (const char* q = mantissa; q < mantissa_end; ++q) {
    if (*q == '.') continue;
    const int digit = *q - '0';
    if (digit != 0) sum += ScaleByPowerOfTen(static_cast<int32_t>(k), digit);
    --k;
  }
  *out = negative ? -sum : sum;
  return 1;
}

char* FormatIntRadix(int32_t value, int radix) {
  if (radix < 2 || radix > 36) return nullptr;
  char text[40];
  const int length = FormatIntRadixText(value, radix, text);
  return CopyToMem(text, length);
}

bool FormatIntRadixWide(int32_t value, uint16_t* out, int radix) {
  if (radix < 2 || radix > 36) return false;
  char text[40];
  const int length = FormatIntRadixText(value, radix, text);
  for (int i = 0; i <= length; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return true;
}

char* NumberToString(double x) {
  char text[kNumberTextCapacity];
  const int length = FormatNumber(x, text, false);
  return CopyToMem(text, length);
}

void NumberToWide(double x, uint16_t* out, int /*mode*/, int /*precision*/) {
  char text[kNumberTextCapacity];
  const int length = FormatNumber(x, text, true);
  for (int i = 0; i <= length; ++i) out[i] = static_cast<uint8_t>(text[i]);
}

}  // namespace vxm
