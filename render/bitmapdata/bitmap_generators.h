// Pixels from deterministic generators: random noise, octaves of 2-D
// gradient noise, and the dissolve walk that replaces the pixels of a
// rectangle in a pseudo-random order across calls. The same arguments give
// the same pixels.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class BitmapData;

// Park-Miller minimal standard step (16807 x seed mod 2^31 - 1).
int32_t MinStdNext(int32_t seed);
// A seed brought into 1..0x7FFFFFFE.
int32_t NoiseSeed(int32_t seed);

// noise over rect: low 0..255, high low..255; channels 1 red, 2 green,
// 4 blue, 8 alpha (transparent data only).
void BitmapNoise(BitmapData* bitmap, const SRect& rect, int32_t seed, int32_t low, int32_t high, int32_t channels,
                 bool grayScale);

struct PerlinOptions {
  double baseX = 0, baseY = 0;
  int32_t octaves = 0;  // 0..30
  int32_t seed = 0;
  bool stitch = false;
  bool fractal = false;
  int32_t channels = 7;
  bool grayScale = false;
  const double* offsetX = nullptr;  // one per octave, or null for zeros
  const double* offsetY = nullptr;
};
// perlinNoise over rect; false when the bitmap has no pixels.
bool BitmapPerlinNoise(BitmapData* bitmap, const SRect& rect, const PerlinOptions& options);

// Replaces up to numPixels pixels of the rectangle at destPoint (the source
// pixels, or the colour when source is dest) in the walk's order from seed;
// the seed that continues the walk. The walk makes at most as many steps as
// the register has states.
int32_t BitmapPixelDissolve(BitmapData* dest, BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                            int32_t seed, uint32_t numPixels, uint32_t fillColour);

}  // namespace vxm
