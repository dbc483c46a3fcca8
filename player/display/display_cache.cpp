// Cached display objects: the area their bitmap covers in the surface they
// are drawn into, kept up to date by the tree update, and the drawing of
// their subtree into the cache (where it changed), through the filters and
// into the parent raster as a bitmap.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "render/display/cached_bitmap.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

// Filter lengths (pixels of the untransformed object) to device pixels.
void FilterScale(const SMatrix& m, int factor, double scale[2]) {
  const double f = factor > 0 ? factor : 1;
  scale[0] = std::hypot(m.GetA(), m.GetB()) * 20.0 / f;
  scale[1] = std::hypot(m.GetC(), m.GetD()) * 20.0 / f;
}

// The linear part and the mode, which the content's pixels depend on.
void LinearPart(const SMatrix& m, int32_t out[5]) {
  out[0] = m.a;
  out[1] = m.b;
  out[2] = m.c;
  out[3] = m.d;
  out[4] = m.mode;
}

// A dirty rectangle (parent raster units) as content pixels, cut to the content.
SRect ToContentPixels(const SRect& r, const SPoint& origin, int factor, int32_t width, int32_t height) {
  const int64_t f = factor > 0 ? factor : 1;
  auto down = [f](int64_t v) { return v >= 0 ? v / f : -((-v + f - 1) / f); };
  const int64_t x0 = down(int64_t(r.xmin) - origin.x), y0 = down(int64_t(r.ymin) - origin.y);
  const int64_t x1 = down(int64_t(r.xmax) - origin.x + f - 1) + 1, y1 = down(int64_t(r.ymax) - origin.y + f - 1) + 1;
  SRect out = {int32_t(x0 < 0 ? 0 : x0), int32_t(x1 > width ? width : x1), int32_t(y0 < 0 ? 0 : y0),
               int32_t(y1 > height ? height : y1)};
  if (out.xmin >= out.xmax || out.ymin >= out.ymax) out.SetEmpty();
  return out;
}

// The pixel shift (device pixels) of a cache's content when its scroll
// rectangle moved from `before` to `after` (twips, same size) under the
// matrix m; false when it is not a whole number of pixels (or either is
// missing).
bool ScrollShiftOf(const SMatrix& m, const SRect& before, const SRect& after, int factor, SPoint* shift) {
  if (before.IsEmpty() || after.IsEmpty() || before.Width() != after.Width() || before.Height() != after.Height()) {
    return false;
  }
  const int64_t vx = int64_t(before.xmin) - after.xmin, vy = int64_t(before.ymin) - after.ymin;
  if (vx < INT32_MIN || vx > INT32_MAX || vy < INT32_MIN || vy > INT32_MAX) return false;
  SPoint delta;
  SMatrix::DeltaTransformPoint(m, {int32_t(vx), int32_t(vy)}, &delta);
  const int32_t f = factor > 0 ? factor : 1;
  if (delta.x % f != 0 || delta.y % f != 0) return false;
  // A shift past the content's size draws everything anyway.
  const int32_t limit = CachedBitmap::kMaxSide;
  if (delta.x / f < -limit || delta.x / f > limit || delta.y / f < -limit || delta.y / f > limit) return false;
  *shift = {delta.x / f, delta.y / f};
  return true;
}

// The content pixels (w x h) to draw again after a shift by whole pixels:
// those shifted in from outside the content or from outside the visible
// area (parent-surface units, the scroll clip's, partly covered pixels
// included).
int UncoveredStrips(const SPoint& shift, const SRect& area, const SPoint& origin, int factor, int32_t w, int32_t h,
                    SRect strips[2]) {
  const int64_t f = factor > 0 ? factor : 1;
  auto pixel = [f](int64_t v) { return v >= 0 ? v / f : -((-v + f - 1) / f); };
  int64_t x0 = 0, x1 = w, y0 = 0, y1 = h;
  if (!area.IsEmpty()) {
    x0 = pixel(int64_t(area.xmin) - origin.x) + 1;
    y0 = pixel(int64_t(area.ymin) - origin.y) + 1;
    x1 = pixel(int64_t(area.xmax) - origin.x);
    y1 = pixel(int64_t(area.ymax) - origin.y);
  }
  auto clamp = [](int64_t v, int32_t limit) { return int32_t(v < 0 ? 0 : v > limit ? limit : v); };
  int n = 0;
  if (shift.x > 0) strips[n++] = {0, clamp(std::max<int64_t>(x0, 0) + shift.x, w), 0, h};
  if (shift.x < 0) strips[n++] = {clamp(std::min<int64_t>(x1, w) + shift.x, w), w, 0, h};
  if (shift.y > 0) strips[n++] = {0, w, 0, clamp(std::max<int64_t>(y0, 0) + shift.y, h)};
  if (shift.y < 0) strips[n++] = {0, w, clamp(std::min<int64_t>(y1, h) + shift.y, h), h};
  return n;
}

}  // namespace

bool DisplayObject::MovesCacheWhole(const SMatrix& m) const {
  const CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr || !cache->updated || !cache->contentValid || surface != cache->parentSurface ||
      (cache->stateFlags & (kCacheRedraw | kCacheFiltersChanged)) != 0) {
    return false;
  }
  // A new scroll offset moves the descendants within the cache.
  SRect scroll;
  if (!GetScrollRect(&scroll)) scroll.SetEmpty();
  if (!(scroll == cache->builtScroll)) return false;
  const SMatrix& old = cache->updateMatrix;
  const int64_t f = surface != nullptr && surface->raster.factor > 0 ? surface->raster.factor : 1;
  return m.a == old.a && m.b == old.b && m.c == old.c && m.d == old.d && m.mode == old.mode &&
         (int64_t(m.tx) - old.tx) % f == 0 && (int64_t(m.ty) - old.ty) % f == 0;
}

void DisplayObject::OffsetDescendantBounds(int32_t dx, int32_t dy) {
  WalkStack<DisplayObject*> stack;
  for (DisplayObject* child = firstChild; child != nullptr; child = child->next) {
    DisplayObject** slot = stack.Push();
    if (slot == nullptr) return;
    *slot = child;
  }
  while (!stack.empty()) {
    DisplayObject* o = stack.Top();
    stack.Pop();
    SRect::Offset(dx, dy, &o->bounds);
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      DisplayObject** slot = stack.Push();
      if (slot == nullptr) return;
      *slot = child;
    }
  }
}

void DisplayObject::UpdateCacheArea(const SMatrix& parentMatrix, bool self, bool keepBounds) {
  CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr) return;
  cache->parentSurface = surface;
  const SRect old = cache->outputBounds;
  if (!IsCacheRequested() || (cache->requestedFlags & (kCacheAsBitmap | kCacheFilters)) == 0) {
    // The last reason went: the pixels go, the object draws directly.
    if (cache->content != nullptr && surface != nullptr && !old.IsEmpty()) surface->InvalidateRect(old, true);
    cache->ReleaseContent();
    cache->oversize = false;
    return;
  }
  const int f = surface != nullptr ? surface->raster.factor : 1;
  cache->raster.factor = f;
  SMatrix own = matrix, parentCopy = parentMatrix, m;
  SMatrix::Concat(&own, &parentCopy, &m);
  FilterScale(m, f, cache->filterScale);
  SRect b;
  if (keepBounds) {
    b = cache->subtreeBounds;
    SRect::Offset(m.tx, m.ty, &b);
  } else {
    GetBoundsRecursive(parentMatrix, &b, false, false);
    // Kept for the drawing, which follows the object's translation.
    cache->subtreeBounds = b;
    SRect::Offset(-m.tx, -m.ty, &cache->subtreeBounds);
  }
  cache->updateMatrix = m;
  cache->updated = true;
  SRect area;
  bool oversize = false;
  if (!b.IsEmpty()) {
    SPoint origin;
    int32_t w = 0, h = 0;
    CachedBitmap::SnapContent(b, f, &origin, &w, &h);
    area = {origin.x, int32_t(int64_t(origin.x) + int64_t(w) * f), origin.y, int32_t(int64_t(origin.y) + int64_t(h) * f)};
    oversize = w > CachedBitmap::kMaxSide || h > CachedBitmap::kMaxSide;
    cache->GrowByFilters(&area, f);
  }
  if (oversize != cache->oversize) {
    cache->oversize = oversize;
    cache->ReleaseContent();
  }
  cache->outputBounds = area;
  if ((self || !(old == area)) && surface != nullptr && (flags & kObjVisible) != 0) {
    if (!old.IsEmpty()) surface->InvalidateRect(old, true);
    if (!area.IsEmpty()) surface->InvalidateRect(area, true);
  }
}

DisplayObject* DisplayObject::AlphaMask() const {
  DisplayObject* mask = extras().maskPartner;
  if (mask == nullptr || (flags & kObjScriptMask) != 0 || displayList == nullptr) return nullptr;
  if (!DrawsThroughCache() || !mask->DrawsThroughCache() || HasOpaqueBackground() || mask->HasOpaqueBackground()) {
    return nullptr;
  }
  // Both drawn into the stage: their caches' places compare.
  if (surface != displayList->stage || mask->surface != displayList->stage) return nullptr;
  return mask;
}

void DisplayObject::RenderThroughCache(RasterContext* raster, const RenderState& parentState, const RenderState& state,
                                       FillRecord* clip, LayerStack* layers) {
  CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr || raster == nullptr || displayList == nullptr) return;
  const int f = raster->factor > 0 ? raster->factor : 1;
  // An opaque background over whole device pixels, copied 1:1: the cache
  // keeps the target's own format and shows that area only.
  SRect opaqueArea;
  const bool opaque = OpaqueCacheArea(raster, state, clip, layers, &opaqueArea);
  const int format = opaque ? CachedBitmap::OpaqueFormat(raster->surface->format) : int(kFormat32Alpha);
  if (!RefreshCachePixels(f, parentState, state, format)) {
    cache->FreeQuad();
    return;
  }
  cache->opaqueArea = opaqueArea;
  SPoint offset;
  cache->DrawnPixels(&offset);
  const SPoint at{cache->origin.x / f + offset.x, cache->origin.y / f + offset.y};
  if (CachedBitmap::CanBlitDirect(raster, state.colorTransform, clip, layers, cache->HasOpaqueContent())) {
    cache->BlitTo(raster, at);
    return;
  }
  cache->AddToRaster(raster, &displayList->edgeOwner, at, state.colorTransform, clip, layers);
}

bool DisplayObject::OpaqueCacheArea(const RasterContext* raster, const RenderState& state, const FillRecord* clip,
                                    const LayerStack* layers, SRect* area) {
  area->SetEmpty();
  const CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr || !HasOpaqueBackground() || cache->filters.count > 0 ||
      !CachedBitmap::CanBlitDirect(raster, state.colorTransform, clip, layers, true)) {
    return false;
  }
  SPoint c[4];
  if (!GetAreaCorners(state.matrix, c)) return false;
  // Upright, and its sides on pixel boundaries: then the background covers
  // whole pixels and nothing of the cache outside them is drawn.
  if (c[0].y != c[1].y || c[1].x != c[2].x || c[2].y != c[3].y || c[3].x != c[0].x) return false;
  const int32_t f = raster->factor > 0 ? raster->factor : 1;
  for (const SPoint& p : c) {
    if (p.x % f != 0 || p.y % f != 0) return false;
  }
  *area = {std::min(c[0].x, c[2].x) / f, std::max(c[0].x, c[2].x) / f, std::min(c[0].y, c[2].y) / f,
           std::max(c[0].y, c[2].y) / f};
  return area->xmax > area->xmin && area->ymax > area->ymin;
}

bool DisplayObject::RefreshCachePixels(int f, const RenderState& parentState, const RenderState& state, int format) {
  CachedBitmap* cache = extras().cacheSurface;
  if (cache == nullptr || displayList == nullptr) return false;
  // The bounds of the last tree update, where the object is now; walked
  // afresh when there are none.
  SRect b = cache->subtreeBounds;
  if (b.IsEmpty()) {
    GetBoundsRecursive(parentState.matrix, &b, false, false);
  } else {
    SRect::Offset(state.matrix.tx, state.matrix.ty, &b);
  }
  if (b.IsEmpty()) return false;
  SPoint origin;
  int32_t w = 0, h = 0;
  CachedBitmap::SnapContent(b, f, &origin, &w, &h);
  // The tree update sends larger objects down the direct path; one that
  // outgrew the limit since then is left out until it does.
  if (w > CachedBitmap::kMaxSide || h > CachedBitmap::kMaxSide) return false;

  // A cached script mask masks by its pixels' alpha: its own cache is
  // brought up to date first.
  DisplayObject* mask = AlphaMask();
  CachedBitmap* maskCache = nullptr;
  SPoint maskAt{0, 0};
  uint64_t maskStamp = 0;
  if (mask != nullptr) {
    RenderState maskParent, maskState;
    mask->GetGlobalMatrix(&maskParent, false);
    SMatrix own = mask->matrix, outer = maskParent.matrix;
    SMatrix::Concat(&own, &outer, &maskState.matrix);
    maskStamp = ~uint64_t{0};  // a mask without pixels
    if (mask->RefreshCachePixels(f, maskParent, maskState)) {
      maskCache = mask->extras().cacheSurface;
      SPoint offset;
      maskCache->DrawnPixels(&offset);
      maskAt = {maskCache->origin.x / f + offset.x, maskCache->origin.y / f + offset.y};
      maskStamp = maskCache->generation;
    }
  }

  int32_t linear[5];
  LinearPart(state.matrix, linear);
  const SPoint fraction{state.matrix.tx - origin.x, state.matrix.ty - origin.y};
  bool whole = !cache->contentValid || w != cache->contentWidth || h != cache->contentHeight ||
               f != cache->builtFactor || !(fraction == cache->builtFraction) ||
               (cache->stateFlags & (kCacheRedraw | kCacheFiltersChanged)) != 0;
  for (int i = 0; i < 5; ++i) whole = whole || linear[i] != cache->builtMatrix[i];
  // Masked anew, by another mask or from another place: masked whole again.
  whole = whole || maskStamp != cache->maskGeneration || !(maskAt == cache->maskPlace);
  // A scroll offset moved by whole device pixels shifts the pixels and draws
  // only the strips uncovered (the object's own drawing does not shift; a
  // masked content is masked where it lies).
  SRect scroll;
  if (!GetScrollRect(&scroll)) scroll.SetEmpty();
  SPoint shift{0, 0};
  if (!whole && !(scroll == cache->builtScroll)) {
    whole = !ScrollShiftOf(state.matrix, cache->builtScroll, scroll, f, &shift) || mask != nullptr ||
            (kind() != kCharSprite && kind() != kCharLoadedMovie) || GetDrawingCommands() != nullptr;
  }
  bool failed = false;
  if (cache->EnsureContent(w, h, format, &failed)) whole = true;
  if (failed) {
    cache->stateFlags |= kCacheAllocFailed;  // not tried again; drawn directly from the next update
    Invalidate();
    return false;
  }
  FilterScale(state.matrix, f, cache->filterScale);

  // The parts to draw again, in content pixels.
  SRect parts[DirtyRects::kMax + 2];
  int count = 0;
  if (whole) {
    parts[count++] = {0, w, 0, h};
  } else {
    if (shift.x != 0 || shift.y != 0) {
      if (cache->ShiftContent(shift.x, shift.y)) {
        count = UncoveredStrips(shift, cache->areaBounds, cache->origin, f, w, h, parts);
      } else {
        parts[count++] = {0, w, 0, h};
      }
    }
    cache->builtScroll = scroll;
    for (int i = 0; i < cache->dirtyCount; ++i) {
      const SRect p = ToContentPixels(cache->dirtyRects[i], cache->origin, f, w, h);
      if (!p.IsEmpty()) parts[count++] = p;
    }
  }
  cache->ClearDirty();
  if (count > 0) {
    RenderState contentParent;
    contentParent.matrix = parentState.matrix;
    contentParent.matrix.tx = int32_t(int64_t(contentParent.matrix.tx) - origin.x);
    contentParent.matrix.ty = int32_t(int64_t(contentParent.matrix.ty) - origin.y);
    RasterContext* saved = displayList->raster;
    displayList->raster = &cache->raster;
    RasterContext& r = cache->raster;
    for (int i = 0; i < count; ++i) {
      cache->ClearContent(parts[i]);
      r.BeginFrame(cache->content, &parts[i], f);
      r.ResetBuckets();
      if (r.rasterClip.IsEmpty()) continue;
      r.backgroundFromTarget = 1;  // over the cleared pixels: transparent around the object
      RenderCacheContent(&r, contentParent);
      r.PaintBands();
      r.ResetBuckets();
    }
    displayList->raster = saved;
    if (mask != nullptr) cache->ApplyMaskAlpha(maskCache, maskAt, {origin.x / f, origin.y / f}, parts, count);
    // A single filter runs again where the content changed; otherwise the
    // chain runs over everything (without filters, or when none can run,
    // the content is drawn as it is).
    if (whole || !cache->RerunFilter(parts, count)) cache->RunFilters();
    cache->stateFlags &= ~uint32_t(kCacheRedraw | kCacheFiltersChanged);
    if (cache->filters.count > 0) {
      cache->stateFlags |= kCacheHadFilters;
    } else {
      cache->stateFlags &= ~uint32_t(kCacheHadFilters);
    }
    cache->contentValid = true;
    cache->builtFactor = f;
    for (int i = 0; i < 5; ++i) cache->builtMatrix[i] = linear[i];
    cache->builtFraction = fraction;
    cache->builtScroll = scroll;
    cache->builtFlags = cache->requestedFlags;
    cache->generation = CachedBitmap::NextGeneration();
  }
  cache->maskGeneration = maskStamp;
  cache->maskPlace = maskAt;
  cache->origin = origin;
  return true;
}

}  // namespace vxm
