// A caller's RGB picture as the video codecs read and write it: rows of
// 24-bit (blue, green, red) or 32-bit (blue, green, red, fourth byte) pixels.
#pragma once

#include <cstdint>

namespace vxm {

enum RgbPictureKind : int32_t { kRgbPicture24 = 2, kRgbPicture32 = 3 };

struct RgbPicture {
  int32_t kind = kRgbPicture32;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t flipped = 0;  // rows are stored bottom-up: picture row 0 is the last one
  int32_t stride = 0;    // bytes from one stored row to the next
  uint8_t* pixels = nullptr;

  // The storage of picture row y (0 = top), whichever way the rows are stored.
  uint8_t* Row(int32_t y) const {
    const int32_t stored = flipped ? height - 1 - y : y;
    return pixels + static_cast<intptr_t>(stored) * stride;
  }
};

}  // namespace vxm
