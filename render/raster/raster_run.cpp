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
  repeats = 0;
}

// Inline here: the span recording below calls it once or twice a span.
inline RasterRun* SplitRun(RasterRun* from, RasterContext* context, int32_t x) {
  RasterRun* run = context->AllocRun();
  if (!run) return nullptr;
  // Entries past each recorded depth are never used. Without transparency
  // every recorded stack holds its top entry only: the header and the top
  // entries (one cache line) are all there is. Deeper rows are copied one
  // by one, in copies of fixed size: a copy of variable length starts
  // slowly for the few bytes most runs hold. The depths past the count
  // are 0.
  std::memcpy(run, from, offsetof(RasterRun, entries) + sizeof(from->entries[0]));
  if (from->transparent) {
    const uint8_t* d = from->depths;
    const int rows = std::max(std::max(d[0], d[1]), std::max(d[2], d[3]));
    for (int j = 1; j < rows; ++j) std::memcpy(run->entries[j], from->entries[j], sizeof(from->entries[0]));
  }
  run->start = x;
  from->end = x;
  from->next = run;
  return run;
}

RasterRun* RasterRun::Split(RasterContext* context, int32_t x) { return SplitRun(this, context, x); }

inline void GatherVisible(VisibleStack& v, const RasterContext* context, FillRecord* head) {
  const int limit = context->movieVersion >= 8 ? RasterRun::kMaxStack : 12;
  int depth = 0;
  v.nonSolid = v.transparent = v.needsBackground = v.replaced = 0;
  v.entries[1] = nullptr;  // compared whatever the depth
  for (FillRecord* f = head; f; f = f->next) {
    if (FillIsMaskedOut(f)) continue;
    // Past the limit a further fill replaces the last entry.
    if (depth < limit) {
      v.entries[depth++] = f;
    } else {
      v.entries[limit - 1] = f;
      v.replaced = 1;
    }
    if (f->kind != kFillSolid) v.nonSolid = 1;
    if (!f->transparent) break;
    if (f->kind == kFillGlyphChannels || f->layers) v.needsBackground = 1;
    v.transparent = 1;
  }
  v.depth = depth;
}

void VisibleStack::Gather(const RasterContext* context, FillRecord* head) { GatherVisible(*this, context, head); }

inline void RecordInto(RasterRun* run, const VisibleStack& v) {
  auto& entries = run->entries;
  auto& depths = run->depths;
  const int i = run->count;
  if (i >= 4 || v.depth == 0) return;
  // Entries past the depth are never read: a stack of one fill, the most
  // common, leaves the run's second cache line alone.
  entries[0][i] = v.entries[0];
  for (int j = 1; j < v.depth; ++j) entries[j][i] = v.entries[j];
  if (i > 0) {
    // Compared with the stack before it: the run's stacks differ exactly
    // when one of them differs from the one before. A fill that passed
    // through the last entry makes the stack differ. Entry 1 is compared
    // without a branch (where the stack before holds one fill only, the
    // depths differ already).
    const int p = i - 1;
    const bool deeper = v.depth > 1;
    const FillRecord* second = deeper ? entries[1][p] : nullptr;
    bool differ = (v.depth != depths[p]) | (v.replaced != 0) | (entries[0][p] != v.entries[0]) |
                  (deeper & (second != v.entries[1]));
    for (int j = 2; j < v.depth; ++j) differ |= entries[j][p] != entries[j][i];
    run->differs |= uint8_t(differ);
    run->repeats |= uint8_t(!differ) << i;
  }
  run->nonSolid |= v.nonSolid;
  run->transparent |= v.transparent;
  run->needsBackground |= v.needsBackground;
  depths[i] = uint8_t(v.depth);
  run->count += 1;
}

void RasterRun::RecordVisible(const VisibleStack& v) { RecordInto(this, v); }

RasterRun* RasterRun::RecordSpan(RasterContext* context, RasterRun* run, int32_t from, int32_t to) {
  if (!run || run->start >= to) return run;
  while (run->end < from) {
    run = run->next;
    if (!run) return nullptr;
  }
  if (run->start < from) {
    run = SplitRun(run, context, from);
    if (!run) return nullptr;
  }
  // The second entries, which a stack of two fills or more writes and
  // compares, are fetched while the stack is gathered; the next run while
  // this one is recorded.
  __builtin_prefetch(&run->entries[1]);
  VisibleStack visible;
  GatherVisible(visible, context, context->fillHead);
  while (run && run->start < to) {
    if (RasterRun* next = run->next) {
      __builtin_prefetch(next);
      __builtin_prefetch(&next->entries[1]);
    }
    if (run->end > to) {
      RasterRun* tail = SplitRun(run, context, to);
      if (tail) RecordInto(run, visible);
      return tail;
    }
    RecordInto(run, visible);
    run = run->next;
  }
  return run;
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
