/*
 * Connects a codec handle's decoded picture to bitmaps, either by filling their pixels or by
 * serving pixels on request. The derived decoder supplies the handle through Picture() and the
 * actual decoding as a callback.
 */
#include "player/video/picture_video_decoder.h"

#include "player/display/display_object.h"

namespace vxm {

namespace {

RgbPicture PictureOf(const BitmapSurface& bitmap) {
  return RgbPicture{kRgbPicture32, bitmap.width, bitmap.height, 0, bitmap.rowBytes, bitmap.bits};
}

}  // namespace

int PictureVideoDecoder::DecodeIntoBitmap(DisplayObject* video, int32_t width, int32_t height,
                                          bool allowDirect, bool hasAlpha, DecodeStep decode,
                                          void* context) {
  BitmapSurface* bitmap = nullptr;
  if (video != nullptr && PrepareVideoBitmap(video, width, height, allowDirect, hasAlpha))
    bitmap = video->extras().bitmapSurface;
  // Such a bitmap takes its pixels from a decoder, so nothing is written to it. It holds a
  // reference to its source: the new one is taken before the old one is released, and a repeated
  // frame adds none.
  if (bitmap != nullptr && bitmap->depthCode == kBitmapDepthSource) {
    if (bitmap->source != this) {
      AddRef();
      if (bitmap->source != nullptr) bitmap->source->Release();
      bitmap->source = this;
    }
    return decode(context, nullptr);
  }
  if (bitmap != nullptr && bitmap->HasPixels()) {
    bitmap->Lock();
    const RgbPicture picture = PictureOf(*bitmap);
    const int result = decode(context, &picture);
    bitmap->Unlock();
    return result;
  }
  // Without a bitmap the frame is still decoded, which keeps the handle's picture current for
  // later frames.
  return decode(context, nullptr);
}

bool PictureVideoDecoder::ConvertFrame(BitmapSurface* bitmap) {
  if (bitmap == nullptr || !bitmap->HasPixels()) return false;
  bitmap->Lock();
  const RgbPicture picture = PictureOf(*bitmap);
  const int result = H263Codec::ConvertToRgb(Picture(), &picture);
  bitmap->Unlock();
  return result == kCodecOk;
}

void PictureVideoDecoder::GetPixel32(int32_t x, int32_t y, uint32_t* out) {
  // Coordinates go in as 16.16 fixed point: x = 3 becomes 196608.
  H263Codec::GetPixelArgb(Picture(), x << 16, y << 16, out);
}
void PictureVideoDecoder::GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) {
  H263Codec::GetRowArgb(Picture(), x, y, count, out);
}
void PictureVideoDecoder::GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) {
  H263Codec::GetPixel16(Picture(), x << 16, y << 16, out, rgb565 ? 5 : 4);
}
void PictureVideoDecoder::GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) {
  H263Codec::GetRow16(Picture(), x, y, count, out, rgb565 ? 5 : 4);
}

}  // namespace vxm
