// Coverage runs of anti-aliased pixel rows: recording, splitting and the
// per-pixel colour sums.
#include "render/raster/raster_run.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

inline void AddWords(uint32_t sum[2], LaneColor c) {
  sum[0] += c.bg;
  sum[1] += c.ra;
}

}  // namespace

void RasterRun::ClearHeader(int32_t from, int32_t to) {
  start = from;
  end = to;
  next = nullptr;
  count = 0;
  nonSolid = differs = transparent = needsBackground = 0;
  std::memset(depths, 0, sizeof depths);
  repeats = 0;
}

RasterRun* RasterRun::Split(RasterContext* context, int32_t x) { return SplitRun(this, context, x); }

void VisibleStack::Gather(const RasterContext* context, FillRecord* head) { GatherVisible(*this, context, head); }

void RasterRun::RecordVisible(const VisibleStack& v) { RecordInto(this, v); }

void RasterRun::RecordStack(RasterContext* context, FillRecord* head) {
  VisibleStack v;
  v.Gather(context, head);
  RecordVisible(v);
}

void RasterRun::StackedPixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]) {
  const uint32_t key = uint32_t(pixelRow) * 65536u + (uint32_t(x) & 0xFFFF);
  sum[0] = sum[1] = 0;
  LaneColor c{0, 0};
  for (int i = count - 1; i >= 0; --i) {
    const int n = depths[i];
    if (!needsBackground && (repeats >> (i + 1)) & 1) {
      // The stack above repeats this one: the same colour.
      AddWords(sum, c);
      continue;
    }
    if (!needsBackground && !nonSolid) {
      // Solid colours only: nothing to refresh.
      c = entries[n - 1][i]->colour;
      for (int k = n - 2; k >= 0; --k) c = Over(entries[k][i]->colour, c);
    } else if (!needsBackground) {
      FillRecord* bottom = entries[n - 1][i];
      RefreshPointColour(bottom, x, key, false);
      c = bottom->colour;
      for (int k = n - 2; k >= 0; --k) {
        RefreshPointColour(entries[k][i], x, key, false);
        c = Over(entries[k][i]->colour, c);
      }
    } else {
      // Composited in a colour of its own: c, whose address is never
      // taken, stays in registers on the other roads.
      FillRecord* stack[kMaxStack];
      CopyStack(i, stack);
      LaneColor b;
      context->backgroundReader(context, x, x + 1, &b);
      int remaining = n;
      while (remaining > 0) {
        FillRecord* f = stack[remaining - 1];
        if (f->kind == kFillGlyphChannels) {
          // The glyph's point function composites its coverage into b.
          gPointColorFunctions[kFillGlyphChannels](f, x, &b);
          --remaining;
          continue;
        }
        if (f->layers) {
          int left = CompositeLayersPixel(stack, remaining, x, key, &b, -1);
          if (left < remaining) {
            remaining = left;
            continue;
          }
        }
        RefreshPointColour(f, x, key, false);
        b = Over(f->colour, b);
        --remaining;
      }
      c = b;
    }
    if (!differs) {
      sum[0] = c.bg * uint32_t(count);
      sum[1] = c.ra * uint32_t(count);
      return;
    }
    AddWords(sum, c);
  }
}

}  // namespace vxm
