/*
 * Reads integers for parseInt: two tests let the caller choose the radix, then one digit loop
 * computes the value.
 */
#include "builtins/language/global_number_parsing.h"

#include <cmath>
#include <limits>

namespace vxm {

namespace {

const char* SkipSign(const char* text) { return *text == '+' || *text == '-' ? text + 1 : text; }

// Letters of either case count 10 to 35. The terminating zero gives -1, which also ends the digit
// loop.
int DigitOf(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool HasHexPrefix(const char* text) {
  const char* p = SkipSign(text);
  return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

bool IsOctalText(const char* text) {
  const char* p = SkipSign(text);
  if (*p != '0') return false;
  for (++p; *p != 0; ++p) {
    // One 8 or 9 makes the text decimal, so "08" is not octal.
    if (*p < '0' || *p > '7') return false;
  }
  return true;
}

double ParseIntDigitsRadix(const char* text, int radix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (radix < 2 || radix > 36) return nan;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == 0) return nan;
  double value = 0;
  bool any = false;
  for (;; ++p) {
    int digit = DigitOf(static_cast<unsigned char>(*p));
    if (digit < 0 || digit >= radix) break;
    // A double cannot wrap around; very long numbers lose precision instead. "12z" in radix 10
    // goes 1, 12, then stops at z.
    value = value * radix + digit;
    any = true;
  }
  if (!any) return nan;
  return negative ? -value : value;
}

}  // namespace vxm
