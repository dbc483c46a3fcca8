// The integer readers of parseInt: the hexadecimal prefix and octal tests
// and the digit loop of one radix.
#pragma once

namespace vxm {

// After an optional sign, "0x" or "0X" (no leading space skipped).
bool HasHexPrefix(const char* text);
// After an optional sign, "0" and then only the digits 0-7 up to the end.
bool IsOctalText(const char* text);
// Leading space, tab, CR and LF skipped, an optional sign, then the digits
// of the radix as a double; NaN for a radix outside 2..36 or no digit.
double ParseIntDigitsRadix(const char* text, int radix);

}  // namespace vxm
