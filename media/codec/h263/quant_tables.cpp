/*
 * Precomputes quantiser arithmetic for every quantiser and clamped input, so that coding a
 * coefficient costs one lookup; the build calls must come before the row getters, which neither
 * build nor check anything.
 */
#include "media/codec/h263/quant_tables.h"

#include <mutex>

namespace vxm {

namespace {

int32_t quantTable[31][4096];
int32_t dequantTable[31][2048];
std::once_flag quantOnce;
std::once_flag dequantOnce;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void FillQuant() {
  for (int q = 1; q <= 31; ++q)
    for (int c = -2048; c < 2048; ++c) {
      int32_t magnitude = c < 0 ? -c : c;
      // For q 5, coefficient 23 gives (23 - 2) / 10 = 2, while magnitudes up to 11 give 0.
      int32_t level = (magnitude - q / 2) / (2 * q);  // truncates towards zero
      if (c < 0) level = -level;
      quantTable[q - 1][c + 2048] = Clamp(level, -1024, 1023);
    }
}

void FillDequant() {
  for (int q = 1; q <= 31; ++q)
    for (int level = -1024; level < 1024; ++level) {
      int32_t value = 0;
      if (level != 0) {
        int32_t magnitude = level < 0 ? -level : level;
        // Nonzero results are odd before clamping: level 2 gives 25 for q 5 and 19 for q 4.
        value = q * (2 * magnitude + 1) - (q % 2 == 0 ? 1 : 0);
        if (level < 0) value = -value;
      }
      dequantTable[q - 1][level + 1024] = Clamp(value, -2048, 2047);
    }
}

}  // namespace

void BuildQuantTable() { std::call_once(quantOnce, FillQuant); }
void BuildDequantTable() { std::call_once(dequantOnce, FillDequant); }

const int32_t* QuantRow(int q) { return quantTable[q - 1]; }
const int32_t* DequantRow(int q) { return dequantTable[q - 1]; }

}  // namespace vxm
