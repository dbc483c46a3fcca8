// fuzz-links: vxm_core
// Number reading of arbitrary text; every number read prints and reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"

// Parses the input as zero-ended narrow text, strict and not strict, and formats each number it
// yields as narrow and wide text. The integer parsers run on narrow and wide copies in four
// radixes, and their results are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  std::vector<uint16_t> wide(data, data + size);
  wide.push_back(0);
  for (bool strict : {false, true}) {
    double value = 0;
    if (vxm::ParseNumber(text.data(), &value, strict)) {
      char* printed = vxm::NumberToString(value);
      if (printed != nullptr) {
        double again = 0;
        // Only finite values must read back: NaN differs from itself, and infinity minus infinity
        // is NaN.
        if (value == value && value - value == 0 && !vxm::ParseNumber(printed, &again, true)) __builtin_trap();
        vxm::MemFree(printed);
      }
      uint16_t units[vxm::kNumberTextCapacity];
      vxm::NumberToWide(value, units, 0, 15);
    }
    for (int radix : {2, 10, 16, 36}) {
      int32_t integer = 0;
      vxm::ParseIntRadix(text.data(), &integer, radix, strict);
      vxm::ParseIntRadixWide(wide.data(), &integer, radix, strict);
    }
  }
  return 0;
}
