/*
 * Keeps a short list of rectangles small by accepting extra covered area in exchange for fewer
 * entries. The count, the rectangles and their areas are parallel data held by the caller and
 * edited in place. ScreenRects::Add merges first when the list is full and then appends, while
 * Normalize merges until no pair saves area and then re-cuts pairs that still overlap.
 */
#include "render/display/dirty_rects.h"

#include <algorithm>

namespace vxm {

int32_t DirtyRects::Area(const SRect& r) {
  if (r.IsEmpty()) return 0;
  return int32_t((uint32_t(r.xmax) - uint32_t(r.xmin)) * (uint32_t(r.ymax) - uint32_t(r.ymin)));
}

int DirtyRects::MergeCheapestPair(bool force, int32_t* count, SRect* rects, int32_t* areas) {
  if (*count < 2) return 0;
  // Starting at 0 admits only unions smaller than the two areas together. Two 10 x 10 squares
  // sharing 5 columns give 150 - 200 = -50 and merge; squares that merely touch give 0 and stay
  // apart.
  int32_t best = force ? 0x7FFFFFFF : 0;
  int bi = 0, bj = 0;
  for (int i = 0; i < *count - 1; ++i)
    for (int j = i + 1; j < *count; ++j) {
      SRect u;
      SRect::Union(rects[i], rects[j], &u);
      const int32_t growth = int32_t(uint32_t(Area(u)) - uint32_t(areas[j]) - uint32_t(areas[i]));
      if (growth < best) {
        best = growth;
        bi = i, bj = j;
      }
    }
  if (bi == bj) return 0;
  SRect u;
  SRect::Union(rects[bi], rects[bj], &u);
  rects[bi] = u;
  areas[bi] = Area(u);
  for (int k = bj; k + 1 < *count; ++k) {
    rects[k] = rects[k + 1];
    areas[k] = areas[k + 1];
  }
  --*count;
  return 1;
}

bool DirtyRects::OverlapStrictly(const SRect& a, const SRect& b) {
  return !a.IsEmpty() && !b.IsEmpty() && a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

void DirtyRects::Normalize(int32_t* count, SRect* rects, int32_t* areas) {
  while (MergeCheapestPair(false, count, rects, areas)) {
  }
  for (int i = 0; i < *count; ++i)
    for (int j = i + 1; j < *count; ++j)
      if (OverlapStrictly(rects[i], rects[j])) SplitOverlap(&rects[i], &rects[j]);
}

void DirtyRects::SplitOverlap(SRect* a, SRect* b) {
  const SRect top = a->ymin >= b->ymin ? SRect{b->xmin, b->xmax, b->ymin, a->ymin}
                                       : SRect{a->xmin, a->xmax, a->ymin, b->ymin};
  const SRect bottom = a->ymax >= b->ymax ? SRect{a->xmin, a->xmax, b->ymax, a->ymax}
                                          : SRect{b->xmin, b->xmax, a->ymax, b->ymax};
  // In the shared rows the two rectangles also overlap in x, so this wide band covers no pixel
  // outside them.
  const SRect middle{std::min(a->xmin, b->xmin), std::max(a->xmax, b->xmax), std::max(a->ymin, b->ymin),
                     std::min(a->ymax, b->ymax)};
  SRect u1, u2;
  SRect::Union(top, middle, &u1);
  SRect::Union(middle, bottom, &u2);
  const int64_t waste1 = int64_t(Area(u1)) - Area(top) - Area(middle);
  const int64_t waste2 = int64_t(Area(u2)) - Area(bottom) - Area(middle);
  // The band joins the side where it wastes less. For x and y ranges 0..10 and 5..15 both wastes
  // are 150 - 50 - 75 = 25, and the tie leaves the top piece alone.
  if (waste1 >= waste2) {
    *a = top;
    *b = u2;
  } else {
    *a = u1;
    *b = bottom;
  }
}

void ScreenRects::Add(const SRect& rect) {
  if (count >= DirtyRects::kMax) DirtyRects::MergeCheapestPair(true, &count, rects, areas);
  rects[count] = rect;
  areas[count] = DirtyRects::Area(rect);
  ++count;
}

SRect ScreenRects::ToDevice(const SRect& r, int factor) {
  if (r.IsEmpty() || factor == 1) return r;
  const int s = factor == 4 ? 2 : factor == 2 ? 1 : 0;
  return SRect{r.xmin >> s, r.xmax >> s, r.ymin >> s, r.ymax >> s};
}

}  // namespace vxm
