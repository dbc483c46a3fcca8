// The H.263-style member of the video decoder family (codec id 2): decodes
// through the codec entry points and recreates its codec handle when a
// picture changes the size.
#pragma once

#include "media/video/h263_codec.h"
#include "player/video/video_decoder.h"

namespace vxm {

class H263VideoDecoder : public VideoDecoder {
 public:
  // Null without memory.
  static H263VideoDecoder* Create();
  ~H263VideoDecoder() override;

  int CodecId(int variant) const override { return variant == 0 ? 2 : -1; }
  bool DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) override;
  bool DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) override;
  bool IsKeyFrame(DisplayObject* video, const uint8_t* bytes, size_t length) override;
  bool ConvertFrame(BitmapSurface* bitmap) override;

  void GetPixel32(int32_t x, int32_t y, uint32_t* out) override;
  void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override;
  void GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) override;
  void GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) override;

  const H263DecoderHandle* handle() const { return handle_; }

 private:
  H263VideoDecoder() = default;
  bool Decode(DisplayObject* video, const uint8_t* bytes, size_t length, bool allowDirect);

  H263DecoderHandle* handle_ = nullptr;
};

}  // namespace vxm
