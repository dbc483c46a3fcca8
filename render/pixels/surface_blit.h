// Rectangle blits between pixel surfaces that convert formats through a
// table of row converters, optionally through an alpha mask, and the fill
// of a rectangle of a 32-bit surface.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {

// What every row converter gets.
struct RowConversion {
  uint8_t* destination;
  const uint8_t* source;
  int count;
  int y;  // destination row and x of the first pixel: the dither phase
  int x;
  bool largeBlit;  // bytes per pixel x width x height >= 0x10000
};
using RowConverter = void (*)(const RowConversion& row);

// table[target format * 9 + source format], or null.
RowConverter ConverterFor(int targetFormat, int sourceFormat);

// Clips both rectangles (pixels) to their surfaces, the target in proportion;
// false when nothing is left.
bool ClipBlitRects(const PixelSurface& source, const PixelSurface& target, SRect* sourceRect, SRect* targetRect);

// Converts and composites sourceRect of source to targetPoint of target,
// through the alpha of mask at maskPoint when both are given. With copy, a
// premultiplied-to-premultiplied blit copies instead of blending.
void BlitConvert(PixelSurface* source, PixelSurface* target, const SRect& sourceRect, const SPoint& targetPoint,
                 PixelSurface* mask, const SPoint* maskPoint, bool copy, SRect* targetRectOut);

// Fills the part of rect inside a 4-byte-per-pixel surface with pixel.
void FillRect(PixelSurface* surface, const SRect& rect, uint32_t pixel);

// Row converters.
void CopyRow32(const RowConversion& row);
void CopyRow16(const RowConversion& row);
void OpaqueRow32(const RowConversion& row);
void CopyRow32To24(const RowConversion& row);
void BlendRow32To24(const RowConversion& row);
void BlendRow32(const RowConversion& row);
void BlendRow32Mmx(const RowConversion& row);
void ExpandRow555(const RowConversion& row);
void ExpandRow565(const RowConversion& row);
void CopyRow32To555(const RowConversion& row);
void BlendRow32To555(const RowConversion& row);
void BlendRow32To555Mmx(const RowConversion& row);
void CopyRow32To565(const RowConversion& row);
void BlendRow32To565(const RowConversion& row);
void BlendRow32To565Mmx(const RowConversion& row);

}  // namespace vxm
