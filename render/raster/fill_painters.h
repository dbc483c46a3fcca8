// Installs the painters of gradient, bitmap and glyph fills and the direct
// bitmap blitters into the fill hooks and the raster tables.
#pragma once

#include "render/raster/raster_tables.h"

namespace vxm {

void InstallFillPainters(RasterTables* tables);

}  // namespace vxm
