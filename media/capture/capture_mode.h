// A native capture mode of a camera and the scores by which a requested
// size and rate choose among them.
#pragma once

#include <cstdint>

#include "platform/capture/video_capture.h"

namespace vxm {

struct CaptureMode {
  int32_t width = 0, height = 0;
  int32_t rate = 0;  // frames per second, rounded
  bool excluded = false;
  VideoCaptureMode native;
  // The DV decoder's sizes 1000..1003 (full, half, quarter, DC); -1 none.
  int32_t dvResolution = -1;
  // The device scales within native's min..max sizes.
  bool hasCapabilities = false;
  bool resized = false;
};

// What a movie asks for.
struct CaptureRequest {
  int32_t width = 0, height = 0;
  int32_t rate = 0;
  bool favorArea = false;
};

struct CroppedSize {
  int32_t width, height;
};

// The largest part of the mode with the request's aspect ratio.
CroppedSize CropToAspect(const CaptureMode& mode, const CaptureRequest& request);
// Lower is better.
float RateScore(const CaptureMode& mode, const CaptureRequest& request);
float AreaScore(const CaptureMode& mode, const CaptureRequest& request);

}  // namespace vxm
