// fuzz-links: vxm_render
// GIF bytes through the header reader and the decoder.
#include <cstddef>
#include <cstdint>

#include "render/image/gif_decoder.h"
#include "render/pixels/bitmap_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::BitmapSurface target;
  vxm::GifDecoder decoder(data, static_cast<uint32_t>(size), &target);
  // Screens up to 65535 x 65535 are legal; keep each run small and fast.
  if (decoder.ReadHeader() && int64_t{decoder.Width()} * decoder.Height() <= (1 << 20)) {
    decoder.Decode();
  }
  target.Free();
  return 0;
}
