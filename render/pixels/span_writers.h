// Span writers (lane colours into the current row of the target, in its
// format) and the palette mappers of the 8-bit and sub-byte targets.
#pragma once

#include "render/raster/raster_types.h"

namespace vxm {

// 4 x 4 ordered dither of the 16-bit targets, [y & 3][x & 3], values 0..7.
extern const uint8_t kDither4x4[4][4];
// 8 x 8 ordered dither of the palette targets, [y & 7][x & 7], values 0..15.
extern const uint8_t kDither8x8[8][8];

void WriteRow1(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow2(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow4(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow8(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow555(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow565(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow24(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow32(RasterContext* context, int x0, int x1, const LaneColor* colours);
// SIMD-row writers: 16-bit always dithers with the pair-shifted pattern;
// 24 and 32 bits saturate each lane first.
void WriteRow16Mmx(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow24Mmx(RasterContext* context, int x0, int x1, const LaneColor* colours);
void WriteRow32Mmx(RasterContext* context, int x0, int x1, const LaneColor* colours);
// The plain form of the 32-bit SIMD-row writer, a pixel at a time (equal output).
void WriteRow32Saturating(RasterContext* context, int x0, int x1, const LaneColor* colours);

void MapToPaletteNearest(RasterContext* context, int x0, int x1, const LaneColor* colours, uint8_t* indices);
void MapToPaletteOrdered(RasterContext* context, int x0, int x1, const LaneColor* colours, uint8_t* indices);
void MapErrorDiffusion(RasterContext* context, int x0, int x1, const LaneColor* colours, uint8_t* indices);

}  // namespace vxm
