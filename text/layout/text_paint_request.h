// What a drawing pass hands a text painter: the surface device text goes
// into (a stage or cache surface, or the plain 32-bit memory of a field's
// own bitmap), the clip in device pixels, and the raster context that
// embedded outlines are built for.
#pragma once

#include "core/base/geometry.h"

namespace vxm {

class PixelSurface;
struct DeviceTextTarget;
class RasterContext;

struct TextPaintRequest {
  PixelSurface* surface = nullptr;
  // Plain memory (32-bit, premultiplied) drawn through the one-bit mask.
  const DeviceTextTarget* plainMemory = nullptr;
  const SRect* clip = nullptr;  // null: no clip
  RasterContext* raster = nullptr;
};

}  // namespace vxm
