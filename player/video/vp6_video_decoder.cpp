/*
 * Turns streamed messages and embedded frames into VP6 pictures for the video's bitmap. Both entry
 * points end in Decode, which splits the data into a colour and an optional alpha stream, settles
 * the display size, decodes the alpha first and then has the shared bitmap code call back for the
 * colour. The codec handles live from frame to frame because inter frames build on earlier ones,
 * so frames must be decoded in order from a key frame.
 */
#include "player/video/vp6_video_decoder.h"

#include <new>

#include "media/sound/stream_message.h"
#include "player/display/display_object.h"
#include "player/movie/character.h"
#include "render/pixels/direct_blitters.h"

namespace vxm {

namespace {

// Bits 1 to 3 of the video's smoothing byte.
int PostProcessingSetting(const DisplayObject* video) {
  if (video == nullptr || video->character == nullptr) return 0;
  // Flags of 0x0B give (0x0B >> 1) & 7 = 5; bit 0 is the separate smoothing flag that
  // PrepareVideoBitmap tests.
  return (video->character->videoFlags >> 1) & 7;
}

// A clear top bit in the first byte marks a key frame: 0x78 is one, 0xF8 is not.
bool IsKeyFrameData(const uint8_t* data, size_t length) { return length > 0 && (data[0] & 0x80) == 0; }

}  // namespace

Vp6VideoDecoder* Vp6VideoDecoder::Create(int codecId) {
  if (codecId != 4 && codecId != 5) return nullptr;
  auto* decoder = new (std::nothrow) Vp6VideoDecoder(codecId);
  if (decoder == nullptr) return nullptr;
  decoder->colour_ = Vp6Codec::Create();
  if (decoder->colour_ == nullptr) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

Vp6VideoDecoder::~Vp6VideoDecoder() {
  // Rows cached from this decoder have to go before the handles behind them.
  InvalidateSourceRowCache(this);
  Vp6Codec::Destroy(colour_);
  Vp6Codec::Destroy(alpha_);
}

bool Vp6VideoDecoder::Split(const uint8_t* bytes, size_t length, const uint8_t** colour,
                            size_t* colourLength, const uint8_t** alpha, size_t* alphaLength) const {
  if (bytes == nullptr || length == 0) return false;
  if (codec_ == 4) {
    *colour = bytes;
    *colourLength = length;
    return true;
  }
  if (length < 3) return false;
  // A 24-bit big-endian count of colour bytes comes first. With length 10 and n = 4, colour takes
  // bytes 3 to 6 and alpha bytes 7 to 9; n = 7 is refused because no alpha byte would be left.
  const size_t n = size_t(bytes[0]) << 16 | size_t(bytes[1]) << 8 | bytes[2];
  if (n == 0 || n >= length - 3) return false;  // both streams need bytes
  *colour = bytes + 3;
  *colourLength = n;
  *alpha = bytes + 3 + n;
  *alphaLength = length - 3 - n;
  return true;
}

bool Vp6VideoDecoder::DecodeMessage(DisplayObject* video, const StreamMessage* message, bool allowDirect) {
  if (message == nullptr || message->data == nullptr) return false;
  const uint32_t length = message->Length();
  // At least one byte of VP6 data must follow the two header bytes, and frame type 0 is refused.
  if (length < 3 || (message->data[0] >> 4) == 0) return false;
  // A value of 0x48 crops 4 columns and 8 rows, so a key frame coded as 640 x 368 is shown at 636
  // x 360.
  const uint8_t adjust = message->data[1];
  return Decode(video, message->data + 2, length - 2, adjust >> 4, adjust & 15, allowDirect);
}

bool Vp6VideoDecoder::DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) {
  if (video != nullptr && video->character != nullptr) {
    const SRect& b = video->character->bounds;
    // Bounds are in twips, 20 to a pixel, so a width of 6400 gives 320. The crops of -1 passed
    // below keep Decode from replacing this size with the coded one.
    displayWidth_ = (b.xmax - b.xmin) / 20;
    displayHeight_ = (b.ymax - b.ymin) / 20;
  }
  return Decode(video, bytes, length, -1, -1, true);
}

bool Vp6VideoDecoder::IsKeyFrame(DisplayObject*, const uint8_t* bytes, size_t length) {
  const uint8_t* colour = nullptr;
  const uint8_t* alpha = nullptr;
  size_t colourLength = 0, alphaLength = 0;
  return Split(bytes, length, &colour, &colourLength, &alpha, &alphaLength) &&
         IsKeyFrameData(colour, colourLength);
}

bool Vp6VideoDecoder::Decode(DisplayObject* video, const uint8_t* bytes, size_t length, int hAdjust,
                             int vAdjust, bool allowDirect) {
  const uint8_t* colour = nullptr;
  const uint8_t* alpha = nullptr;
  size_t colourLength = 0, alphaLength = 0;
  if (!Split(bytes, length, &colour, &colourLength, &alpha, &alphaLength)) return false;
  const int setting = PostProcessingSetting(video);
  const bool adjusted = hAdjust >= 0 && vAdjust >= 0;
  // A streamed key frame sets the display size: its coded size less the crop.
  auto sizeFrom = [&](Vp6CodecHandle* handle, const uint8_t* data, size_t size) {
    // Inter frames keep the size set by the last key frame.
    if (!adjusted || !IsKeyFrameData(data, size)) return true;
    int w = 0, h = 0;
    if (Vp6Codec::GetFrameSize(handle, data, size, &w, &h) != kCodecOk) return false;
    displayWidth_ = w - hAdjust;
    displayHeight_ = h - vAdjust;
    return true;
  };
  if (codec_ == 5) {
    // Made on the first frame that needs it and then kept, since later alpha frames build on it.
    if (alpha_ == nullptr && (alpha_ = Vp6Codec::Create()) == nullptr) return false;
    Vp6Codec::SetPostProcessing(alpha_, setting);
    if (!sizeFrom(alpha_, alpha, alphaLength)) return false;
    // No output picture is passed: the decoded alpha stays in its handle, which is attached before
    // the colour stream is decoded.
    if (Vp6Codec::DecodeFrame(alpha_, alpha, alphaLength, nullptr, displayWidth_, displayHeight_) != kCodecOk)
      return false;
    Vp6Codec::AttachAlpha(colour_, alpha_);
  }
  Vp6Codec::SetPostProcessing(colour_, setting);
  // With two streams, a colour key frame has the last word on the display size.
  if (!sizeFrom(colour_, colour, colourLength)) return false;
  // Only a lambda without captures converts to a plain function pointer, so its arguments travel
  // through this struct on the stack.
  struct Step {
    Vp6VideoDecoder* self;
    const uint8_t* bytes;
    size_t length;
  } step{this, colour, colourLength};
  const int result = DecodeIntoBitmap(video, displayWidth_, displayHeight_, allowDirect, codec_ == 5,
                                      [](void* c, const RgbPicture* picture) {
                                        auto* s = static_cast<Step*>(c);
                                        return Vp6Codec::DecodeFrame(s->self->colour_, s->bytes, s->length, picture,
                                                                     s->self->displayWidth_, s->self->displayHeight_);
                                      },
                                      &step);
  if (result != kCodecOk) return false;
  ++decodedFrames;
  // Cached rows would still show the previous picture.
  InvalidateSourceRowCache(this);
  return true;
}

}  // namespace vxm
