// Pixel arithmetic shared by the bitmap cache, the filters and the bitmap
// operations: premultiplying 32-bit colours and back, mask alpha and copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/raster/color_transform.h"

namespace vxm {

// Each byte of the colour (alpha included) times alpha / 255, rounded;
// alpha is taken modulo 256.
uint32_t PremultiplyArgb(uint32_t colour, uint32_t alpha);
// Colour bytes times 255 / alpha (within one of the rounded quotient).
uint32_t UnpremultiplyArgb(uint32_t colour);
// The transform is set and multiplies alpha below 1 or adds a negative alpha.
bool LowersAlpha(const SColorTransform& transform);
// Each 32-bit pixel scaled by the alpha byte of its mask pixel.
void MultiplyByMaskAlpha(uint32_t* pixels, const uint32_t* maskRow, int count);
// Bytes to 8-byte alignment, 64-byte blocks, words, then the rest.
void FastCopy(void* destination, const void* source, size_t byteCount);

}  // namespace vxm
