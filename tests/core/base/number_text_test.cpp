#include "core/base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

std::string Print(double x) {
  char* text = NumberToString(x);
  std::string result = text ? text : "<null>";
  MemFree(text);
  return result;
}

std::string PrintWide(double x) {
  uint16_t units[kNumberTextCapacity];
  NumberToWide(x, units, 0, 15);
  std::string result;
  for (int i = 0; units[i] != 0; ++i) result += static_cast<char>(units[i]);
  return result;
}

// ---- An independent reference of the printing rule -------------------------
// It extracts the 15 digits and the 16th, rounds the digit string as a
// decimal number and then lays it out by the exponent estimate.

double ReferenceScale(int32_t n, double x) {
  int64_t m = n < 0 ? -int64_t{n} : n;
  double p = 10.0;
  for (; m > 0; m >>= 1) {
    if (m & 1) x = n < 0 ? x / p : x * p;
    if (m > 1) p = p * p;
  }
  return x;
}

std::string ReferencePrint(double x, bool toward_zero = false) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == std::trunc(x) && x > -2147483648.0 && x < 2147483647.5) {
    return std::to_string(static_cast<long long>(x));
  }
  std::string sign = x < 0 ? "-" : "";
  x = std::fabs(x);
  const double estimate = std::ilogb(x) * 0.301029995663981;
  int d = static_cast<int>(estimate < 0 ? estimate - 0.5 : estimate + 0.5);
  double y = ReferenceScale(-d, x);
  if (std::trunc(y) == 0) y = ReferenceScale(-(--d), x);
  if (std::trunc(y) >= 10) y = ReferenceScale(-(++d), x);

  std::vector<int> digits;
  {
    volatile double v = y;
    if (toward_zero) std::fesetround(FE_TOWARDZERO);
    for (int i = 0; i < 15; ++i) {
      const int digit = static_cast<int>(std::trunc(v));
      digits.push_back(digit);
      v = v - digit;
      v = v * 10.0;
    }
    y = v;
    std::fesetround(FE_TONEAREST);
  }
  int exponent = d;
  if (std::trunc(y) >= 5) {
    int i = 14;
    while (i >= 0 && digits[i] == 9) digits[i--] = 0;
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), 1);
      digits.pop_back();
      ++exponent;
    }
  }
  std::string mantissa;
  for (int digit : digits) mantissa += static_cast<char>('0' + digit);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  if (d >= -5 && d <= 14) {
    if (exponent < 0) return sign + "0." + std::string(-1 - exponent, '0') + mantissa;
    std::string whole = mantissa.substr(0, std::min<size_t>(exponent + 1, mantissa.size()));
    whole += std::string(exponent + 1 - whole.size(), '0');
    std::string fraction = mantissa.size() > whole.size() ? mantissa.substr(whole.size()) : "";
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
  }
  std::string text = sign + mantissa.substr(0, 1);
  if (mantissa.size() > 1) text += "." + mantissa.substr(1);
  return text + "e" + (exponent > 0 ? "+" : "") + std::to_string(exponent);
}

// The reading rule: each digit scaled on its own and summed in order.
double ReferenceRead(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::vector<int> digits;
  int whole_digits = -1;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      whole_digits = static_cast<int>(digits.size());
    } else {
      digits.push_back(text[i] - '0');
    }
  }
  if (whole_digits < 0) whole_digits = static_cast<int>(digits.size());
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) exponent = std::stoi(text.substr(i + 1));
  double sum = 0;
  int k = whole_digits - 1 + exponent;
  for (int digit : digits) {
    if (digit != 0) sum += ReferenceScale(k, digit);
    --k;
  }
  return negative ? -sum : sum;
}

// ---- Golden tables -----------------------------------------------------------

struct PrintCase {
  double value;
  const char* text;
};

const PrintCase kPrintCases[] = {
    {0.5, "0.5"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {123.456, "123.456"},
    {0.1 + 0.2, "0.3"},
    {0.00001234, "0.00001234"},
    {1e-6, "1e-6"},
    {1.5e-7, "1.5e-7"},
    {1e15, "1e+15"},
    {100000000000000.5, "100000000000001"},
    {999999999999999.9, "1000000000000000"},
    {9.999999999999997e20, "1e+21"},
    {-9.999999999999997e20, "-1e+21"},
    {2147483648.0, "2147483648"},
    {-2147483648.0, "-2147483648"},
    {2147483647.0, "2147483647"},
    {1.7976931348623157e308, "1.79769313486231e+308"},
    {4.9406564584124654e-324, "4.94065645841247e-324"},
    {9.999999999999996e-6, "1e-5"},
    {1e-5, "0.00001"},
    {-0.0, "0"},
    {0.0, "0"},
    {1e14 + 0.5, "100000000000001"},
    {3e14, "300000000000000"},
    {-9.999999999999997e-7, "-1e-6"},
    {NAN, "NaN"},
    {INFINITY, "Infinity"},
    {-INFINITY, "-Infinity"},
    {0.02898271972109645, "0.0289827197210965"},
    {-1.5, "-1.5"},
    {1e21, "1e+21"},
    {1.25e-10, "1.25e-10"},
    {123456789012345680000.0, "1.23456789012346e+20"},
    {0.1, "0.1"},
};

TEST(NumberToText, GoldenTable) {
  for (const PrintCase& c : kPrintCases) {
    EXPECT_EQ(Print(c.value), c.text) << std::hexfloat << c.value;
    EXPECT_EQ(ReferencePrint(c.value), c.text) << "reference " << std::hexfloat << c.value;
  }
}

TEST(NumberToText, WideFormRoundsItsDigitsTowardZero) {
  EXPECT_EQ(PrintWide(0.02898271972109645), "0.0289827197210964");
  EXPECT_EQ(PrintWide(3e14), "300000000000000");
  EXPECT_EQ(PrintWide(NAN), "NaN");
  EXPECT_EQ(PrintWide(-INFINITY), "-Infinity");
  EXPECT_EQ(PrintWide(-12), "-12");
  EXPECT_EQ(PrintWide(0.5), "0.5");
  // Against the reference computed under the processor's toward-zero mode.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::bit_cast<double>(rng());
    ASSERT_EQ(PrintWide(x), ReferencePrint(x, true)) << std::hexfloat << x;
  }
}

TEST(NumberToText, RandomDoublesMatchTheReferenceAndReadBack) {
#if defined(VXM_SANITIZE)
  constexpr int kCount = 200000;
#else
  constexpr int kCount = 1000000;
#endif
  std::mt19937_64 rng(20261221);
  std::uniform_int_distribution<int> exponent_of_ten(-30, 30);
  for (int i = 0; i < kCount; ++i) {
    double x;
    switch (i % 4) {
      case 0: x = std::bit_cast<double>(rng()); break;                          // every exponent
      case 1: x = static_cast<double>(static_cast<int64_t>(rng())) / 1e6; break;  // near integers
      case 2: x = static_cast<double>(rng() % 100000) * std::pow(10.0, exponent_of_ten(rng)); break;
      default: x = std::bit_cast<double>((rng() & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 + (i % 140) - 70) << 52));
    }
    const std::string text = Print(x);
    ASSERT_EQ(text, ReferencePrint(x)) << std::hexfloat << x;
    if (std::isnan(x) || std::isinf(x)) continue;
    double back = 0;
    ASSERT_EQ(ParseNumber(text.c_str(), &back, true), 1) << text;
    const double expected = ReferenceRead(text);
    ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(expected)) << text;
  }
}

// ---- Reading -----------------------------------------------------------------

struct ReadCase {
  const char* text;
  bool strict;
  int result;
  double value;
};

TEST(TextToNumber, GoldenTable) {
  const ReadCase cases[] = {
      {" +1.5e3", true, 1, 1500},   {".5", true, 1, 0.5},        {"5.", true, 1, 5},
      {"1e", true, 1, 1},           {"1e", false, 1, 1},         {"abc", false, 0, 0},
      {"12abc", false, 1, 12},      {"12abc", true, 0, 0},       {"", false, 0, 0},
      {"-", false, 0, 0},           {".", false, 0, 0},          {"0.1", true, 1, 0.1},
      {"\t\r\n-2.5E-1", true, 1, -0.25}, {"12 ", true, 0, 0},   {"12 ", false, 1, 12},
      {"1e+2", true, 1, 100},       {"00012", true, 1, 12},      {"1e400", true, 1, INFINITY},
      {"10e600", true, 1, INFINITY}, {"0e5000", true, 1, 0},     {"1e-400", true, 1, 0},
      {"-0", true, 1, -0.0},        {"1e4294967297", true, 1, 10},  // exponent wraps in 32 bits
      {"1.2.3", false, 1, 1.2},     {"1.2.3", true, 0, 0},
  };
  for (const ReadCase& c : cases) {
    double value = -777;
    EXPECT_EQ(ParseNumber(c.text, &value, c.strict), c.result) << '"' << c.text << '"';
    if (c.result) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    } else {
      EXPECT_EQ(value, -777) << "out must stay untouched: " << c.text;
    }
  }
}

TEST(TextToNumber, GoldenPrintedTextsReadBackBySummingScaledDigits) {
  for (const PrintCase& c : kPrintCases) {
    if (std::isnan(c.value) || std::isinf(c.value)) continue;
    double value = 0;
    ASSERT_EQ(ParseNumber(c.text, &value, true), 1) << c.text;
    EXPECT_EQ(value, ReferenceRead(c.text)) << c.text;
    EXPECT_NEAR(value, std::strtod(c.text, nullptr), std::fabs(value) * 1e-14 + 1e-320) << c.text;
  }
  // A long mantissa differs from a correctly rounded reading only in the last bits.
  double value = 0;
  ParseNumber("0.30000000000000004", &value, true);
  EXPECT_EQ(value, ReferenceRead("0.30000000000000004"));
}

TEST(ScaleByPowerOfTen, FollowsTheSquaringOrder) {
  EXPECT_EQ(ScaleByPowerOfTen(0, 3.5), 3.5);
  EXPECT_EQ(ScaleByPowerOfTen(3, 2.0), 2000.0);
  EXPECT_EQ(ScaleByPowerOfTen(-1, 1.0), 0.1);
  EXPECT_EQ(ScaleByPowerOfTen(23, 1.0), ((1.0 * 10) * 100) * 1e4 * 1e16);
  EXPECT_EQ(ScaleByPowerOfTen(-23, 1.0), 1.0 / 10 / 100 / 1e4 / 1e16);
  EXPECT_EQ(ScaleByPowerOfTen(INT32_MIN, 5.0), 0.0);
  EXPECT_EQ(ScaleByPowerOfTen(INT32_MAX, 5.0), INFINITY);
}

// ---- Integers in every radix -------------------------------------------------

struct IntCase {
  const char* text;
  int radix;
  bool strict;
  int result;
  int32_t value;
};

TEST(IntegerText, ParseGoldenTable) {
  const IntCase cases[] = {
      {"  -12", 10, true, 1, -12},   {"12 ", 10, false, 1, 12},     {"12 ", 10, true, 0, 0},
      {"-", 10, false, 0, 0},        {"", 10, false, 0, 0},         {"z", 36, true, 1, 35},
      {"Z", 36, true, 1, 35},        {"8", 8, false, 0, 0},         {"4294967297", 10, true, 1, 1},
      {"-2147483648", 10, true, 1, INT32_MIN}, {"ff", 16, true, 1, 255}, {"+101", 2, true, 1, 5},
      {"12", 1, false, 0, 0},        {"12", 37, false, 0, 0},       {"7\xB7", 10, false, 1, 7},
      {"\xB7", 36, false, 0, 0},
  };
  for (const IntCase& c : cases) {
    int32_t value = -777;
    EXPECT_EQ(ParseIntRadix(c.text, &value, c.radix, c.strict), c.result) << c.text << " radix " << c.radix;
    if (c.result) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // Without digits the (zero) value is still stored, negated for '-'.
  int32_t value = 99;
  EXPECT_EQ(ParseIntRadix("-x", &value, 10, false), 0);
  EXPECT_EQ(value, 0);
  value = 99;
  EXPECT_EQ(ParseIntRadix("x", &value, 10, true), 0);
  EXPECT_EQ(value, 99);
  const uint16_t wide[] = {' ', '-', '7', 'f', 0};
  EXPECT_EQ(ParseIntRadixWide(wide, &value, 16, true), 1);
  EXPECT_EQ(value, -0x7f);
  EXPECT_EQ(ParseIntRadixWide(nullptr, &value, 16, true), 0);
  const uint16_t wide_high[] = {'1', 0x0131, 0};  // units beyond ASCII end the digits
  EXPECT_EQ(ParseIntRadixWide(wide_high, &value, 36, false), 1);
  EXPECT_EQ(value, 1);
}

TEST(IntegerText, FormatGoldenTableAndEveryRadixRoundTrips) {
  const struct {
    int32_t value;
    int radix;
    const char* text;
  } cases[] = {{255, 16, "ff"}, {-255, 16, "-ff"}, {0, 10, "0"}, {INT32_MIN, 10, "-2147483648"},
               {INT32_MIN, 2, "-10000000000000000000000000000000"}, {35, 36, "z"}, {-10, 2, "-1010"}};
  for (const auto& c : cases) {
    char* text = FormatIntRadix(c.value, c.radix);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    MemFree(text);
  }
  EXPECT_EQ(FormatIntRadix(5, 37), nullptr);
  EXPECT_EQ(FormatIntRadix(5, 1), nullptr);
  uint16_t wide[kNumberTextCapacity];
  EXPECT_FALSE(FormatIntRadixWide(5, wide, 0));
  std::mt19937 rng(3);
  for (int radix = 2; radix <= 36; ++radix) {
    for (int i = 0; i < 200; ++i) {
      const int32_t value = static_cast<int32_t>(rng());
      char* text = FormatIntRadix(value, radix);
      int32_t back = 0;
      ASSERT_EQ(ParseIntRadix(text, &back, radix, true), 1) << text;
      EXPECT_EQ(back, value);
      ASSERT_TRUE(FormatIntRadixWide(value, wide, radix));
      size_t n = 0;
      while (wide[n]) {
        EXPECT_EQ(wide[n], static_cast<uint8_t>(text[n]));
        ++n;
      }
      EXPECT_EQ(n, std::strlen(text));
      MemFree(text);
    }
  }
}

TEST(NumberTextHelpers, SpacesSignsAndDigitValues) {
  EXPECT_STREQ(SkipNumberSpace(" \t\r\nx "), "x ");
  EXPECT_STREQ(SkipNumberSpace("\v1"), "\v1");  // only the four
  bool negative = false;
  EXPECT_STREQ(ParseSignPrefix("-+1", &negative), "+1");
  EXPECT_TRUE(negative);
  EXPECT_STREQ(ParseSignPrefix("1", &negative), "1");
  EXPECT_FALSE(negative);
  const uint16_t wide[] = {' ', '\n', 'a', 0};
  EXPECT_EQ(SkipNumberSpaceWide(wide), wide + 2);
  EXPECT_EQ(DigitValue('7'), 7);
  EXPECT_EQ(DigitValue('a'), 10);
  EXPECT_EQ(DigitValue('Z'), 35);
  EXPECT_EQ(DigitValue('@'), -1);
  EXPECT_EQ(DigitValue(0xFF10), -1);
}

}  // namespace
}  // namespace vxm
