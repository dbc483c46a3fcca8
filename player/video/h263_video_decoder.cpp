/*
 * Feeds H.263 pictures to a codec handle through the base class's DecodeIntoBitmap, which supplies
 * the bitmap to fill. Stream messages lose their leading byte first, while raw data goes in whole.
 * The handle belongs to this object and is swapped for a new one when a picture's size does not
 * match it.
 */
#include "player/video/h263_video_decoder.h"

#include <new>

#include "media/codec/h263/h263_decoder.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "render/pixels/direct_blitters.h"
#include "media/sound/stream_message.h"

namespace vxm {

H263VideoDecoder* H263VideoDecoder::Create() {
  auto* decoder = new (std::nothrow) H263VideoDecoder();
  if (decoder == nullptr) return nullptr;
  // 320 x 240 is only a starting size; Decode replaces the handle at the first picture that does
  // not match.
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
  // An unreadable header counts as no key frame.
  return H263Codec::ReadPictureHeader(handle_, bytes, length, &type, nullptr, nullptr) == 0 && type == 0;
}

bool H263VideoDecoder::Decode(DisplayObject* video, const uint8_t* bytes, size_t length, bool allowDirect) {
  if (bytes == nullptr || length == 0) return false;
  if (video != nullptr && video->character != nullptr) {
    // Bits 1 to 3 select the filter setting, with everything above 1 folded to 2: videoFlags 0x0A
    // gives 5, which is passed on as 2.
    const int deblocking = (video->character->videoFlags >> 1) & 7;
    const int32_t block[2] = {8, deblocking == 0 ? 0 : deblocking == 1 ? 1 : 2};
    H263Codec::SetDecoderParams(handle_, block);
  }
  // The second pass exists only to retry the same bytes on a resized handle; a second size
  // mismatch fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int type = 0, width = 0, height = 0;
    if (H263Codec::ReadPictureHeader(handle_, bytes, length, &type, &width, &height) != 0) return false;
    struct Step {
      H263DecoderHandle* handle;
      const uint8_t* bytes;
      size_t length;
    } step{handle_, bytes, length};
    const int result = DecodeIntoBitmap(video, width, height, allowDirect, false,
                                        [](void* c, const RgbPicture* picture) {
                                          auto* s = static_cast<Step*>(c);
                                          return H263Codec::DecodeFrame(s->handle, s->bytes, s->length, picture);
                                        },
                                        &step);
    if (result == kCodecOk) {
      ++decodedFrames;
      InvalidateSourceRowCache(this);
      return true;
    }
    if (result != kH263SizeMismatch || attempt > 0) return false;
    // A picture of another size: a codec for it, and the picture again.
    H263DecoderHandle* resized = H263Codec::CreateDecoder(width, height);
    if (resized == nullptr) return false;
    // The filter mode must be read from the old handle before it is destroyed, so that the new one
    // continues with the same setting.
    const int32_t params[2] = {8, handle_->core != nullptr ? handle_->core->postFilterMode : 0};
    H263Codec::DestroyDecoder(handle_);
    handle_ = resized;
    H263Codec::SetDecoderParams(handle_, params);
    InvalidateSourceRowCache(this);
  }
  return false;
}

}  // namespace vxm
