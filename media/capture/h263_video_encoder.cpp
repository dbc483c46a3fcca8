/*
 * Turns camera frames into video messages, rebuilding the codec and its output buffer whenever the
 * frame size changes. Encode derives the rate control from the settings, compresses the frame, and
 * then either wraps the result in a message or drops it to stay under the bandwidth cap. counter_
 * ties these steps together: at 0 the next picture is a key frame, so every path that loses a
 * picture sets it back.
 */
#include "media/capture/h263_video_encoder.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/stream_message.h"
#include "media/video/h263_codec.h"
#include "platform/system/clock.h"

namespace vxm {

H263VideoEncoder::H263VideoEncoder() : clock_(&timeGetTime) {}

H263VideoEncoder::~H263VideoEncoder() {
  H263Codec::DestroyEncoder(codec_);
  MemFree(output_);
}

bool H263VideoEncoder::Recreate(int32_t width, int32_t height) {
  H263Codec::DestroyEncoder(codec_);
  codec_ = nullptr;
  MemFree(output_);
  output_ = nullptr;
  outputSize_ = 0;
  // Stored before anything can fail, so a size the codec refuses is not tried again for every
  // frame.
  width_ = width;
  height_ = height;
  codec_ = H263Codec::CreateEncoder(width, height);
  if (codec_ == nullptr) return false;
  int32_t block[7] = {28};
  H263Codec::GetEncoderParams(codec_, block);
  const int32_t words[6] = {1, 0, 0, 1, 0, 1};
  std::memcpy(block + 1, words, sizeof words);
  H263Codec::SetEncoderParams(codec_, block);
  // Four bytes a pixel over sides rounded up to 16, plus 1024: 160x120 counts as 160x128 and gets
  // 82944 bytes. The 64-bit product cannot wrap before the limit is checked.
  const uint64_t bytes = uint64_t((width + 15) & ~15) * uint64_t((height + 15) & ~15) * 4 + 1024;
  if (bytes > 0xFFFFFFF) return false;
  output_ = static_cast<uint8_t*>(MemAlloc(size_t(bytes)));
  if (output_ == nullptr) return false;
  outputSize_ = uint32_t(bytes);
  picture_.kind = kRgbPicture24;
  picture_.width = width;
  picture_.height = height;
  picture_.flipped = 1;
  picture_.stride = width * 3;
  counter_ = 0;
  return true;
}

StreamMessage* H263VideoEncoder::Encode(const EncoderInput& input, int32_t* motion) {
  if (input.width != width_ || input.height != height_) Recreate(input.width, input.height);
  if (output_ == nullptr || codec_ == nullptr || input.settings == nullptr ||
      input.frame == nullptr) {
    *motion = 0;
    return nullptr;
  }
  const CaptureSettings& s = *input.settings;
  if (s.bandwidth != lastBandwidth_ || s.quality != lastQuality_) {
    lastBandwidth_ = s.bandwidth;
    lastQuality_ = s.quality;
    if (s.quality > 0) {
      bytesPerFrame_ = 0;
      fixedQuality_ = s.quality;
    } else {
      // At quality 0 the bandwidth is spread over the frames: 16384 at 15 fps gives 1092 bytes
      // each.
      bytesPerFrame_ = input.fps > 0 ? int32_t(s.bandwidth / input.fps) : 0;
      fixedQuality_ = 0;
    }
  }
  const int interval = s.keyFrameInterval > 0 ? s.keyFrameInterval : 1;
  const bool key = counter_ == 0;
  counter_ = (counter_ + 1) % interval;
  picture_.pixels = const_cast<uint8_t*>(input.frame);
  uint32_t size = outputSize_;
  int32_t similarity = 0;
  int pictureType = 0;
  const int result = H263Codec::EncodeFrame(codec_, picture_, key ? 1 : 0, bytesPerFrame_,
                                            fixedQuality_, input.fps, output_, &size,
                                            &similarity, &pictureType);
  if (result == 0 && size > 0) lastMotion_ = similarity;
  *motion = lastMotion_;
  // A result that fills the whole buffer counts as failed too.
  if (result != 0 || size == 0 || size >= outputSize_) {
    // Nothing goes out for a picture the codec could not make, and the
    // next one starts afresh.
    counter_ = 0;
    return nullptr;
  }
  const uint8_t nibble = pictureType == 0 ? 0x10 : pictureType == 1 ? 0x20 : 0x30;
  const uint32_t now = clock_();
  // The cap applies only beside a fixed quality; at quality 0 the codec already works to a byte
  // budget.
  if (s.bandwidth > 0 && s.quality > 0) {
    double count = 0, bytesPerSecond = 0;
    sendMeter_.GetRates(&count, &bytesPerSecond);
    if (s.bandwidth < bytesPerSecond) {
      // The zero entry adds time without bytes, so the measured rate sinks with each drop until
      // frames pass again. The receiver lacks the dropped picture, hence the key frame next.
      sendMeter_.Record(0, input.fps, now);
      counter_ = 0;
      return nullptr;
    }
    sendMeter_.Record(size, input.fps, now);
  } else {
    sendMeter_.Clear();
  }
  StreamMessage* message = StreamMessage::New();
  if (message == nullptr) return nullptr;
  if (!message->Resize(size + 1)) {
    StreamMessage::Dispose(message);
    return nullptr;
  }
  message->SetType(kMsgVideo);
  message->SetTimestamp(now);
  message->data[0] = uint8_t(nibble | 2);
  std::memcpy(message->data + 1, output_, size);
  return message;
}

}  // namespace vxm
