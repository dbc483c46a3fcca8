// DirtyRects: the short lists (at most four) of rectangles still to be
// repainted: merging the cheapest pair, and re-cutting overlaps so that a
// repaint touches no pixel twice.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

struct DirtyRects {
  static constexpr int kMax = 4;

  // (xmax - xmin) * (ymax - ymin) in wrapping signed 32-bit arithmetic.
  static int32_t Area(const SRect& rect);
  // Merges the pair whose union adds the least area; unforced, only a pair
  // whose union is smaller than the sum of their areas. 1 when merged.
  static int MergeCheapestPair(bool force, int32_t* count, SRect* rects, int32_t* areas);
  // Merges while merging helps, then re-cuts strictly overlapping pairs.
  static void Normalize(int32_t* count, SRect* rects, int32_t* areas);
  // Re-cuts two strictly overlapping rectangles into two that do not overlap.
  static void SplitOverlap(SRect* a, SRect* b);
  static bool OverlapStrictly(const SRect& a, const SRect& b);
};

// Screen rectangles in device pixels, as the window gets them.
struct ScreenRects {
  int32_t count = 0;
  int32_t areas[DirtyRects::kMax] = {};
  SRect rects[DirtyRects::kMax];

  // A forced merge makes room when four are held.
  void Add(const SRect& rect);
  void Clear() { count = 0; }
  // Raster units to device pixels at factor 1, 2 or 4 (flooring).
  static SRect ToDevice(const SRect& rect, int factor);
};

}  // namespace vxm
