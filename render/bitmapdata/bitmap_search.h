// Searches over a BitmapData's pixels: the 4-connected flood fill, the
// bounds of the pixels of a colour and the hit tests of a placed bitmap
// against a point, a rectangle or another placed bitmap.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class BitmapData;

// Most pending segments of a flood fill; a fill that needs more at once
// stops early and keeps what it filled.
constexpr int kFloodFillStackLimit = 15999;

// Fills the 4-connected region of pixels equal to the one at (x, y) with
// the stored word `word`; changed gets the filled pixels' bounds (pixels,
// right and bottom exclusive). True when a pixel changed.
bool FloodFillPixels(BitmapData* bitmap, int64_t x, int64_t y, uint32_t word, SRect* changed);

// The bounds of the pixels whose stored word AND mask equals (findColor) or
// differs from colour (already a stored word for transparent data); the
// zero rectangle when none qualifies.
SRect GetColorBoundsRect(const BitmapData& bitmap, uint32_t mask, uint32_t colour, bool findColor);


}  // namespace vxm
