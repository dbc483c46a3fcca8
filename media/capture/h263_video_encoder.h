// Compresses camera frames into H.263-style video messages (codec id 2):
// rate control by a byte budget (quality 0), by fixed quality, or fixed
// quality under a bandwidth cap that drops whole frames; a key frame after
// every size change, every dropped frame and every key-frame interval.
#pragma once

#include <cstdint>

#include "media/capture/frame_rate_meter.h"
#include "media/capture/video_encoder.h"
#include "media/video/rgb_picture.h"

namespace vxm {

struct H263EncoderHandle;

class H263VideoEncoder final : public VideoEncoder {
 public:
  using Clock = uint32_t (*)();

  H263VideoEncoder();
  ~H263VideoEncoder() override;

  // 2 for every variant.
  int CodecId(int variant) const override {
    (void)variant;
    return 2;
  }
  // A video message (type 9, payload byte 0 frame type << 4 | 2) stamped
  // with the clock, or null when nothing is sent: no codec, a dropped
  // frame or a failed encode. motion: the last similarity (0..100).
  StreamMessage* Encode(const EncoderInput& input, int32_t* motion) override;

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
