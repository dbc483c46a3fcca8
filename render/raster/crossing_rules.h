// Crossing handlers by rule: 0 toggles both fills, 1 even-odd on fill0,
// 2 non-zero winding on fill0.
#pragma once

#include "render/raster/raster_types.h"

namespace vxm {

void CrossBothFills(RasterContext* context, ActiveEdge* edge);
void CrossEvenOdd(RasterContext* context, ActiveEdge* edge);
void CrossWinding(RasterContext* context, ActiveEdge* edge);

}  // namespace vxm
