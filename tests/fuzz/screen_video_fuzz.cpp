// fuzz-links: vxm_builtins
// Screen video decoder on untrusted frames. Input: frames, each behind a
// 16-bit big-endian length, decoded in turn by one decoder whose picture
// is painted after every frame that decodes.
#include <cstddef>
#include <cstdint>

#include "player/video/screen_video_decoder.h"
#include "render/pixels/bitmap_surface.h"

using namespace vxm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScreenVideoDecoder decoder;
  size_t offset = 0;
  for (int frames = 0; frames < 8 && offset + 2 <= size; ++frames) {
    size_t length = size_t(data[offset]) << 8 | data[offset + 1];
    offset += 2;
    if (length > size - offset) length = size - offset;
    const uint8_t* frame = data + offset;
    offset += length;
    if (!decoder.DecodeFrame(frame, length)) continue;
    const ScreenVideoBlockStore& store = decoder.store();
    // Keep inputs cheap: paint pictures of at most 512 x 512.
    if (store.imageWidth > 512 || store.imageHeight > 512) continue;
    BitmapSurface bitmap;
    if (!bitmap.Init(kBitmapDepth32, store.imageWidth, store.imageHeight, nullptr, false)) continue;
    bitmap.Lock();
    decoder.Paint(&bitmap);
    bitmap.Unlock();
    bitmap.Free();
  }
  return 0;
}
