// A text measurer of the host tests: every character (UTF-8 sequence) is
// the same number of pixels wide.
#pragma once

#include <cstring>

#include "host/win/desktop/text_measurer.h"

namespace vxm::hosttest {

class FixedMeasurer : public TextMeasurer {
 public:
  explicit FixedMeasurer(int32_t charWidth) : width_(charWidth) {}
  int32_t AverageCharWidth() override { return width_; }
  int32_t TextWidth(const char* utf8) override {
    int32_t n = 0;
    for (const char* p = utf8; *p != '\0'; ++p) {
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++n;
    }
    return n * width_;
  }

 private:
  int32_t width_;
};

// A measurer whose font could not be measured: everything is 1 pixel.
class BrokenMeasurer : public TextMeasurer {
 public:
  int32_t AverageCharWidth() override { return 1; }
  int32_t TextWidth(const char*) override { return 1; }
};

}  // namespace vxm::hosttest
