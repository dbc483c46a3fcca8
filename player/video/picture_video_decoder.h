// The part of the video decoder family that the codec-handle decoders
// (H.263-style and VP6) share: pixels and bitmap conversion from the
// handle's decoded picture, and decoding a frame into the video's bitmap.
#pragma once

#include "media/video/h263_codec.h"
#include "player/video/video_decoder.h"

namespace vxm {

class PictureVideoDecoder : public VideoDecoder {
 public:
  bool ConvertFrame(BitmapSurface* bitmap) override;
  void GetPixel32(int32_t x, int32_t y, uint32_t* out) override;
  void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override;
  void GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) override;
  void GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) override;

 protected:
  // The handle whose picture is shown.
  virtual const DecodedPictureHandle* Picture() const = 0;
  // Prepares the video's bitmap for width x height and runs `decode` with
  // the RGB picture to fill (null when there is none: a decoder-backed
  // bitmap takes this decoder as its source). Returns decode's result.
  using DecodeStep = int (*)(void* context, const RgbPicture* picture);
  int DecodeIntoBitmap(DisplayObject* video, int32_t width, int32_t height, bool allowDirect,
                       bool hasAlpha, DecodeStep decode, void* context);
};

}  // namespace vxm
