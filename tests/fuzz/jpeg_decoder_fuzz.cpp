// fuzz-links: vxm_render
// JPEG bytes through Begin and Decode. When the first byte is odd, the next
// two give a split point (little-endian) and the rest is cut there: a stream
// begun first (shared tables) and the image that the same decoder decodes.
#include <cstddef>
#include <cstdint>

#include "render/image/byte_reader.h"
#include "render/image/jpeg_decoder.h"
#include "render/pixels/bitmap_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool shared = data[0] & 1;
  size_t first = size_t{data[1]} | size_t{data[2]} << 8;
  data += 3;
  size -= 3;
  if (!shared || first > size) first = size;
  vxm::MemoryByteReader head(data, static_cast<uint32_t>(first));
  vxm::MemoryByteReader tail(data + first, static_cast<uint32_t>(size - first));
  vxm::JpegDecoder decoder;
  vxm::BitmapSurface target;
  if (decoder.Begin(head.Reader())) {
    if (shared) decoder.SetStream(tail.Reader());
    // Keep each run small and fast.
    if (int64_t{decoder.ImageWidth()} * decoder.ImageHeight() <= (1 << 20)) decoder.Decode(&target);
  }
  decoder.Destroy();
  target.Free();
  return 0;
}
