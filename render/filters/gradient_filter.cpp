// The colour ramp of the gradient glow and bevel.
#include "render/filters/filter_records.h"
#include "render/raster/gradient_fill.h"

namespace vxm {

void GradientFilter::BuildRamp() {
  GradientStops stops;
  const int count = stopCount < 0 ? 0 : stopCount > kMaxStops ? kMaxStops : stopCount;
  stops.count = uint8_t(count);
  for (int i = 0; i < count; ++i) {
    const uint32_t c = colors[i];  // red in the low byte
    stops.ratios[i] = ratios[i];
    stops.colors[i] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
  }
  BuildGradientRamp(ramp, stops, 0);
}

}  // namespace vxm
