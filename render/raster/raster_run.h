// RasterRun: a range of sub-pixel columns of one anti-aliased pixel row with
// the stacks of visible fills recorded on each of its sub-scanlines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_tables.h"
#include "render/raster/raster_types.h"

namespace vxm {

// The visible fills of the active-fill list at one sub-scanline, as a run
// records them (at most 12 before version 8, 24 from version 8).
struct VisibleStack {
  FillRecord* entries[24];
  int depth;
  uint8_t nonSolid;
  uint8_t transparent;
  uint8_t needsBackground;
  uint8_t replaced;  // a further fill overwrote the last entry

  void Gather(const RasterContext* context, FillRecord* head);
};

// Runs live in page-aligned blocks; a size of whole cache lines keeps each
// run's header and top entries in one line.
struct alignas(64) RasterRun {
  static constexpr int kMaxStack = 24;

  int32_t start;
  int32_t end;
  RasterRun* next;
  int32_t count;
  uint8_t nonSolid;
  uint8_t differs;
  uint8_t transparent;
  uint8_t needsBackground;
  uint8_t depths[4];
  // Bit i: sub-scanline i's stack repeats that of sub-scanline i - 1.
  uint8_t repeats;
  // Entry j of sub-scanline i's stack (topmost first) is entries[j][i]: the
  // top entries of all four stacks share a cache line with the header.
  FillRecord* entries[kMaxStack][4];

  FillRecord*& At(int i, int j) { return entries[j][i]; }
  FillRecord* At(int i, int j) const { return entries[j][i]; }
  // Copies sub-scanline i's stack into out (depths[i] entries).
  void CopyStack(int i, FillRecord** out) const {
    for (int j = 0; j < depths[i]; ++j) out[j] = entries[j][i];
  }

  // Start, end, next, count, flags, depths and repeats.
  void ClearHeader(int32_t from, int32_t to);
  // Splits at x; the new run (from x on) follows this one. Null when no
  // record can be had.
  RasterRun* Split(RasterContext* context, int32_t x);
  // Records the visible fills of the active-fill list as the next sub-scanline.
  void RecordStack(RasterContext* context, FillRecord* head);
  // The same from a visible stack gathered once for several runs.
  void RecordVisible(const struct VisibleStack& visible);
  // Records the visible fills of the active-fill list over [from, to) as
  // the next sub-scanline of the runs from run on, splitting the runs at
  // both ends; returns the run that holds to (null: none, or no record
  // could be had). The run is returned unchanged when it starts at to or
  // later.
  static inline RasterRun* RecordSpan(RasterContext* context, RasterRun* run, int32_t from, int32_t to);
  // Sum of the composited colour at pixel x over the recorded sub-scanlines,
  // as two lane-pair words. Inline for runs that show their top fills only,
  // the most common; stacks through which lower fills show are summed by
  // StackedPixelSum.
  inline void PixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]);
  void StackedPixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]);
};

// The point colour of a non-solid fill, refreshed once per pixel (key).
inline void RefreshPointColour(FillRecord* f, int x, uint32_t key, bool forceOpaque) {
  if (f->kind == kFillSolid || f->cacheKey == key) return;
  gPointColorFunctions[f->kind < 5 ? f->kind : 0](f, x, &f->colour);
  f->cacheKey = key;
  if (forceOpaque) f->colour.ra = (f->colour.ra & 0xFFFF) | (255u << 16);
}

inline void RasterRun::PixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]) {
  if (transparent) {
    StackedPixelSum(context, x, pixelRow, sum);
    return;
  }
  const uint32_t key = uint32_t(pixelRow) * 65536u + (uint32_t(x) & 0xFFFF);
  if (differs) {
    uint32_t bg = 0, ra = 0;
    for (int i = 0; i < count; ++i) {
      FillRecord* f = entries[0][i];
      RefreshPointColour(f, x, key, true);
      bg += f->colour.bg;
      ra += f->colour.ra;
    }
    sum[0] = bg;
    sum[1] = ra;
    return;
  }
  FillRecord* f = entries[0][count - 1];
  RefreshPointColour(f, x, key, true);
  sum[0] = f->colour.bg * uint32_t(count);
  sum[1] = f->colour.ra * uint32_t(count);
}

inline RasterRun* RasterContext::AllocRun() {
  if (runIndex < kRunsPerBlock) return &runBlock[runIndex++];
  return AllocRunFromNewBlock();
}

// The span recording, inline: the scan flushes every span through it, and
// a call of its own costs about as much as recording a narrow span.

// Called once or twice a span.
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

[[gnu::always_inline]] inline RasterRun* RasterRun::RecordSpan(RasterContext* context, RasterRun* run, int32_t from, int32_t to) {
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

}  // namespace vxm
