/*
 * Scores a native mode against a request, by rate and by the area left after cropping to the
 * request's shape.
 */
#include "media/capture/capture_mode.h"

#include <cmath>

namespace vxm {

CroppedSize CropToAspect(const CaptureMode& mode, const CaptureRequest& request) {
  if (mode.height <= 0 || request.height <= 0) return {mode.width, mode.height};
  const double ra = double(request.width) / request.height;
  const double ma = double(mode.width) / mode.height;
  // A mode too narrow in shape loses rows, one too wide loses columns: for 4:3, 176x144 becomes
  // 176x132 and 1280x720 becomes 960x720.
  if (ma < ra) return {mode.width, int32_t(std::floor(mode.width / ra + 0.5))};
  if (ma > ra) return {int32_t(std::floor(mode.height * ra + 0.5)), mode.height};
  return {mode.width, mode.height};
}

float RateScore(const CaptureMode& mode, const CaptureRequest& request) {
  const double asked = request.rate < 1 ? 1 : request.rate;
  const float r = float(100.0 * mode.rate / asked);
  // Faster modes all score 0; 10 for an asked 15 scores about 33.
  return r < 100 ? 100 - r : 0;
}

float AreaScore(const CaptureMode& mode, const CaptureRequest& request) {
  const CroppedSize crop = CropToAspect(mode, request);
  double asked = double(request.width) * request.height;
  if (asked <= 0) asked = 1;
  const float a = float(100.0 * double(crop.width) * crop.height / asked);
  // Slightly too large beats too small: 110 percent scores 10, 80 scores 39, 150 scores 75 and 50
  // scores 83.
  if (a >= 100 && a <= 133) return a - 100;
  if (a >= 75 && a < 100) return a - 41;
  if (a <= 74) return 133 - a;
  return a - 75;
}

}  // namespace vxm
