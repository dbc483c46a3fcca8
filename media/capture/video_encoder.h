// The encoders of camera pictures: one interface over the codecs a camera
// can publish in, each giving one video message a frame.
#pragma once

#include <cstdint>

#include "media/capture/capture_device.h"

namespace vxm {

struct StreamMessage;

// What a camera gives its encoders: the device's settings and frame.
struct EncoderInput {
  const CaptureSettings* settings = nullptr;
  int32_t width = 0, height = 0;
  float fps = 0;
  const uint8_t* frame = nullptr;  // 24-bit, blue first, rows bottom-up
};

class VideoEncoder {
 public:
  VideoEncoder() = default;
  virtual ~VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The codec id of the messages for variant 0 and 1; 0 here.
  virtual int CodecId(int variant) const {
    (void)variant;
    return 0;
  }
  // A video message for the frame, or null when nothing is sent (here:
  // never anything). motion: the last similarity (0..100).
  virtual StreamMessage* Encode(const EncoderInput& input, int32_t* motion) {
    (void)input;
    (void)motion;
    return nullptr;
  }
};

}  // namespace vxm
