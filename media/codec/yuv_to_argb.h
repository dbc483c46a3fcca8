// YUV 4:2:0 to 32-bit ARGB (A << 24 | R << 16 | G << 8 | B): integer BT.601
// studio range in sixty-fourths. Every pixel of every path uses the one
// formula of YuvToArgb, so vector and scalar pixels agree exactly.
#pragma once

#include <cstdint>

#include "media/codec/video_output.h"

namespace vxm {

// y' = 74 (Y - 16) + ((Y - 16) >> 1); R, G, B = (y' + 102 v, y' - 25 u - 52 v,
// y' + 129 u) >> 6 with u = U - 128, v = V - 128, clamped to 0..255; A = 255.
uint32_t YuvToArgb(int y, int u, int v);
// Premultiplied: A = alpha and R, G, B limited to A (alpha 0 gives 0).
uint32_t YuvaToArgb(int y, int u, int v, int alpha);

// Whole frames of 8-bit planes, in 2 x 2 groups; strides in samples. The
// conversion tables of the portable path are not used.
void ConvertYuvFrameToArgbSse(const void* tables, int width, int height, int lumaStride,
                              int chromaStride, const uint8_t* y, const uint8_t* u,
                              const uint8_t* v, const VideoOutputDesc& output);
void ConvertYuvaFrameToArgbSse(const void* tables, int width, int height, int lumaStride,
                               int chromaStride, int alphaStride, const uint8_t* y,
                               const uint8_t* u, const uint8_t* v, const uint8_t* a,
                               const VideoOutputDesc& output);

// `count` pixels of row y from column x (16.16 fixed point, integer parts
// used; both within the picture) into `pixels`, opaque.
void ConvertYuvSpan8ToArgbMmx(const void* tables, int width, int height, int lumaStride,
                              int chromaStride, const uint8_t* y, const uint8_t* u,
                              const uint8_t* v, uint32_t* pixels, int count, int32_t x,
                              int32_t yPosition);
void ConvertYuvSpan16ToArgbMmx(const void* tables, int width, int height, int lumaStride,
                               int chromaStride, const uint16_t* y, const uint16_t* u,
                               const uint16_t* v, uint32_t* pixels, int count, int32_t x,
                               int32_t yPosition);

}  // namespace vxm
