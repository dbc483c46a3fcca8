// Solid fillers by target format: paint a prepared solid pattern over
// [x1, x2) of the current row.
#pragma once

#include "render/raster/raster_types.h"

namespace vxm {

void FillSolid1(FillRecord* fill, int x1, int x2);
void FillSolid2(FillRecord* fill, int x1, int x2);
void FillSolid4(FillRecord* fill, int x1, int x2);
void FillSolid8(FillRecord* fill, int x1, int x2);
void FillSolid16(FillRecord* fill, int x1, int x2);
void FillSolid24(FillRecord* fill, int x1, int x2);
void FillSolid32(FillRecord* fill, int x1, int x2);

}  // namespace vxm
