/*
 * Widens 5-bit pixels to lanes and blends premultiplied colours over a destination in place, two
 * lanes per multiplication.
 */
#include "render/raster/lane_color.h"

#include "render/pixels/pixel_format.h"

namespace vxm {

LaneColor LaneFrom555(uint32_t pixel) {
  return LaneColor::Make(kExpand5[pixel & 31], kExpand5[(pixel >> 5) & 31], kExpand5[(pixel >> 10) & 31], 255);
}

void CompositeOver(const LaneColor* source, LaneColor* destination, int n) {
  for (int i = 0; i < n; ++i) destination[i] = Over(source[i], destination[i]);
}

void CompositeColorOver(LaneColor colour, LaneColor* destination, int n) {
  uint32_t k = 256 - colour.Alpha();
  if (k == 1) {
    // An opaque colour: 1/256 of any lane value shifts away.
    for (int i = 0; i < n; ++i) destination[i] = colour;
    return;
  }
  // The mask removes the low bits of the upper lane's product, which the shift moves into the high
  // byte of the lower lane.
  for (int i = 0; i < n; ++i) {
    LaneColor& d = destination[i];
    d.bg = (colour.bg + ((d.bg * k) >> 8)) & kLaneMask;
    d.ra = (colour.ra + ((d.ra * k) >> 8)) & kLaneMask;
  }
}

}  // namespace vxm
