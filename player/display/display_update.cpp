// The tree update: once per repaint, a walk down the display tree that
// resolves the dirty flags set by changes — frees stale render data,
// recomputes bounds under the concatenated matrix and invalidates the old
// and new areas in the surfaces the objects draw into.
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "render/display/display_surface.h"

namespace vxm {

DisplaySurface* DisplayObject::GetDrawSurface() const {
  for (const DisplayObject* o = parent; o != nullptr; o = o->parent)
    if (o->surface != nullptr) return o->surface;
  return displayList != nullptr ? displayList->stage : nullptr;
}

RasterContext* DisplayObject::GetRasterContext() const {
  DisplaySurface* s = surface != nullptr ? surface : GetDrawSurface();
  return s != nullptr ? &s->raster : nullptr;
}

void DisplayObject::UpdateTree(const RenderState& state, uint32_t inherited) {
  struct Entry {
    DisplayObject* object;
    SMatrix parent;
    uint32_t inherited;
  };
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return;
  *first = {this, state.matrix, inherited};
  while (!stack.empty()) {
    const Entry e = stack.Top();
    stack.Pop();
    DisplayObject* o = e.object;
    if (e.inherited == 0 && (o->flags & (kObjDirty | kObjDescendantDirty)) == 0) continue;
    SMatrix own = o->matrix, parentMatrix = e.parent, m;
    SMatrix::Concat(&own, &parentMatrix, &m);
    uint32_t out = e.inherited | (o->flags & (kObjDirty | kObjPlacementChanged));
    if (e.inherited != 0 || (o->flags & kObjDirty) != 0) {
      o->FreeRenderData();
      if ((o->flags & kObjInRasterContext) != 0) {
        if (o->surface != nullptr) o->surface->InvalidateRect(o->bounds, true);
        o->flags &= ~kObjInRasterContext;
      }
      o->surface = o->GetDrawSurface();
      o->GetTransformedContentBounds(m, &o->bounds);
      if ((o->flags & kObjVisible) == 0) out |= kUpdateAncestorInvisible;
      if ((out & kUpdateAncestorInvisible) == 0 && o->surface != nullptr) o->surface->InvalidateRect(o->bounds, true);
      o->flags &= ~(kObjDirty | kObjDescendantDirty | kObjPlacementChanged);
    } else {
      o->flags &= ~(kObjDescendantDirty | kObjPlacementChanged);
    }
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      Entry* next = stack.Push();
      if (next == nullptr) break;
      *next = {child, m, out};
    }
  }
}

}  // namespace vxm
