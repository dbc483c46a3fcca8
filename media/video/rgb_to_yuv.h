// RGB pictures to the padded YUV 4:2:0 planes of the H.263-style encoder.
#pragma once

#include <cstdint>

#include "media/video/rgb_picture.h"

namespace vxm {

inline int32_t Align16(int32_t n) { return (n + 15) & ~15; }

// Converts width x height pixels of `in` (kind 2: 3 bytes, otherwise 4 bytes
// a pixel) into the Y plane (stride align16(width), align16(height) rows) and
// the U and V planes (half the stride, half the rows), padding both planes by
// repeating the last column and the last row. Chroma takes the average of
// each 2x2 block (of its 2 or 1 pixels at an odd border).
void RgbToYuvPlanes(const RgbPicture& in, int32_t width, int32_t height, uint8_t* y, uint8_t* u,
                    uint8_t* v);

}  // namespace vxm
