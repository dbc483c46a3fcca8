/*
 * Fills the lookup tables and function pointers that the rasterizer dispatches through, so that
 * choices by pixel format, dither mode, crossing rule and processor are made once, not per span.
 * SharedRasterTables holds the single table and has BuildRasterTables fill it on first use. The
 * build probes the processor first, since the later choice of vector forms reads the flags and
 * kernel set it stores in globals.
 */
#include "render/raster/raster_tables.h"

#include "platform/system/cpu_features.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/row_readers.h"
#include "render/pixels/span_writers.h"
#include "render/raster/crossing_rules.h"
#include "render/raster/edge_lanes.h"
#include "render/raster/fill_painters.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/solid_fillers.h"

namespace vxm {

uint32_t gUnpremultiplyReciprocals[256];
uint32_t gStepReciprocals[513];
uint32_t gRasterMmxFlag = 0;
uint8_t gRasterSse2Flag = 0;
RasterKernelSet gRasterKernelSet = kKernelsPlain;

RasterKernelSet ProbeRasterKernelSet() {
  // The forced setting is tested before the processor, so it wins even where AVX2 is present.
  if (PlainKernelsForced()) return kKernelsPlain;
  if (CpuSupportsAvx2()) return kKernelsAvx2;
  return CpuSupportsSse2() ? kKernelsSse2 : kKernelsPlain;
}

void DoNothingPaint(FillRecord*, int, int) {}
void DoNothingPixel(FillRecord*, int, int, LaneColor*) {}
void DoNothingPoint(FillRecord*, int, LaneColor*) {}
void DoNothingSlot() {}

namespace {
// Kind 0 keeps the fill's own colour.
void SolidPointColor(FillRecord*, int, LaneColor*) {}
}  // namespace

PointColorFunction gPointColorFunctions[5] = {SolidPointColor, DoNothingPoint, DoNothingPoint,
                                              DoNothingPoint, DoNothingPoint};

void BuildRasterTables(RasterTables* t) {
  t->built = 1;
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      // The four raw weights add up to 64 and are scaled to eighths with rounding, which can miss
      // a total of 8. For a = b = 2 they are 36, 12, 12, 4, which round to 5, 2, 2, 1, a sum of
      // 10.
      int raw[4] = {(8 - a) * (8 - b), a * (8 - b), b * (8 - a), a * b};
      int sum = 0, largest = 0;
      uint32_t* w = t->bilinear[8 * a + b];
      for (int i = 0; i < 4; ++i) {
        w[i] = uint32_t((raw[i] + 4) / 8);
        sum += int(w[i]);
        if (w[i] > w[largest]) largest = i;
      }
      // The largest weight absorbs the error, so every set totals exactly 8; in the example 5
      // becomes 3. A negative correction works through unsigned wraparound.
      w[largest] += uint32_t(8 - sum);
    }
  }
  // Squares from 256 up are capped to fit 16 bits: 256 * 256 is 65536 and is stored as 65535.
  for (int n = 0; n < 258; ++n) t->squares[n] = uint16_t(n * n > 65535 ? 65535 : n * n);

  gRasterMmxFlag = CpuSupportsSse() ? 1 : 0;
  // Every 64-bit system qualifies for the SSE2 check.
  gRasterKernelSet = ProbeRasterKernelSet();
  // Relies on the enum running from plain to widest. With plain kernels forced this is 0 even on
  // an SSE2 processor, and the vector forms below are not installed.
  gRasterSse2Flag = gRasterKernelSet >= kKernelsSse2 ? 1 : 0;

  gUnpremultiplyReciprocals[0] = 0;
  // 65280 is 255 * 256, so an entry is 255 / n with eight fraction bits, truncated: n = 128 gives
  // 510 and n = 255 gives 256.
  for (int n = 1; n < 256; ++n) gUnpremultiplyReciprocals[n] = 65280u / uint32_t(n);
  gStepReciprocals[0] = 0;
  for (int n = 1; n < 513; ++n) gStepReciprocals[n] = (1u << 24) / uint32_t(n);

  t->paletteMappers[0] = MapToPaletteNearest;
  t->paletteMappers[1] = MapToPaletteOrdered;
  t->paletteMappers[2] = MapErrorDiffusion;

  SpanWriter plain[9] = {WriteRow1,   WriteRow2,   WriteRow4,  WriteRow8, WriteRow555,
                         WriteRow565, WriteRow24, WriteRow32, WriteRow32};
  SpanWriter mmx[9] = {WriteRow1,     WriteRow2,     WriteRow4,     WriteRow8,    WriteRow16Mmx,
                       WriteRow16Mmx, WriteRow24Mmx, WriteRow32Mmx, WriteRow32Mmx};
  PaintFunction fillers[9] = {FillSolid1,  FillSolid2,  FillSolid4,  FillSolid8, FillSolid16,
                              FillSolid16, FillSolid24, FillSolid32, FillSolid32};
  RowReader readers[9] = {ReadRow1,   ReadRow2,  ReadRow4,  ReadRow8, ReadRow555,
                          ReadRow565, ReadRow24, ReadRow32, ReadRow32};
  for (int f = 0; f < 9; ++f) {
    t->spanWriters[f] = plain[f];
    t->mmxSpanWriters[f] = mmx[f];
    t->solidFillers[f] = fillers[f];
    t->readers[f] = readers[f];
    t->blitterGroupByFormat[f] = -1;
  }
  // Formats 0, 1, 2, 6 and 8 keep -1, so test the group before indexing blitters with it.
  t->blitterGroupByFormat[3] = 0;
  t->blitterGroupByFormat[4] = 1;
  t->blitterGroupByFormat[5] = 2;
  t->blitterGroupByFormat[7] = 3;
  for (auto& group : t->blitters)
    for (auto& slot : group) slot = DoNothingSlot;
  for (auto& group : t->samplers)
    for (auto& slot : group) slot = DoNothingSlot;
  t->areaAverageRow32 = AverageAreaRow32;
  t->compositeOver = CompositeOver;
  t->stepEdgeLanes = StepEdgeLanes;
  t->linearGradientSpan = GradientLinearSpanMmx;
#if defined(__SSE2__)
  if (gRasterSse2Flag) {
    // Its AVX2 form (two rows of a narrow window a vector) measured no
    // faster: the per-pixel window set-up and division dominate.
    t->areaAverageRow32 = AverageAreaRow32Sse2;
    t->compositeOver = gRasterKernelSet >= kKernelsAvx2 ? CompositeOverAvx2 : CompositeOverSse2;
    if (gRasterKernelSet >= kKernelsAvx2) t->stepEdgeLanes = StepEdgeLanesAvx2;
    t->linearGradientSpan = GradientLinearSpanSse2;
  }
#endif
  t->crossingHandlers[0] = CrossBothFills;
  t->crossingHandlers[1] = CrossEvenOdd;
  t->crossingHandlers[2] = CrossWinding;
  // Runs last, so the defaults above cannot overwrite what it installs.
  InstallFillPainters(t);
}

RasterTables* SharedRasterTables() {
  static RasterTables tables{};
  if (!tables.built) BuildRasterTables(&tables);
  return &tables;
}

}  // namespace vxm
