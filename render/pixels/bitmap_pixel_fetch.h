// Reading one bitmap pixel as lanes: the shared inner step of the bitmap
// samplers and row painters (no bounds checks: callers keep x and y inside).
#pragma once

#include <cstdint>

#include "render/pixels/bitmap_surface.h"
#include "render/raster/lane_color.h"

namespace vxm {

inline const uint8_t* BitmapRowAt(const uint8_t* bits, int32_t rowBytes, int32_t y) {
  return bits + static_cast<intptr_t>(y) * rowBytes;
}

// Palette index of pixel x of a row of depth code 0 to 3.
inline uint32_t BitmapIndexAt(const uint8_t* row, int32_t x, uint32_t depthCode) {
  switch (depthCode) {
    case kBitmapDepth1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case kBitmapDepth2: return (row[x >> 2] >> (2 * (3 - (x & 3)))) & 3;
    case kBitmapDepth4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default: return row[x];
  }
}

inline LaneColor PaletteLanes(const uint32_t* palette, uint32_t index) {
  return palette != nullptr ? LaneFromArgb(palette[index & 0xFF]) : LaneColor{0, 0};
}

inline uint16_t Pixel555At(const uint8_t* row, int32_t x) {
  return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
}

inline uint32_t Pixel32At(const uint8_t* row, int32_t x) {
  const uint8_t* p = row + 4 * static_cast<intptr_t>(x);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Pixel (x, y) of stored depth codes 0 to 5 as lanes.
inline LaneColor FetchLanes(uint32_t depthCode, const uint8_t* bits, int32_t rowBytes,
                            const uint32_t* palette, int32_t x, int32_t y) {
  const uint8_t* row = BitmapRowAt(bits, rowBytes, y);
  if (depthCode <= kBitmapDepth8) return PaletteLanes(palette, BitmapIndexAt(row, x, depthCode));
  if (depthCode == kBitmapDepth555) return LaneFrom555(Pixel555At(row, x));
  return LaneFromArgb(Pixel32At(row, x));
}

}  // namespace vxm
