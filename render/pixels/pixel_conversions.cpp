#include "render/pixels/pixel_conversions.h"

#include <cstring>

#include "render/raster/raster_tables.h"

namespace vxm {

uint32_t PremultiplyArgb(uint32_t colour, uint32_t alpha) {
  const uint32_t a = alpha & 255;
  if (a == 0) return 0;
  if (a == 255) return colour;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = ((colour >> shift) & 255) * a + 127;
    out |= (((t >> 8) + t + 1) >> 8) << shift;
  }
  return out;
}

uint32_t UnpremultiplyArgb(uint32_t colour) {
  if (colour == 0) return 0;
  const uint32_t a = colour >> 24;
  if (a > 254) return colour;
  SharedRasterTables();  // the reciprocal table
  const uint32_t f = gUnpremultiplyReciprocals[a];
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = (((colour >> shift) & 255) * f + 127) >> 8;
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

bool LowersAlpha(const SColorTransform& t) { return t.flags != 0 && (t.alphaMul < 256 || t.alphaAdd < 0); }

void MultiplyByMaskAlpha(uint32_t* pixels, const uint32_t* maskRow, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t a = maskRow[i] >> 24;
    if (a == 255) continue;
    if (a == 0) {
      pixels[i] = 0;
      continue;
    }
    uint32_t p = pixels[i], out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((((p >> shift) & 255) * a) >> 8) << shift;
    pixels[i] = out;
  }
}

void FastCopy(void* destination, const void* source, size_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 7) != 0) *d++ = *s++, --n;
  for (; n >= 64; n -= 64, d += 64, s += 64) std::memcpy(d, s, 64);
  for (; n >= 4; n -= 4, d += 4, s += 4) std::memcpy(d, s, 4);
  while (n > 0) *d++ = *s++, --n;
}

}  // namespace vxm
