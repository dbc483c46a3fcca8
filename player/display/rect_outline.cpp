/*
 * Turns a rectangle into its four transformed sides, each drawn as a separate stroke or stored as
 * a raster edge at the head of the caller's list. An edge is stored with its smaller y first, and
 * its direction keeps the sense in which the side was walked. When an edge cannot be allocated,
 * the sides already linked stay in the list.
 */
#include "player/display/rect_outline.h"

#include <new>
#include <utility>

#include "render/raster/raster_edge.h"

namespace vxm {
namespace {

// The range the edge builder keeps raster coordinates in.
int16_t ClampCoordinate(int32_t v) { return int16_t(v < -16320 ? -16320 : v > 16319 ? 16319 : v); }

}  // namespace

void BuildRectOutline(const SRect& rect, const SMatrix& matrix, FillRecord* fill, EdgeOwner* owner,
                      RasterEdge** edges, Stroker* stroker) {
  SPoint corners[4];
  SMatrix::TransformPoint(matrix, {rect.xmin, rect.ymin}, &corners[0]);
  SMatrix::TransformPoint(matrix, {rect.xmax, rect.ymin}, &corners[1]);
  SMatrix::TransformPoint(matrix, {rect.xmax, rect.ymax}, &corners[2]);
  SMatrix::TransformPoint(matrix, {rect.xmin, rect.ymax}, &corners[3]);
  const int order[5] = {0, 3, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SPoint a = corners[order[i]], b = corners[order[i + 1]];
    if (stroker) {
      stroker->SetWidth(1, fill);
      stroker->AddCurve(Curve::MakeLine(a, b));
      stroker->EndStroke();
      continue;
    }
    if (a.y == b.y || !owner || !owner->edgeAllocator || !edges) continue;
    void* item = owner->edgeAllocator->AllocItem();
    if (!item) return;
    RasterEdge* e = new (item) RasterEdge();
    int8_t direction = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      direction = -1;
    }
    e->x0 = ClampCoordinate(a.x), e->y0 = ClampCoordinate(a.y);
    e->x1 = ClampCoordinate(b.x), e->y1 = ClampCoordinate(b.y);
    // The control point of a straight edge is its midpoint, rounded down: x from 10 to 21 gives 31
    // >> 1 = 15.
    e->cx = int16_t((int32_t{e->x0} + e->x1) >> 1);
    e->cy = int16_t((int32_t{e->y0} + e->y1) >> 1);
    e->straight = 1;
    e->rule = 2;
    e->direction = direction;
    e->fill0 = fill;
    e->fill1 = nullptr;
    e->next = *edges;
    *edges = e;
  }
}

}  // namespace vxm
