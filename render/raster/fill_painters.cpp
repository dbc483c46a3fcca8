#include "render/raster/fill_painters.h"

#include "render/pixels/bitmap_fill.h"
#include "render/pixels/direct_blitters.h"
#include "render/raster/fill_record.h"
#include "render/raster/gradient_fill.h"

namespace vxm {

void InstallFillPainters(RasterTables* tables) {
  gFillPreparers[kFillGradient] = PrepareGradientFill;
  gFillRenderReleasers[kFillGradient] = ReleaseGradientRenderData;
  gPointColorFunctions[kFillGradient] = GradientPointColor;
  gLayeredFunctions[kFillGradient] = {PaintGradientSpan, LayeredGradientPixel};
  gFillPreparers[kFillBitmap] = PrepareBitmapFill;
  gFillRenderReleasers[kFillBitmap] = ReleaseBitmapRenderData;
  gPointColorFunctions[kFillBitmap] = BitmapPointColor;
  gLayeredFunctions[kFillBitmap] = {PaintBitmapSpan, CompositeBitmap};
  InstallDirectBlitters(tables);
}

}  // namespace vxm
