// The H.263-style member of the video decoder family (codec id 2): decodes
// through the codec entry points and recreates its codec handle when a
// picture changes the size.
#pragma once

#include "media/video/h263_codec.h"
#include "player/video/picture_video_decoder.h"

namespace vxm {

class H263VideoDecoder : public PictureVideoDecoder {
 public:
  // Null without memory.
  static H263VideoDecoder* Create();
  ~H263VideoDecoder() override;

  int CodecId(int variant) const override { return variant == 0 ? 2 : -1; }
  bool DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) override;
  bool DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) override;
  bool IsKeyFrame(DisplayObject* video, const uint8_t* bytes, size_t length) override;

  const H263DecoderHandle* handle() const { return handle_; }

 private:
  H263VideoDecoder() = default;
  const DecodedPictureHandle* Picture() const override { return handle_; }
  bool Decode(DisplayObject* video, const uint8_t* bytes, size_t length, bool allowDirect);

  H263DecoderHandle* handle_ = nullptr;
};

}  // namespace vxm
