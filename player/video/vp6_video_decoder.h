// The VP6 member of the video decoder family (codec ids 4 and 5): one codec
// handle for the colour stream and, for codec id 5, one for the alpha
// stream, with the crop adjustments of streamed key frames.
#pragma once

#include "media/video/vp6_codec.h"
#include "player/video/picture_video_decoder.h"

namespace vxm {

class Vp6VideoDecoder : public PictureVideoDecoder {
 public:
  // Codec id 4 or 5; null without memory.
  static Vp6VideoDecoder* Create(int codecId);
  ~Vp6VideoDecoder() override;

  int CodecId(int variant) const override { return variant == 0 ? 4 : variant == 1 ? 5 : -1; }
  // Payload: byte 0 frame type << 4 | codec id, byte 1 the horizontal (high
  // nibble) and vertical crop of key frames, then the VP6 data.
  bool DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) override;
  // Embedded frames: the VP6 data alone, shown at the character's size.
  bool DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) override;
  bool IsKeyFrame(DisplayObject* video, const uint8_t* bytes, size_t length) override;

  const Vp6CodecHandle* colour() const { return colour_; }
  const Vp6CodecHandle* alpha() const { return alpha_; }
  int32_t displayWidth() const { return displayWidth_; }
  int32_t displayHeight() const { return displayHeight_; }

 private:
  explicit Vp6VideoDecoder(int codecId) : codec_(codecId) {}
  const DecodedPictureHandle* Picture() const override { return colour_; }
  bool Decode(DisplayObject* video, const uint8_t* bytes, size_t length, int hAdjust, int vAdjust,
              bool allowDirect);
  // The colour stream and, for codec id 5, the alpha stream of a frame.
  bool Split(const uint8_t* bytes, size_t length, const uint8_t** colour, size_t* colourLength,
             const uint8_t** alpha, size_t* alphaLength) const;

  int codec_;
  Vp6CodecHandle* colour_ = nullptr;
  Vp6CodecHandle* alpha_ = nullptr;
  int32_t displayWidth_ = 0, displayHeight_ = 0;
};

}  // namespace vxm
