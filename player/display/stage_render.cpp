// The stage render pass over one dirty rectangle (background, display tree,
// keyboard-focus bars), the focus rectangle's invalidation and the freeing of
// every object's render data.
#include "core/base/matrix.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/rect_outline.h"
#include "player/display/render_state.h"
#include "render/display/cached_bitmap.h"
#include "render/display/curve.h"
#include "render/display/display_surface.h"
#include "render/display/edge_builder.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"

namespace vxm {

void DisplayList::RenderRect(const SRect& deviceRect) {
  RasterContext& r = stage->raster;
  r.BeginFrame(stage->pixels, &deviceRect, r.factor);
  r.ResetBuckets();
  if (r.rasterClip.IsEmpty()) return;

  FillRecord background(&r);
  RasterEdge* backgroundEdges = nullptr;
  if (backgroundColor != 0) {
    r.backgroundFromTarget = 0;
    background.AllocKindData(kFillSolid);
    background.colour = LaneColor::Make(backgroundColor >> 16 & 0xFF, backgroundColor >> 8 & 0xFF,
                                        backgroundColor & 0xFF, 255);
    background.Prepare();
    backgroundEdges = BuildRectSides(&edgeOwner, &background, r.rasterClip);  // an opaque bottom object
    r.AddObject(backgroundEdges, &background, nullptr, nullptr);
  } else {
    r.backgroundFromTarget = 1;  // composite over the pixels already there
  }

  if (root != nullptr) {
    RenderState state;
    state.matrix = stageMatrix;
    state.colorTransform = stageColorTransform;
    root->Render(&r, state, nullptr, true, nullptr);
  }

  FillRecord focus(&r);
  RasterEdge* focusEdges = AddFocusRect(&focus, stage);
  r.PaintBands();
  // Fills still active at the clip's bottom stay listed in the context:
  // unlink them now, while they exist (objects may go before the next pass).
  r.ResetBuckets();

  FreeFocusEdges(&focus, focusEdges);
  if (backgroundEdges != nullptr) FreeEdgeChain(&edgeOwner, backgroundEdges);
  background.Release();
  focus.Release();
}

RasterEdge* DisplayList::AddFocusRect(FillRecord* fill, DisplaySurface* surface) {
  if (focusObject == nullptr || focusRect.IsEmpty() || focusObject->surface != surface) return nullptr;
  SRect rect = focusRect;
  for (DisplayObject* o = focusObject->parent; o != nullptr && o != root; o = o->parent) {
    if (!o->IsCacheActive()) continue;
    const CachedBitmap* cache = o->extras().cacheSurface;
    if (cache->valid) SRect::Offset(-cache->origin.x, -cache->origin.y, &rect);
  }
  RasterContext* r = fill->context;
  fill->AllocKindData(kFillSolid);
  fill->colour = LaneColor::Make(0, 255, 255, 255);
  fill->key = 0;
  fill->Prepare();
  const int32_t t = 3 * r->factor;
  const SRect bars[4] = {
      {rect.xmin, rect.xmin + t, rect.ymin, rect.ymax},
      {rect.xmax - t, rect.xmax, rect.ymin, rect.ymax},
      {rect.xmin, rect.xmax, rect.ymin, rect.ymin + t},
      {rect.xmin, rect.xmax, rect.ymax - t, rect.ymax},
  };
  SMatrix identity;
  RasterEdge* edges = nullptr;
  for (const SRect& bar : bars) BuildRectOutline(bar, identity, fill, &edgeOwner, &edges, nullptr);
  if (edges != nullptr) r->AddObject(edges, fill, nullptr, nullptr);
  return edges;
}

void DisplayList::FreeFocusEdges(FillRecord* fill, RasterEdge* edges) {
  // Freed whenever bars were added, so that no chain is left behind.
  if (edges != nullptr) FreeEdgeChain(&edgeOwner, edges);
  if (fill != nullptr) fill->FreeRenderData();
}

void DisplayList::InvalidateFocusRect(DisplayObject* object) {
  if (focusRect.IsEmpty()) return;
  DisplayObject* target = object != nullptr ? object : focusObject;
  if (target != nullptr) {
    SRect rect = focusRect;
    for (DisplayObject* o = target->parent; o != nullptr && o != root; o = o->parent) {
      if (!o->IsCacheActive()) continue;
      const CachedBitmap* cache = o->extras().cacheSurface;
      SRect::Offset(-cache->origin.x, -cache->origin.y, &rect);
    }
    if (target->surface != nullptr) target->surface->InvalidateRect(rect, true);
    target->Invalidate();
  }
  stage->InvalidateRect(focusRect, true);
}

void DisplayList::ClearFocusIf(const DisplayObject* object) {
  if (object == nullptr || focusObject != object) return;
  // The bars it drew are repainted away.
  if (!focusRect.IsEmpty() && stage != nullptr) stage->InvalidateRect(focusRect, true);
  focusRect.SetEmpty();
  focusObject = nullptr;
}

void DisplayList::FreeAllRenderData() {
  if (root != nullptr) root->FreeRenderDataTree();
}

}  // namespace vxm
