// Painting an unsampled span through a stack of visible fills, in chunks.
#include <algorithm>

#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"

namespace vxm {

// Needs at least one fill, because the bottom entry is read before any test of count.
void RasterContext::PaintStack(int x1, int x2, FillRecord** stack, int count) {
  LaneColor buffer[kChunk];
  for (int start = x1; start < x2; start += kChunk) {
    const int end = std::min(x2, start + kChunk);
    const int n = end - start;
    int remaining = count;
    FillRecord* bottom = stack[remaining - 1];
    // An opaque bottom fill without layers covers the whole chunk, so the background need not be
    // read.
    if (!bottom->transparent && !bottom->layers && bottom->kind != kFillGlyphChannels) {
      --remaining;
      if (bottom->kind == kFillSolid) {
        LaneColor c = bottom->colour;
        // Solid fills directly above are folded into one colour, blended once instead of per
        // pixel; a fill with layers ends the run.
        while (remaining > 0 && stack[remaining - 1]->kind == kFillSolid && !stack[remaining - 1]->layers) {
          c = Over(stack[remaining - 1]->colour, c);
          --remaining;
        }
        std::fill(buffer, buffer + n, c);
      } else {
        bottom->pixel(bottom, start, end, buffer);
      }
    } else {
      backgroundReader(this, start, end, buffer);
    }
    while (remaining > 0) {
      FillRecord* f = stack[remaining - 1];
      if (f->layers) {
        int left = CompositeLayersSpan(stack, remaining, start, end, buffer, -1);
        // An unchanged count means the compositor took nothing, so the fill is painted plainly
        // below; looping again would never end.
        if (left < remaining) {
          remaining = left;
          continue;
        }
      }
      f->pixel(f, start, end, buffer);
      --remaining;
    }
    spanWriter(this, start, end, buffer);
  }
}

}  // namespace vxm
