// Sampling of bitmap fills: single-pixel samplers for pixels near the
// bitmap's edges and row painters that sample a run of positions inside it,
// nearest-pixel or smoothed, into premultiplied lane colours.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "render/pixels/bitmap_surface.h"
#include "render/raster/lane_color.h"

namespace vxm {

struct FillRecord;
struct RasterTables;

// The sampling part of a bitmap fill: the locked bitmap and the steps of
// its position (16.16 bitmap coordinates) per device pixel.
struct BitmapSampler {
  FillRecord* fill = nullptr;  // its transparent byte: 0 opaque, 1 transparent, 2+ blend mode
  int32_t a = 0;               // bitmap x per device x
  int32_t b = 0;               // bitmap y per device x
  const uint8_t* bits = nullptr;
  int32_t rowBytes = 0;
  const uint32_t* paletteEntries = nullptr;  // 0xAARRGGBB words, or null
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* inverseColorLookup = nullptr;  // of an 8-bit target
  BitmapPixelSource* source = nullptr;
  int32_t c = 0;  // bitmap x per device y
  int32_t d = 0;  // bitmap y per device y
  uint32_t depthCode = kBitmapDepth32;  // of the bitmap, for SampleArea

  // Takes bits, row bytes, palette, size, source and depth of a locked bitmap.
  void SetBitmap(const BitmapSurface& bitmap);
  // The fill's transparent byte (0 without a fill).
  uint8_t Transparency() const;

  // Smoothed sample under the version-8 rules: bilinear when magnifying,
  // the average of the covered area when minifying. Depth codes 3, 4, 5.
  static void SampleArea(int32_t x, int32_t y, LaneColor* out, const BitmapSampler* sampler);
};

// Samples count positions from *position, stepping by (a, b), and leaves
// the position after the last step.
using BitmapRowPainter = void (*)(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);

void NearestRow8(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void NearestRow555(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void NearestRow32(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void NearestRowSource(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);

// Smoothed, below version 8: each lane (sum of weight x lane) >> 3.
void SmoothRow8(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow555(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow32(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
// Opaque fills: one multiply per neighbour on a packed word; blue loses its
// lowest bit, alpha is 255.
void SmoothRow8Opaque(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow555Opaque(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow32Opaque(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
// The packed forms chosen on SSE processors: the 8- and 32-bit ones give
// the results of SmoothRow8 and SmoothRow32; the 555 one widens each field
// as (v << 3) | 7.
void SmoothRow8Mmx(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow555Mmx(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow32Mmx(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);

// Row painters by table and depth code, as the raster tables hold them:
// 0 nearest, 1 smoothed on SSE processors, 2 smoothed opaque, 3 smoothed
// transparent. Absent entries (depth codes 0 to 2, smoothed sources) are null.
extern const BitmapRowPainter kBitmapRowPainters[4][7];

// Bilinear weights of a 16.16 position: the record for the top three bits
// of each fraction (pixel, right, below, below right; they add up to 8).
const uint32_t* BilinearWeights(const RasterTables& tables, int32_t x, int32_t y);

}  // namespace vxm
