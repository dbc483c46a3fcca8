#include "player/video/h263_video_decoder.h"

#include <new>

#include "media/codec/h263_decoder.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "render/pixels/direct_blitters.h"
#include "media/sound/stream_message.h"

namespace vxm {

namespace {

RgbPicture PictureOf(const BitmapSurface& bitmap) {
  return RgbPicture{kRgbPicture32, bitmap.width, bitmap.height, 0, bitmap.rowBytes, bitmap.bits};
}

}  // namespace

H263VideoDecoder* H263VideoDecoder::Create() {
  auto* decoder = new (std::nothrow) H263VideoDecoder();
  if (decoder == nullptr) return nullptr;
  decoder->handle_ = H263Codec::CreateDecoder(320, 240);
  if (decoder->handle_ == nullptr) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

H263VideoDecoder::~H263VideoDecoder() {
  InvalidateSourceRowCache(this);
  H263Codec::DestroyDecoder(handle_);
}

bool H263VideoDecoder::DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) {
  if (message == nullptr || message->data == nullptr) return false;
  const uint32_t length = message->Length();
  if (length < 1 || (message->data[0] >> 4) == 0) return false;
  return Decode(video, message->data + 1, length - 1, allowDirect);
}

bool H263VideoDecoder::DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) {
  return Decode(video, bytes, length, true);
}

bool H263VideoDecoder::IsKeyFrame(DisplayObject*, const uint8_t* bytes, size_t length) {
  int type = -1;
  return H263Codec::ReadPictureHeader(handle_, bytes, length, &type, nullptr, nullptr) == 0 && type == 0;
}

bool H263VideoDecoder::Decode(DisplayObject* video, const uint8_t* bytes, size_t length, bool allowDirect) {
  if (bytes == nullptr || length == 0) return false;
  if (video != nullptr && video->character != nullptr) {
    const int deblocking = (video->character->videoFlags >> 1) & 7;
    const int32_t block[2] = {8, deblocking == 0 ? 0 : deblocking == 1 ? 1 : 2};
    H263Codec::SetDecoderParams(handle_, block);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    int type = 0, width = 0, height = 0;
    if (H263Codec::ReadPictureHeader(handle_, bytes, length, &type, &width, &height) != 0) return false;
    BitmapSurface* bitmap = nullptr;
    if (video != nullptr && PrepareVideoBitmap(video, width, height, allowDirect, false))
      bitmap = video->extras().bitmapSurface;
    int result;
    if (bitmap != nullptr && bitmap->depthCode == kBitmapDepthSource) {
      if (bitmap->source != this) {
        AddRef();
        if (bitmap->source != nullptr) bitmap->source->Release();
        bitmap->source = this;
      }
      result = H263Codec::DecodeFrame(handle_, bytes, length, nullptr);
    } else if (bitmap != nullptr && bitmap->HasPixels()) {
      bitmap->Lock();
      const RgbPicture picture = PictureOf(*bitmap);
      result = H263Codec::DecodeFrame(handle_, bytes, length, &picture);
      bitmap->Unlock();
    } else {
      result = H263Codec::DecodeFrame(handle_, bytes, length, nullptr);
    }
    if (result == kCodecOk) {
      ++decodedFrames;
      InvalidateSourceRowCache(this);
      return true;
    }
    if (result != kH263SizeMismatch || attempt > 0) return false;
    // A picture of another size: a codec for it, and the picture again.
    H263DecoderHandle* resized = H263Codec::CreateDecoder(width, height);
    if (resized == nullptr) return false;
    const int32_t params[2] = {8, handle_->core != nullptr ? handle_->core->postFilterMode : 0};
    H263Codec::DestroyDecoder(handle_);
    handle_ = resized;
    H263Codec::SetDecoderParams(handle_, params);
    InvalidateSourceRowCache(this);
  }
  return false;
}

bool H263VideoDecoder::ConvertFrame(BitmapSurface* bitmap) {
  if (bitmap == nullptr || !bitmap->HasPixels()) return false;
  bitmap->Lock();
  const RgbPicture picture = PictureOf(*bitmap);
  const int result = H263Codec::ConvertToRgb(handle_, &picture);
  bitmap->Unlock();
  return result == kCodecOk;
}

void H263VideoDecoder::GetPixel32(int32_t x, int32_t y, uint32_t* out) {
  H263Codec::GetPixelArgb(handle_, x << 16, y << 16, out);
}
void H263VideoDecoder::GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) {
  H263Codec::GetRowArgb(handle_, x, y, count, out);
}
void H263VideoDecoder::GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) {
  H263Codec::GetPixel16(handle_, x << 16, y << 16, out, rgb565 ? 5 : 4);
}
void H263VideoDecoder::GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) {
  H263Codec::GetRow16(handle_, x, y, count, out, rgb565 ? 5 : 4);
}

}  // namespace vxm
