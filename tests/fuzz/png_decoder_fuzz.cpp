// fuzz-links: vxm_render
// PNG bytes through the header reader and the decoder.
#include <cstddef>
#include <cstdint>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::BitmapSurface target;
  vxm::PngDecoder decoder(data, static_cast<uint32_t>(size), &target);
  if (decoder.ReadHeader()) decoder.Decode();
  target.Free();
  return 0;
}
