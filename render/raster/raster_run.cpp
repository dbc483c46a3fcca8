// Coverage runs of anti-aliased pixel rows: recording, splitting and the
// per-pixel colour sums.
#include "render/raster/raster_run.h"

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

// Refreshes the point colour of a non-solid fill for the cache key.
inline void Refresh(FillRecord* f, int x, uint32_t key, bool forceOpaque) {
  if (f->kind == kFillSolid || f->cacheKey == key) return;
  gPointColorFunctions[f->kind < 5 ? f->kind : 0](f, x, &f->colour);
  f->cacheKey = key;
  if (forceOpaque) f->colour.ra = (f->colour.ra & 0xFFFF) | (255u << 16);
}

}  // namespace

void RasterRun::ClearHeader(int32_t from, int32_t to) {
  start = from;
  end = to;
  next = nullptr;
  count = 0;
  nonSolid = differs = transparent = needsBackground = 0;
  std::memset(depths, 0, sizeof depths);
}

RasterRun* RasterRun::Split(RasterContext* context, int32_t x) {
  RasterRun* run = context->AllocRun();
  if (!run) return nullptr;
  // Entries past each recorded depth are never used: without transparency
  // the header and the top entries (one cache line) are all there is, and
  // the second entries, which the recording compares.
  if (!transparent) {
    std::memcpy(run, this, offsetof(RasterRun, entries) + 2 * sizeof(entries[0]));
  } else {
    int rows = 2;
    for (int i = 0; i < count; ++i) rows = depths[i] > rows ? depths[i] : rows;
    std::memcpy(run, this, offsetof(RasterRun, entries) + sizeof(entries[0]) * size_t(rows));
  }
  run->start = x;
  end = x;
  next = run;
  return run;
}

void VisibleStack::Gather(const RasterContext* context, FillRecord* head) {
  const int limit = context->movieVersion >= 8 ? RasterRun::kMaxStack : 12;
  depth = 0;
  nonSolid = transparent = needsBackground = replaced = 0;
  entries[1] = nullptr;  // recorded whatever the depth
  for (FillRecord* f = head; f; f = f->next) {
    if (FillIsMaskedOut(f)) continue;
    // Past the limit a further fill replaces the last entry.
    if (depth < limit) {
      entries[depth++] = f;
    } else {
      entries[limit - 1] = f;
      replaced = 1;
    }
    if (f->kind != kFillSolid) nonSolid = 1;
    if (!f->transparent) break;
    if (f->kind == kFillGlyphChannels || f->layers) needsBackground = 1;
    transparent = 1;
  }
}

void RasterRun::RecordVisible(const VisibleStack& v) {
  const int i = count;
  if (i >= 4 || v.depth == 0) return;
  // The first two entries without a test on the depth (an entry past it is
  // never read); most stacks hold one or two.
  entries[0][i] = v.entries[0];
  entries[1][i] = v.entries[1];
  for (int j = 2; j < v.depth; ++j) entries[j][i] = v.entries[j];
  if (i > 0) {
    // A fill that passed through the last entry differed from stack 0 there.
    // Entry 1 is compared without a branch (where stack 0 holds one fill
    // only, the depths differ already).
    const bool deeper = v.depth > 1;
    const FillRecord* second = deeper ? entries[1][0] : nullptr;
    bool differ = (v.depth != depths[0]) | (v.replaced != 0) | (entries[0][0] != v.entries[0]) |
                  (deeper & (second != v.entries[1]));
    for (int j = 2; j < v.depth; ++j) differ |= entries[j][0] != entries[j][i];
    differs |= uint8_t(differ);
  }
  nonSolid |= v.nonSolid;
  transparent |= v.transparent;
  needsBackground |= v.needsBackground;
  depths[i] = uint8_t(v.depth);
  count += 1;
}

void RasterRun::RecordStack(RasterContext* context, FillRecord* head) {
  VisibleStack v;
  v.Gather(context, head);
  RecordVisible(v);
}

void RasterRun::PixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]) {
  const uint32_t key = uint32_t(pixelRow) * 65536u + (uint32_t(x) & 0xFFFF);
  sum[0] = sum[1] = 0;
  if (!transparent) {
    if (differs) {
      for (int i = 0; i < count; ++i) {
        FillRecord* f = entries[0][i];
        Refresh(f, x, key, true);
        AddWords(sum, f->colour);
      }
    } else {
      FillRecord* f = entries[0][count - 1];
      Refresh(f, x, key, true);
      sum[0] = f->colour.bg * uint32_t(count);
      sum[1] = f->colour.ra * uint32_t(count);
    }
    return;
  }
  for (int i = count - 1; i >= 0; --i) {
    const int n = depths[i];
    LaneColor c;
    if (!needsBackground && !nonSolid) {
      // Solid colours only: nothing to refresh.
      c = entries[n - 1][i]->colour;
      for (int k = n - 2; k >= 0; --k) c = Over(entries[k][i]->colour, c);
    } else if (!needsBackground) {
      FillRecord* bottom = entries[n - 1][i];
      Refresh(bottom, x, key, false);
      c = bottom->colour;
      for (int k = n - 2; k >= 0; --k) {
        Refresh(entries[k][i], x, key, false);
        c = Over(entries[k][i]->colour, c);
      }
    } else {
      FillRecord* stack[kMaxStack];
      CopyStack(i, stack);
      context->backgroundReader(context, x, x + 1, &c);
      int remaining = n;
      while (remaining > 0) {
        FillRecord* f = stack[remaining - 1];
        if (f->kind == kFillGlyphChannels) {
          // The glyph's point function composites its coverage into c.
          gPointColorFunctions[kFillGlyphChannels](f, x, &c);
          --remaining;
          continue;
        }
        if (f->layers) {
          int left = CompositeLayersPixel(stack, remaining, x, key, &c, -1);
          if (left < remaining) {
            remaining = left;
            continue;
          }
        }
        Refresh(f, x, key, false);
        c = Over(f->colour, c);
        --remaining;
      }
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
