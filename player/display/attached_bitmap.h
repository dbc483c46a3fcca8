// Display objects that show a script bitmap (attachBitmap): their
// character, the redraw when the bitmap's pixels change, and drawing
// bitmaps into script bitmaps.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/raster/color_transform.h"

namespace vxm {

class BitmapData;
struct BitmapSurface;
struct Character;
class DisplayList;
class PixelSurface;
class Sprite;

// A character of kind 12 for movie, owned by the object that will show it,
// holding a new handle on data; null without memory.
Character* NewAttachedBitmapCharacter(Sprite* movie, BitmapData* data, int32_t pixelSnapping, bool smoothing);
// The bitmap an object of kind 12 shows, else null.
BitmapData* AttachedBitmapOf(const Character* character);

// Rasterises view under matrix (bitmap twips to target raster units of
// factor) over what target holds, within clip (pixels).
void DrawBitmapInto(PixelSurface* target, BitmapSurface* view, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags);
// draw of a bitmap source: the drawn area is reported to the viewers, then
// the source is rasterised into bitmap.
void DrawBitmapData(BitmapData* bitmap, BitmapData* source, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags);

}  // namespace vxm
