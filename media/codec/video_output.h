// The output image of video colour conversion.
#pragma once

#include <cstdint>

namespace vxm {

enum VideoOutputKind : int32_t { kVideoOutput24 = 2, kVideoOutput32 = 3 };

struct VideoOutputDesc {
  int32_t kind;
  int32_t width, height;
  int32_t bottomUp;
  int32_t pitch;    // bytes from one row to the next; may be negative
  uint8_t* pixels;  // the first row
};

}  // namespace vxm
