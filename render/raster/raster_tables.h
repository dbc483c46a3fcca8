// Process-wide raster function and lookup tables, built once by the first
// raster context: per-format writers, readers and fillers, crossing
// handlers, bilinear weights, squares and reciprocal tables.
#pragma once

#include <cstdint>

#include "render/raster/raster_types.h"

namespace vxm {

struct BitmapSampler;
struct SPoint;

struct RasterTables {
  uint16_t squares[258];
  PaletteMapper paletteMappers[3];  // by dither mode
  SpanWriter spanWriters[9];        // by format
  SpanWriter mmxSpanWriters[9];
  PaintFunction solidFillers[9];
  RasterSlot blitters[4][7];        // target formats 3, 4, 5, 7 by source depth code
  int blitterGroupByFormat[9];      // index into blitters, or -1
  RasterSlot samplers[5][7];        // by sampler table and bitmap depth code
  RowReader readers[9];
  CrossingHandler crossingHandlers[3];  // by rule
  uint8_t built;
  uint32_t bilinear[64][4];
  // The minifying (area-average) row painter of smoothed 32-bit bitmaps.
  void (*areaAverageRow32)(BitmapSampler* sampler, SPoint* position, int count, LaneColor* out);
  // Source over destination for n pixels (CompositeOver or its SIMD twin).
  void (*compositeOver)(const LaneColor* source, LaneColor* destination, int n);
  // The single-precision painters' linear gradient span (or its SIMD twin).
  void (*linearGradientSpan)(FillRecord* fill, int x1, int x2, LaneColor* out);
  // Steps the lanes of the edges that a banded frame's first rows are
  // stepped to (StepEdgeLanes or its SIMD twin).
  void (*stepEdgeLanes)(const struct EdgeLaneArrays& lanes, int count, int nextY);
  // Owner service called every 32 scanlines (the sound mixer's FillBuffers).
  void (*serviceDuringScan)(void* owner);
  void* serviceOwner;
};

// 0 for index 0, else 65280 / n.
extern uint32_t gUnpremultiplyReciprocals[256];
// 0 for index 0, else 2^24 / n.
extern uint32_t gStepReciprocals[513];
extern uint32_t gRasterMmxFlag;
extern uint8_t gRasterSse2Flag;

// The widest vector forms of the kernels that give the plain forms' bytes
// (writers, blurs, area averages, gradient spans), chosen once by what the
// processor offers; plain when the environment forces the plain kernels
// (PlainKernelsForced). The integer paths that gRasterMmxFlag picks are
// behaviour, not a kernel form, and stay as the processor has them.
enum RasterKernelSet : uint8_t { kKernelsPlain, kKernelsSse2, kKernelsAvx2 };
extern RasterKernelSet gRasterKernelSet;
// The set that the processor and the environment call for.
RasterKernelSet ProbeRasterKernelSet();

// Point-colour functions by fill kind 0..4 (kinds 1..4 are set by their painters).
extern PointColorFunction gPointColorFunctions[5];

void BuildRasterTables(RasterTables* tables);
// The process-wide tables, built on first use.
RasterTables* SharedRasterTables();

// The shared empty function of every kind, for absent entries.
void DoNothingPaint(FillRecord*, int, int);
void DoNothingPixel(FillRecord*, int, int, LaneColor*);
void DoNothingPoint(FillRecord*, int, LaneColor*);
void DoNothingSlot();

}  // namespace vxm
