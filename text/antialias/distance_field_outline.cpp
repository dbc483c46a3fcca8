// The frame that puts an outline into the unit square.
#include "text/antialias/distance_field_outline.h"

namespace vxm {

FieldFrame FrameOf(const GlyphOutline& outline) {
  const float w = outline.xMax - outline.xMin;
  const float h = outline.yMax - outline.yMin;
  float side = w > h ? w : h;
  if (side == 0.0f) side = 1.0f;
  side = side * 1.4f;
  FieldFrame frame;
  frame.scale = 1.0f / side;
  frame.xOffset = frame.scale * ((side - w) / 2.0f - outline.xMin);
  frame.yOffset = frame.scale * ((side - h) / 2.0f - outline.yMin);
  frame.em = frame.scale * 1024.0f;
  return frame;
}

}  // namespace vxm
