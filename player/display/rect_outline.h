// The outline of a transformed rectangle, as stroked sides or as filled
// edges; used by the render data of bitmaps, video and text borders.
#pragma once

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/display/edge_builder.h"
#include "render/display/stroker.h"

namespace vxm {

// Corners 0..3 (xmin,ymin), (xmax,ymin), (xmax,ymax), (xmin,ymax) joined
// 0-3, 3-2, 2-1, 1-0. With a stroker each side is a 1-wide stroke in
// `fill`; otherwise each side that is not horizontal becomes a straight
// edge of rule 2 with `fill` on its left, linked at the head of `*edges`.
void BuildRectOutline(const SRect& rect, const SMatrix& matrix, FillRecord* fill, EdgeOwner* owner,
                      RasterEdge** edges, Stroker* stroker);

}  // namespace vxm
