// Compresses camera frames into H.263-style video messages (codec id 2):
// rate control by a byte budget (quality 0), by fixed quality, or fixed
// quality under a bandwidth cap that drops whole frames; a key frame after
// every size change, every dropped frame and every key-frame interval.
#pragma once

#include <cstdint>

#include "media/capture/capture_device.h"
#include "media/capture/frame_rate_meter.h"
#include "media/video/rgb_picture.h"

namespace vxm {

struct H263EncoderHandle;
struct StreamMessage;

// What a camera gives its encoders: the device's settings and frame.
struct EncoderInput {
  const CaptureSettings* settings = nullptr;
  int32_t width = 0, height = 0;
  float fps = 0;
  const uint8_t* frame = nullptr;  // 24-bit, blue first, rows bottom-up
};

class H263VideoEncoder {
 public:
  using Clock = uint32_t (*)();

  H263VideoEncoder();
  ~H263VideoEncoder();
  H263VideoEncoder(const H263VideoEncoder&) = delete;
  H263VideoEncoder& operator=(const H263VideoEncoder&) = delete;

  int CodecId() const { return 2; }
  // A video message (type 9, payload byte 0 frame type << 4 | 2) stamped
  // with the clock, or null when nothing is sent: no codec, a dropped
  // frame or a failed encode. motion: the last similarity (0..100).
  StreamMessage* Encode(const EncoderInput& input, int32_t* motion);

  void SetClock(Clock clock) { clock_ = clock; }
  int32_t bytesPerFrame() const { return bytesPerFrame_; }
  int32_t fixedQuality() const { return fixedQuality_; }

 private:
  bool Recreate(int32_t width, int32_t height);

  int32_t width_ = -1, height_ = -1;
  H263EncoderHandle* codec_ = nullptr;
  RgbPicture picture_;
  uint8_t* output_ = nullptr;
  uint32_t outputSize_ = 0;
  int32_t counter_ = 0;
  int32_t lastBandwidth_ = -1, lastQuality_ = -1;
  int32_t bytesPerFrame_ = 0;
  int32_t fixedQuality_ = 0;
  int32_t lastMotion_ = 0;
  FrameRateMeter sendMeter_;
  Clock clock_;
};

}  // namespace vxm
