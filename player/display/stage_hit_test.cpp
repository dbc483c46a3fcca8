// The display list's point query ObjectAtPoint over the shapes as they are
// drawn: each visible object's own edges (in raster units) decide by their
// crossings and fill rules, and the topmost hit in drawing order wins.
// Masks, bitmap caches, text fields and button hit states are not consulted
// here (they come with the mouse-target walk).
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "render/display/curve.h"
#include "render/display/display_surface.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"

namespace vxm {

bool DisplayObject::PointInOwnContent(const RenderState& state, const SPoint& point, const Scale9Mapper* mapper) {
  if (!SRect::ContainsPoint(bounds, point)) return false;
  BuildRenderData(state, mapper, false);
  bool counted = false;
  for (RasterEdge* e = edgeList; e != nullptr; e = e->next) {
    if (point.y < e->y0 || point.y >= e->y1) continue;
    Curve c = Curve::Make({e->x0, e->y0}, {e->cx, e->cy}, {e->x1, e->y1});
    if ((Curve::CrossingCount(c, point) & 0xFFFF) == 0) continue;
    counted = true;
    switch (e->rule) {
      case 0:
        if (e->fill0 != nullptr) e->fill0->inside ^= 1;
        if (e->fill1 != nullptr) e->fill1->inside ^= 1;
        break;
      case 1:
        if (e->fill0 != nullptr) e->fill0->inside ^= 1;
        break;
      default:
        if (e->fill0 != nullptr) e->fill0->inside += e->direction;
        break;
    }
  }
  if (!counted) return false;
  bool hit = false;
  for (FillRecord* f = renderRecords; f != nullptr; f = f->chain) {
    if (f->inside != 0) hit = true;
    f->inside = 0;
  }
  return hit;
}

DisplayObject* DisplayObject::ShapeHitTest(const RenderState& state, const SPoint& point) {
  struct Entry {
    DisplayObject* object;
    SMatrix matrix;  // of the object's parent
  };
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return nullptr;
  *first = {this, state.matrix};
  DisplayObject* found = nullptr;
  RenderState local;
  local.colorTransform = state.colorTransform;
  while (!stack.empty()) {
    Entry e = stack.Top();
    stack.Pop();
    DisplayObject* o = e.object;
    if ((o->flags & kObjVisible) == 0) continue;
    SMatrix own = o->matrix, parent = e.matrix;
    SMatrix::Concat(&own, &parent, &local.matrix);
    // Drawing order: the object, then its children by depth; a later hit is on top.
    if (o->PointInOwnContent(local, point)) found = o;
    int children = 0;
    for (DisplayObject* c = o->firstChild; c != nullptr; c = c->next) ++children;
    // Pushed in reverse so that the lowest depth is visited first.
    size_t base = stack.count();
    for (int i = 0; i < children; ++i) {
      if (stack.Push() == nullptr) return found;
    }
    int i = children - 1;
    for (DisplayObject* c = o->firstChild; c != nullptr; c = c->next, --i) stack.At(base + i) = {c, local.matrix};
  }
  return found;
}

DisplayObject* DisplayList::ObjectAtPoint(SPoint devicePoint) {
  if (root == nullptr || stage == nullptr) return nullptr;
  FlushPendingUpdates();
  stage->raster.ScalePoint(&devicePoint);
  RenderState state;
  state.matrix = stageMatrix;
  state.colorTransform = stageColorTransform;
  return root->ShapeHitTest(state, devicePoint);
}

}  // namespace vxm
