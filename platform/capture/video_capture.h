// Video input devices: enumeration of the machine's cameras with their
// native modes, and capture streams that deliver 24-bit pictures (blue
// first, rows top-down) on the stream's own thread. The back end is a
// GStreamer pipeline: the device's source, a decoder for compressed modes,
// a converter and scaler, and an app sink that takes only 24-bit pictures
// of the asked size. VXM_TEST_CAMERAS names test devices instead of the
// machine's ("Name=pattern:640x480@30,320x240@30;Other=ball"), each a test
// picture source of the same pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

// One native mode as the device offers it.
struct VideoCaptureMode {
  int32_t width = 0, height = 0;
  int32_t rateNumerator = 0, rateDenominator = 1;  // frames per second
  std::string mediaType;  // "video/x-raw", "image/jpeg", "video/x-dv"
  std::string format;     // raw formats: "BGR" (24-bit, blue first), "YUY2", ...
  // Sizes the device scales to itself (all 0 when it offers one size).
  int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
  int32_t granularityX = 0, granularityY = 0;

  bool IsRgb24() const { return mediaType == "video/x-raw" && format == "BGR"; }
  bool IsDv() const { return mediaType == "video/x-dv"; }
};

// A delivered picture: `height` rows of `stride` bytes, each row starting
// with width x 3 bytes of pixels.
struct VideoSample {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int32_t width = 0, height = 0, stride = 0;
};

using VideoSampleCallback = void (*)(void* user, const VideoSample& sample);

class VideoCaptureStream {
 public:
  virtual ~VideoCaptureStream() = default;
  // Starts the pipeline; false when it does not reach the playing state
  // within waitMs.
  virtual bool Run(uint32_t waitMs) = 0;
  // Stops it; no callback runs after this returns.
  virtual void Stop() = 0;
};

class VideoCaptureBackend {
 public:
  virtual ~VideoCaptureBackend() = default;
  // Enumerates again; the number of devices found.
  virtual int Refresh() = 0;
  virtual int DeviceCount() = 0;
  // False when the device at this position cannot be opened.
  virtual bool Bind(int position) = 0;
  virtual bool FriendlyName(int position, std::string* name) = 0;
  virtual bool Modes(int position, std::vector<VideoCaptureMode>* modes) = 0;
  // A stream from the device in its native mode, converted to 24-bit
  // pictures of width x height; null when the pipeline cannot be built.
  virtual VideoCaptureStream* OpenStream(int position, const VideoCaptureMode& mode,
                                         int32_t width, int32_t height,
                                         VideoSampleCallback callback, void* user) = 0;
};

// The process's back end (GStreamer); lives until the process ends.
VideoCaptureBackend* GetVideoCaptureBackend();

}  // namespace vxm
