// RasterRun: a range of sub-pixel columns of one anti-aliased pixel row with
// the stacks of visible fills recorded on each of its sub-scanlines.
#pragma once

#include <cstdint>

#include "render/raster/raster_context.h"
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
  static RasterRun* RecordSpan(RasterContext* context, RasterRun* run, int32_t from, int32_t to);
  // Sum of the composited colour at pixel x over the recorded sub-scanlines,
  // as two lane-pair words.
  void PixelSum(RasterContext* context, int x, int pixelRow, uint32_t sum[2]);
};

inline RasterRun* RasterContext::AllocRun() {
  if (runIndex < kRunsPerBlock) return &runBlock[runIndex++];
  return AllocRunFromNewBlock();
}

}  // namespace vxm
