// Row readers: target pixels of the current row turned into lane colours.
#pragma once

#include "render/raster/raster_types.h"

namespace vxm {

void ReadRow1(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow2(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow4(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow8(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow555(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow565(RasterContext* context, int x0, int x1, LaneColor* out);
void ReadRow24(RasterContext* context, int x0, int x1, LaneColor* out);
// Format 7 reads alpha 255, format 8 the stored alpha.
void ReadRow32(RasterContext* context, int x0, int x1, LaneColor* out);
// White with alpha 0: the background when the target is not read back.
void ReadBlankRow(RasterContext* context, int x0, int x1, LaneColor* out);

}  // namespace vxm
