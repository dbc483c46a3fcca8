// The tree update: once per repaint, a walk down the display tree that
// resolves the dirty flags set by changes — frees stale render data,
// recomputes bounds under the concatenated matrix and invalidates the old
// and new areas in the surfaces the objects draw into. Descendants of a
// cached object draw into its cache; while the cached object itself is
// updated, their rectangles stay out of the cache (its whole output area is
// repainted in the parent instead).
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"

namespace vxm {

DisplaySurface* DisplayObject::GetDrawSurface() const {
  for (const DisplayObject* o = parent; o != nullptr; o = o->parent) {
    if (o->DrawsThroughCache()) return o->extras().cacheSurface;
    if (o->surface != nullptr) return o->surface;
  }
  return displayList != nullptr ? displayList->stage : nullptr;
}

RasterContext* DisplayObject::GetRasterContext() const {
  // A cached object's own content is drawn into its cache too.
  if (DrawsThroughCache()) return &extras().cacheSurface->raster;
  DisplaySurface* s = surface != nullptr ? surface : GetDrawSurface();
  return s != nullptr ? &s->raster : nullptr;
}

namespace {

// A change of the object's own drawing (not only of its place) must redraw
// a cache that holds it.
bool ChangesOwnDrawing(const DisplayObject* o) {
  const int k = o->kind();
  return (k != kCharSprite && k != kCharLoadedMovie) || o->GetDrawingCommands() != nullptr;
}

}  // namespace

void DisplayObject::UpdateTree(const RenderState& state, uint32_t inherited) {
  struct Entry {
    DisplayObject* object;
    SMatrix parent;
    uint32_t inherited;
    CachedBitmap* endOfMove;  // with a null object: the subtree of this cache's object is done
  };
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return;
  *first = {this, state.matrix, inherited, nullptr};
  while (!stack.empty()) {
    const Entry e = stack.Top();
    stack.Pop();
    DisplayObject* o = e.object;
    if (o == nullptr) {
      e.endOfMove->moving = false;
      continue;
    }
    if (e.inherited == 0 && (o->flags & (kObjDirty | kObjDescendantDirty)) == 0) continue;
    SMatrix own = o->matrix, parentMatrix = e.parent, m;
    SMatrix::Concat(&own, &parentMatrix, &m);
    SMatrix content = m;  // what the object's content and children are drawn under
    o->ScrollMatrix(&content);
    uint32_t out = e.inherited | (o->flags & (kObjDirty | kObjPlacementChanged));
    const bool self = e.inherited != 0 || (o->flags & kObjDirty) != 0;
    const bool ownChange = (o->flags & kObjDirty) != 0;
    const bool descendantDirty = (o->flags & kObjDescendantDirty) != 0;
    if (self) {
      o->FreeRenderData();
      if ((o->flags & kObjInRasterContext) != 0) {
        if (o->surface != nullptr) o->surface->InvalidateRect(o->bounds, true);
        o->flags &= ~kObjInRasterContext;
      }
      o->surface = o->GetDrawSurface();
      o->GetTransformedContentBounds(content, &o->bounds);
      if ((o->flags & kObjVisible) == 0) out |= kUpdateAncestorInvisible;
      if ((out & kUpdateAncestorInvisible) == 0 && o->surface != nullptr) o->surface->InvalidateRect(o->bounds, true);
      o->flags &= ~(kObjDirty | kObjDescendantDirty | kObjPlacementChanged);
      // A change inside a cache that is moving with its object: drawn again whole.
      if (ownChange && o->surface != nullptr && o->surface->IsCache()) {
        auto* holder = static_cast<CachedBitmap*>(o->surface);
        if (holder->moving) holder->stateFlags |= kCacheRedraw;
      }
    } else {
      o->flags &= ~(kObjDescendantDirty | kObjPlacementChanged);
    }
    if (CachedBitmap* cache = o->extras().cacheSurface) {
      o->UpdateAreaBounds(m, self);
      const bool before = o->DrawsThroughCache();
      if (self && before && !descendantDirty && !(ownChange && ChangesOwnDrawing(o)) && o->MovesCacheWhole(m)) {
        // A whole-pixel move that keeps the cache's pixels: the descendants
        // keep their drawing, their bounds follow.
        o->OffsetDescendantBounds(m.tx - cache->updateMatrix.tx, m.ty - cache->updateMatrix.ty);
        o->UpdateCacheArea(e.parent, true, true);
        continue;
      }
      o->UpdateCacheArea(e.parent, self, false);
      // Descendants change surfaces when the object starts or stops caching.
      if (before != o->DrawsThroughCache()) out |= kUpdateAncestorChanged;
      if (self && o->DrawsThroughCache()) {
        if (ownChange && ChangesOwnDrawing(o)) cache->stateFlags |= kCacheRedraw;
        Entry* end = stack.Push();
        if (end != nullptr) {
          *end = {nullptr, m, 0, cache};
          cache->moving = true;
        }
      }
    }
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      Entry* next = stack.Push();
      if (next == nullptr) break;
      *next = {child, content, out, nullptr};
    }
  }
}

}  // namespace vxm
