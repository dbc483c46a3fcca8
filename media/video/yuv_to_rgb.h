// Decoded YUV 4:2:0 pictures to RGB: whole pictures, rows and single pixels
// in 24-bit, 32-bit, premultiplied 32-bit and 16-bit forms, for planes of
// 16-bit or 8-bit samples. Pixel (x, y) takes the chroma samples at
// (x / 2, y / 2); every channel is clamp(L + chroma terms, 0, 255) with the
// terms of the conversion tables.
#pragma once

#include <cstdint>

#include "media/video/rgb_picture.h"

namespace vxm {

// What the converters read of a decoder's current picture.
struct YuvPlanesView {
  const uint32_t* tables = nullptr;  // CreateYuvToRgbTables
  int32_t width = 0, height = 0;
  const void* planes[4] = {};  // Y, U, V, alpha (bytes; may be null)
  int32_t lumaStride = 0, chromaStride = 0, alphaStride = 0;  // in samples
  uint32_t bytePlanes = 0;  // 0: 16-bit samples, 1: bytes

  bool HasPicture() const {
    return tables != nullptr && planes[0] != nullptr && planes[1] != nullptr &&
           planes[2] != nullptr && width > 0 && height > 0;
  }
};

// One pixel from its samples, through the tables.
uint32_t YuvSampleToArgb(const uint32_t* tables, int y, int u, int v);  // 0xFFRRGGBB
// 0 for alpha 0; otherwise red, green and blue limited to alpha.
uint32_t YuvaSampleToArgb(const uint32_t* tables, int y, int u, int v, int alpha);
// format 4: 5-5-5; others: 5-6-5 with the lowest green bit 0.
uint16_t ArgbTo16(uint32_t argb, int format);

// Whole pictures into width x height pixels of `out` (its kind is not looked at).
void YuvToRgb24(const YuvPlanesView& view, const RgbPicture& out);       // 16-bit planes
void YuvToRgb32(const YuvPlanesView& view, const RgbPicture& out);       // 16-bit planes
void YuvToRgb32Bytes(const YuvPlanesView& view, const RgbPicture& out);  // 8-bit planes
void YuvToRgb24Bytes(const YuvPlanesView& view, const RgbPicture& out);  // 8-bit planes
void YuvaToArgb32(const YuvPlanesView& view, const RgbPicture& out);     // 8-bit planes + alpha

// `count` pixels of row y >> 16 from column x >> 16 (16.16 positions). Rows
// and columns outside the picture read its nearest edge.
void YuvRowToArgb(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint32_t* out);
void YuvRowToArgbBytes(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                       uint32_t* out);
uint32_t YuvPixelToArgb(const YuvPlanesView& view, int32_t x, int32_t y);
uint32_t YuvPixelToArgbBytes(const YuvPlanesView& view, int32_t x, int32_t y);
void YuvRowTo16(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint16_t* out,
                int format);
void YuvRowTo16Bytes(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                     uint16_t* out, int format);
uint16_t YuvPixelTo16(const YuvPlanesView& view, int32_t x, int32_t y, int format);
uint16_t YuvPixelTo16Bytes(const YuvPlanesView& view, int32_t x, int32_t y, int format);

// SSE2 forms of the 32-bit picture and row converters, equal to the plain ones.
void YuvToRgb32Sse2(const YuvPlanesView& view, const RgbPicture& out);
void YuvToRgb32BytesSse2(const YuvPlanesView& view, const RgbPicture& out);
void YuvRowToArgbSse2(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                      uint32_t* out);
void YuvRowToArgbBytesSse2(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                           uint32_t* out);

// The 32-bit converters in use, chosen once from the processor's features.
struct YuvKernels {
  void (*picture32)(const YuvPlanesView&, const RgbPicture&);
  void (*picture32Bytes)(const YuvPlanesView&, const RgbPicture&);
  void (*row32)(const YuvPlanesView&, int32_t, int32_t, int32_t, uint32_t*);
  void (*row32Bytes)(const YuvPlanesView&, int32_t, int32_t, int32_t, uint32_t*);
};
const YuvKernels& SelectYuvKernels();

}  // namespace vxm
