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
class DisplayObject;
class PixelSurface;
class RasterContext;
class Sprite;
struct RenderState;

// A character of kind 12 for movie, owned by the object that will show it,
// holding a new handle on data; null without memory.
Character* NewAttachedBitmapCharacter(Sprite* movie, BitmapData* data, int32_t pixelSnapping, bool smoothing);
// The bitmap an object of kind 12 shows, else null.
BitmapData* AttachedBitmapOf(const Character* character);

// The render walk's 1:1 copy of an object of kind 12: when the state's
// matrix shows the bitmap one device pixel a pixel on whole pixels, with
// nothing else to apply (no colour transform, blend layer or mask; forced
// is 0), its pixels are composited straight into the raster's target. The
// bitmap's pixel snapping may first round the state's translation to whole
// pixels. 1 when copied (or when a disposed bitmap leaves nothing to copy),
// 0 when the caller rasterises it under *state.
int DrawBitmapObjectDirect(DisplayObject* object, RasterContext* raster, RenderState* state, bool forced);

// Rasterises view under matrix (bitmap twips to target raster units of
// factor) over what target holds, within clip (pixels).
void DrawBitmapInto(PixelSurface* target, BitmapSurface* view, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags);
// draw of a bitmap source: the drawn area is reported to the viewers, then
// the source is rasterised into bitmap.
void DrawBitmapData(BitmapData* bitmap, BitmapData* source, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags);

}  // namespace vxm
