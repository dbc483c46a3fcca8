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

}  // namespace vxm
