// GradientRampCache: colour ramps shared by content, counted, built once per
// distinct stop list and interpolation.
#pragma once

#include <cstdint>

#include "render/raster/gradient_fill.h"

namespace vxm {

class GradientRampCache {
 public:
  // The ramp of the record's stops and interpolation (one more reference),
  // or null when memory ran out.
  static const uint32_t* Acquire(const GradientRecord& record);
  // Drops one reference; the ramp is freed with its last one.
  static void Release(const uint32_t* ramp);
  // Ramps held (for tests).
  static int EntryCount();
};

}  // namespace vxm
