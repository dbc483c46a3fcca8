// The scroll rectangle and opaque background of display objects: the
// scroll offset in the matrices that the content and descendants see, the
// area the background fills and the scroll rectangle clips, and its
// invalidation by the tree update.
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"
#include "render/filters/filter_pixels.h"

namespace vxm {

// False leaves rect untouched. A non-zero clipDepth switches the rectangle off even when the cache
// holds one.
bool DisplayObject::GetScrollRect(SRect* rect) const {
  const CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr || !cache->HasScrollRect() || extras().clipDepth != 0) return false;
  rect->xmin = cache->scrollX;
  rect->ymin = cache->scrollY;
  // The sum is made in 64 bits so that a large offset plus the width cannot wrap before the clamp.
  rect->xmax = ClampRectCoordinate(int64_t(cache->scrollX) + cache->scrollWidth);
  rect->ymax = ClampRectCoordinate(int64_t(cache->scrollY) + cache->scrollHeight);
  return true;
}

bool DisplayObject::HasOpaqueBackground() const {
  const CachedBitmap* cache = extras().cacheSurface;
  return cache != nullptr && cache->HasOpaqueBackground() && extras().clipDepth == 0;
}

void DisplayObject::ScrollMatrix(SMatrix* m) const {
  SRect scroll;
  if (!GetScrollRect(&scroll)) return;
  // m is both input and output of Concat, hence the copy. The offset applies first, in own
  // coordinates: with xmin 100, a content point at x = 100 lands where x = 0 did.
  SMatrix offset, outer = *m;
  SMatrix::SetIdentity(&offset, Version8Rules());
  offset.tx = -scroll.xmin;
  offset.ty = -scroll.ymin;
  SMatrix::Concat(&offset, &outer, m);
}

// For walks up the tree: acc goes on the inner side, so calls must run from the innermost ancestor
// outwards.
void DisplayObject::ConcatAsAncestor(SMatrix* acc) const {
  SMatrix own = matrix;
  ScrollMatrix(&own);
  SMatrix inner = *acc;
  SMatrix::Concat(&inner, &own, acc);
}

// The matrix must already hold the scroll offset, because its inverse has to give content
// coordinates, the ones the rectangle is in. Without a rectangle every point counts as inside.
bool DisplayObject::InsideScrollRect(const SMatrix& scrolled, const SPoint& point) const {
  SRect scroll;
  if (!GetScrollRect(&scroll)) return true;
  if (scroll.IsEmpty()) return false;
  SMatrix inverse;
  SMatrix::Invert(scrolled, &inverse, Version8Rules());
  SPoint own;
  SMatrix::TransformPoint(inverse, point, &own);
  // Right and bottom edges are outside: for 0 to 100, x = 99 passes and x = 100 does not.
  return own.x >= scroll.xmin && own.x < scroll.xmax && own.y >= scroll.ymin && own.y < scroll.ymax;
}

bool DisplayObject::GetAreaCorners(const SMatrix& m, SPoint corners[4]) {
  SRect area;
  if (GetScrollRect(&area)) {
    // m comes without the scroll offset, so the area starts at the origin: 100 to 300 becomes 0 to
    // 200.
    area = {0, area.xmax - area.xmin, 0, area.ymax - area.ymin};
  } else if (HasOpaqueBackground()) {
    SMatrix identity;
    SMatrix::SetIdentity(&identity, Version8Rules());
    GetBoundsRecursive(identity, &area, true, false);
  } else {
    return false;
  }
  if (area.IsEmpty() || area.xmax <= area.xmin || area.ymax <= area.ymin) return false;
  const SPoint own[4] = {{area.xmin, area.ymin}, {area.xmax, area.ymin}, {area.xmax, area.ymax}, {area.xmin, area.ymax}};
  for (int i = 0; i < 4; ++i) SMatrix::TransformPoint(m, own[i], &corners[i]);
  return true;
}

void DisplayObject::UpdateAreaBounds(const SMatrix& m, bool self) {
  CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr) return;
  SRect area;
  SPoint corners[4];
  // With no corners the new area stays empty, and the steps below still repaint the old one.
  if (GetAreaCorners(m, corners)) {
    for (const SPoint& p : corners) SRect::IncludePoint(p, &area);
  }
  if (!self && area == cache->areaBounds) return;
  if (surface != nullptr && (flags & kObjVisible) != 0) {
    if (!cache->areaBounds.IsEmpty()) surface->InvalidateRect(cache->areaBounds, true);
    if (!area.IsEmpty()) surface->InvalidateRect(area, true);
  }
  cache->areaBounds = area;
}

}  // namespace vxm
