// fuzz-links: vxm_media
// H.263-style decoder on untrusted pictures. Input: one byte of post-filter
// mode, then pictures each behind a 16-bit big-endian length. The decoder is
// created for the size the first picture reports.
#include <cstddef>
#include <cstdint>

#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/post_filter.h"

using namespace vxm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int mode = data[0] % 3;
  size_t offset = 1;
  H263Decoder* decoder = nullptr;
  for (int pictures = 0; pictures < 8 && offset + 2 <= size; ++pictures) {
    size_t length = size_t(data[offset]) << 8 | data[offset + 1];
    offset += 2;
    if (length > size - offset) length = size - offset;
    const uint8_t* picture = data + offset;
    offset += length;
    if (!decoder) {
      int width = 0, height = 0;
      H263Decoder* info = nullptr;
      if (H263Decoder::Create(&info, 16, 16) != 0) return 0;
      int result = info->GetPictureInfo(picture, length, nullptr, &width, &height);
      H263Decoder::Destroy(info);
      // Keep inputs cheap: at most a CIF picture's area.
      if (result != 0 || size_t(width) * size_t(height) > 352 * 288) return 0;
      if (H263Decoder::Create(&decoder, width, height) != 0) return 0;
      decoder->SetPostFilterMode(mode);
    }
    uint16_t* const* planes = nullptr;
    int lumaStride = 0, chromaStride = 0;
    if (decoder->DecodeFrame(picture, length, &planes, &lumaStride, &chromaStride) == 0) {
      // Touch the handed-out picture so that bad plane pointers show.
      volatile uint32_t sum = 0;
      for (int r = 0; r < decoder->height; r += 7)
        for (int c = 0; c < decoder->width; c += 5) sum = sum + planes[0][r * lumaStride + c];
    }
  }
  H263Decoder::Destroy(decoder);
  return 0;
}
