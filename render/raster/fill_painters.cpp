/*
 * Connects the gradient, bitmap and glyph painters to the fill code by writing their functions
 * into global tables indexed by fill kind. FillRecord::Prepare and ChooseLayeredFunctions then
 * reach them through those tables.
 */
#include "render/raster/fill_painters.h"

#include <initializer_list>

#include "render/pixels/bitmap_fill.h"
#include "render/pixels/direct_blitters.h"
#include "render/raster/fill_record.h"
#include "render/raster/glyph_fill.h"
#include "render/raster/gradient_fill.h"

namespace vxm {

// Must run before such fills are prepared: Prepare takes a null preparer for a failed one, and
// would turn a bitmap fill into a solid one for good.
void InstallFillPainters(RasterTables* tables) {
  gFillPreparers[kFillGradient] = PrepareGradientFill;
  gFillRenderReleasers[kFillGradient] = ReleaseGradientRenderData;
  gPointColorFunctions[kFillGradient] = GradientPointColorPrepared;
  gLayeredFunctions[kFillGradient] = {PaintGradientSpan, LayeredGradientPixel};
  gFillPreparers[kFillBitmap] = PrepareBitmapFill;
  gFillRenderReleasers[kFillBitmap] = ReleaseBitmapRenderData;
  gPointColorFunctions[kFillBitmap] = BitmapPointColor;
  gLayeredFunctions[kFillBitmap] = {PaintBitmapSpan, CompositeBitmap};
  for (uint8_t kind : {kFillGlyphChannels, kFillGlyphSingle}) {
    gFillPreparers[kind] = PrepareGlyphFill;
    gFillRenderReleasers[kind] = ReleaseGlyphRenderData;
  }
  gPointColorFunctions[kFillGlyphChannels] = GlyphChannelPointColor;
  gPointColorFunctions[kFillGlyphSingle] = GlyphSinglePointColor;
  // Glyph kinds draw nothing through paint; their colour comes only through the pixel function.
  gLayeredFunctions[kFillGlyphChannels] = {DoNothingPaint, CompositeGlyphChannels};
  gLayeredFunctions[kFillGlyphSingle] = {DoNothingPaint, CompositeGlyphSingle};
  InstallDirectBlitters(tables);
}

}  // namespace vxm
