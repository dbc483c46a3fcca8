// What the bitmap fills of a shape need of the character dictionary of the
// movie that defined the shape.
#pragma once

#include <cstdint>

#include "render/pixels/bitmap_surface.h"

namespace vxm {

class ShapeBitmapLookup {
 public:
  // The pixels of the bitmap character `id` (decoded now when it has none
  // yet; a surface without pixels is fine), or null when the id names no
  // bitmap character.
  virtual BitmapSurface* FindBitmap(uint16_t id) = 0;

 protected:
  ~ShapeBitmapLookup() = default;
};

}  // namespace vxm
