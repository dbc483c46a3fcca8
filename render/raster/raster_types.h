// Forward declarations and function types shared by the rasterizer's parts.
#pragma once

#include <cstdint>

#include "render/raster/lane_color.h"

namespace vxm {

class RasterContext;
struct FillRecord;
struct ActiveEdge;
struct RasterEdge;
struct RasterRun;
struct LayerStack;

// Stores lane colours of pixels [x0, x1) of the context's current row.
using SpanWriter = void (*)(RasterContext* context, int x0, int x1, const LaneColor* colours);
// Reads pixels [x0, x1) of the current row into lane colours.
using RowReader = void (*)(RasterContext* context, int x0, int x1, LaneColor* out);
// Picks a palette index per pixel of [x0, x1).
using PaletteMapper = void (*)(RasterContext* context, int x0, int x1, const LaneColor* colours,
                               uint8_t* indices);
// Paints a fill alone and opaque over [x1, x2) of the current row.
using PaintFunction = void (*)(FillRecord* fill, int x1, int x2);
// Composites a fill over a lane buffer holding [x1, x2).
using PixelFunction = void (*)(FillRecord* fill, int x1, int x2, LaneColor* buffer);
// Computes a fill's colour at pixel x of the current row.
using PointColorFunction = void (*)(FillRecord* fill, int x, LaneColor* out);
// Switches the fills of an edge at the edge's current x.
using CrossingHandler = void (*)(RasterContext* context, ActiveEdge* edge);
// Advances an active edge to scanline y.
using EdgeStepper = void (*)(ActiveEdge* edge, int y);
// A table slot whose signature its owner defines (blitters, samplers).
using RasterSlot = void (*)();

}  // namespace vxm
