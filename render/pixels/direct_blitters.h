// Direct bitmap blitters: nearest-pixel samples of an opaque bitmap written
// straight into the target's pixel format, without lane colours.
#pragma once

#include <cstdint>

#include "render/pixels/bitmap_fill.h"

namespace vxm {

struct RasterTables;

// Group order of the raster tables: targets 3, 4, 5, 7 by depth code.
void BlitRow8To8(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow555To8(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow32To8(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRowSourceTo8(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow8To555(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow555To555(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow32To555(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRowSourceTo555(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow8To565(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow555To565(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow32To565(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRowSourceTo565(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow8To32(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow555To32(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRow32To32(BitmapSampler* s, SPoint* position, int count, uint8_t* out);
void BlitRowSourceTo32(BitmapSampler* s, SPoint* position, int count, uint8_t* out);

// Pixel conversions of the blitters.
uint16_t Pixel32To555(uint32_t word);
uint16_t Pixel32To565(uint32_t word);
uint16_t Pixel555To565(uint16_t word);

// The row cache of source-object rows, keyed by (x & 0xFFFF0000) |
// (row & 0xFFFF) and length; the video decoder invalidates it when its
// frame changes. Fetches counts rows fetched (for tests).
struct SourceRowCache {
  const BitmapPixelSource* source = nullptr;
  uint32_t key = 0;
  int32_t length = 0;
  bool wide = false;   // 32-bit words, else 16-bit
  bool rgb565 = false;
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;  // bytes
  uint32_t fetches = 0;
};
SourceRowCache& SharedSourceRowCache();
void InvalidateSourceRowCache(const BitmapPixelSource* source);

// Fills the blitter groups of the raster tables.
void InstallDirectBlitters(RasterTables* tables);

}  // namespace vxm
