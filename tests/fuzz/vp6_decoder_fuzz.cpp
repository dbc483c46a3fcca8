// fuzz-links: vxm_media
// VP6 decoding of untrusted frames. Input: one byte of set-up (bits 0..2 the
// post-processing setting, bit 3 an alpha stream beside the colour one),
// then frames each behind a 16-bit big-endian length; with an alpha stream
// each frame is followed by its alpha frame behind its own length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/video/vp6_codec.h"

using namespace vxm;

namespace {

// The next length-prefixed piece, cut at the end of the input.
bool NextPiece(const uint8_t* data, size_t size, size_t* offset, const uint8_t** piece, size_t* length) {
  if (*offset + 2 > size) return false;
  size_t n = size_t(data[*offset]) << 8 | data[*offset + 1];
  *offset += 2;
  if (n > size - *offset) n = size - *offset;
  *piece = data + *offset;
  *length = n;
  *offset += n;
  return true;
}

// Keeps inputs cheap: key frames of at most 640 x 480.
bool SmallEnough(const uint8_t* frame, size_t length) {
  if (length < 1 || (frame[0] & 0x80) != 0) return true;
  Vp6CodecHandle* probe = Vp6Codec::Create();
  int w = 0, h = 0;
  const bool small = probe != nullptr &&
                     (Vp6Codec::GetFrameSize(probe, frame, length, &w, &h) != 0 || w * h <= 640 * 480);
  Vp6Codec::Destroy(probe);
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int setting = data[0] & 7;
  const bool withAlpha = (data[0] & 8) != 0;
  Vp6CodecHandle* colour = Vp6Codec::Create();
  Vp6CodecHandle* alpha = withAlpha ? Vp6Codec::Create() : nullptr;
  if (colour == nullptr || (withAlpha && alpha == nullptr)) {
    Vp6Codec::Destroy(colour);
    Vp6Codec::Destroy(alpha);
    return 0;
  }
  Vp6Codec::SetPostProcessing(colour, setting);
  std::vector<uint32_t> pixels(64 * 48);
  const RgbPicture picture{kRgbPicture32, 64, 48, 0, 64 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  size_t offset = 1;
  for (int frames = 0; frames < 8; ++frames) {
    const uint8_t* frame = nullptr;
    size_t length = 0;
    if (!NextPiece(data, size, &offset, &frame, &length) || !SmallEnough(frame, length)) break;
    if (withAlpha) {
      const uint8_t* alphaFrame = nullptr;
      size_t alphaLength = 0;
      if (!NextPiece(data, size, &offset, &alphaFrame, &alphaLength) ||
          !SmallEnough(alphaFrame, alphaLength))
        break;
      Vp6Codec::SetPostProcessing(alpha, setting);
      if (Vp6Codec::DecodeFrame(alpha, alphaFrame, alphaLength, nullptr, 16, 16) == 0)
        Vp6Codec::AttachAlpha(colour, alpha);
    }
    int w = 0, h = 0;
    if (Vp6Codec::GetFrameSize(colour, frame, length, &w, &h) != 0) continue;
    const int shownW = w < 64 ? w : 64, shownH = h < 48 ? h : 48;
    if (Vp6Codec::DecodeFrame(colour, frame, length, &picture, shownW, shownH) == 0) {
      // Touch the handed-out planes so that bad pointers show.
      volatile uint32_t sum = 0;
      const uint8_t* y = static_cast<const uint8_t*>(colour->planes[0]);
      for (int r = 0; r < h; r += 7)
        for (int c = 0; c < w; c += 5) sum = sum + y[r * colour->lumaStride + c];
    }
  }
  Vp6Codec::Destroy(alpha);
  Vp6Codec::Destroy(colour);
  return 0;
}
