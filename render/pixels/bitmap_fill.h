// Bitmap fills: the per-fill record of a transformed bitmap (repeating or
// clamped, nearest or smoothed), its preparation and the span, pixel and
// point-colour functions that paint it.
#pragma once

#include <cstdint>

#include "core/base/matrix.h"
#include "render/pixels/bitmap_sampling.h"
#include "render/raster/color_transform.h"
#include "render/raster/fill_record.h"

namespace vxm {

// Writes count nearest-pixel samples straight into target pixels at out.
using DirectBlitter = void (*)(BitmapSampler* sampler, SPoint* position, int count, uint8_t* out);

struct BitmapFillRecord {
  static constexpr uint8_t kClamped = 1;
  static constexpr uint8_t kNoSmoothing = 2;
  static constexpr uint8_t kSampleSmoothed = 1;
  static constexpr uint8_t kSampleOffsets = 2;
  static constexpr uint8_t kSampleAreaAverage = 4;

  uint8_t modeFlags = 0;
  uint8_t samplingFlags = 0;
  BitmapSurface* bitmap = nullptr;  // reference held by the creator
  bool locked = false;
  // (device x * 65536, device y * 65536) to 16.16 bitmap coordinates.
  SMatrix matrix;
  SColorTransform transform;
  ChannelTable* colorTable = nullptr;
  BitmapRowPainter rowPainter = nullptr;
  DirectBlitter blitter = nullptr;
  BitmapSampler sampler;
  int32_t sampleOffsetX = 0;
  int32_t sampleOffsetY = 0;
};

// Makes the fill a bitmap fill and returns its record, or null when memory
// ran out.
BitmapFillRecord* AllocBitmapFillRecord(FillRecord* fill);
inline BitmapFillRecord* BitmapFillOf(const FillRecord* fill) {
  return static_cast<BitmapFillRecord*>(fill->kindData);
}

bool PrepareBitmapFill(FillRecord* fill);
void ReleaseBitmapRenderData(FillRecord* fill);

void PaintBitmapSpan(FillRecord* fill, int x1, int x2);
void SampleBitmapSpan(FillRecord* fill, int x1, int x2, LaneColor* buffer);
void CompositeBitmap(FillRecord* fill, int x1, int x2, LaneColor* buffer);
void BitmapPointColor(FillRecord* fill, int x, LaneColor* colour);

// Smoothed row painters of the version-8 rules (depth codes 3, 4, 5) and
// their minifying form.
void SmoothRow8Fine(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow555Fine(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void SmoothRow32Fine(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
void AverageAreaRow(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
// The same for 32-bit bitmaps, stepping row and column indices instead of
// dividing each one out and averaging through one reciprocal (the raster
// tables' choice; equal output).
void AverageAreaRow32(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
#if defined(__SSE2__)
// The same with the inner columns of each covered row summed four pixels at
// a time (chosen by the raster tables when the processor has SSE2; equal
// output).
void AverageAreaRow32Sse2(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
#endif

}  // namespace vxm
