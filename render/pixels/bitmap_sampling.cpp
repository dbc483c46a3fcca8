/*
 * Turns a 16.16 bitmap position into one lane colour, by a single pixel, a bilinear mix or an area
 * average. BitmapSurface clamps and reads its own pixels, and mixes them with shared table
 * weights. BitmapSampler works from pointers and sizes copied out of a surface, and its area
 * sampler chooses between mixing and averaging by the steps per device pixel. Both fetch through
 * the shared depth-code reader, which checks no bounds, so coordinates are brought inside the
 * bitmap first.
 */
#include "render/pixels/bitmap_sampling.h"

#include <algorithm>

#include "render/pixels/area_average.h"
#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

// The upper bound is applied first, so a size of 0 still ends at 0 rather than -1.
int32_t ClampInto(int32_t v, int32_t size) {
  if (v >= size) v = size - 1;
  return v < 0 ? 0 : v;
}

// Negating as unsigned avoids signed overflow for the lowest 32-bit value, which comes back
// unchanged.
int32_t Abs(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

}  // namespace

// The x eighth selects a group of 8 records and the y eighth one record in it. Position (1.5,
// 0.125) has fractions 0x8000 and 0x2000, giving 4 and 1, so record 4 * 8 + 1 = 33.
const uint32_t* BilinearWeights(const RasterTables& tables, int32_t x, int32_t y) {
  uint32_t xq = (static_cast<uint32_t>(x) & 0xFFFF) >> 13;
  uint32_t yq = (static_cast<uint32_t>(y) & 0xFFFF) >> 13;
  return tables.bilinear[xq * 8 + yq];
}

void BitmapSurface::ReadPixel(int32_t x, int32_t y, LaneColor* out) const {
  x = ClampInto(x, width);
  y = ClampInto(y, height);
  if (depthCode == kBitmapDepthSource) {
    // Stays transparent black when there is no source object.
    uint32_t word = 0;
    if (source != nullptr) source->GetPixel32(x, y, &word);
    *out = LaneFromArgb(word);
    return;
  }
  if (bits == nullptr || depthCode > kBitmapDepth32) {
    *out = LaneColor{0, 0};
    return;
  }
  *out = FetchLanes(depthCode, bits, rowBytes, palette != nullptr ? palette->entries : nullptr, x, y);
}

void BitmapSurface::SampleBilinear(int32_t x, int32_t y, LaneColor* out,
                                   const RasterTables& tables) const {
  const uint32_t* table = BilinearWeights(tables, x, y);
  // Copied because the edge cases below move weight between neighbours, and the table is shared.
  uint32_t w0 = table[0], w1 = table[1], w2 = table[2], w3 = table[3];
  int32_t ix = x >> 16, iy = y >> 16;
  // Both columns become column 0, so the right weights fold into the left ones and the total is
  // kept.
  if (ix < 0 || width == 1) {
    ix = 0;
    w0 += w1, w2 += w3, w1 = w3 = 0;
  } else if (ix >= width - 1) {
    // Stepping back keeps ix + 1 inside the bitmap. With width 10 and x = 9.5, ix becomes 8 and
    // all weight moves to the right pair, so only column 9 counts.
    ix = width - 2;
    w1 += w0, w3 += w2, w0 = w2 = 0;
  }
  if (iy < 0 || height == 1) {
    iy = 0;
    w0 += w2, w1 += w3, w2 = w3 = 0;
  } else if (iy >= height - 1) {
    iy = height - 2;
    w2 += w0, w3 += w1, w0 = w1 = 0;
  }
  LaneColor p;
  ReadPixel(ix, iy, &p);
  // Each word carries two channels. The weights total 8, so a channel sums to at most 255 * 8 =
  // 2040 before the shift by 3.
  uint32_t bg = w0 * p.bg, ra = w0 * p.ra;
  const uint32_t weights[3] = {w1, w2, w3};
  const int32_t dx[3] = {1, 0, 1}, dy[3] = {0, 1, 1};
  for (int k = 0; k < 3; ++k) {
    if (weights[k] == 0) continue;
    ReadPixel(ix + dx[k], iy + dy[k], &p);
    bg += weights[k] * p.bg;
    ra += weights[k] * p.ra;
  }
  *out = LaneColor{(bg >> 3) & kLaneMask, (ra >> 3) & kLaneMask};
}

// Copies pointers without taking ownership: call it while the bitmap is locked, and again after a
// new lock. The fill, the steps and the inverse colour lookup are left alone.
void BitmapSampler::SetBitmap(const BitmapSurface& bitmap) {
  bits = bitmap.bits;
  rowBytes = bitmap.rowBytes;
  paletteEntries = bitmap.palette != nullptr ? bitmap.palette->entries : nullptr;
  width = bitmap.width;
  height = bitmap.height;
  source = bitmap.source;
  depthCode = bitmap.depthCode;
}

uint8_t BitmapSampler::Transparency() const { return fill != nullptr ? fill->transparent : 0; }

void BitmapSampler::SampleArea(int32_t x, int32_t y, LaneColor* out, const BitmapSampler* s) {
  const uint32_t depth = s->depthCode;
  if (s->bits == nullptr || s->width <= 0 || s->height <= 0 || depth < kBitmapDepth8 ||
      depth > kBitmapDepth32) {
    *out = LaneColor{0, 0};
    return;
  }
  auto fetch = [&](int32_t px, int32_t py) {
    return FetchLanes(depth, s->bits, s->rowBytes, s->paletteEntries, px, py);
  };
  // The larger of the steps per device x and per device y, so a rotated bitmap is measured along
  // both device axes.
  const int32_t dx = std::max(Abs(s->a), Abs(s->c));
  const int32_t dy = std::max(Abs(s->b), Abs(s->d));

  // 0x10000 is one bitmap pixel per device pixel, so an exact 1:1 scale takes the bilinear path.
  if (dx <= 0x10000 && dy <= 0x10000) {
    // Magnification: bilinear over the pixel and its right and lower
    // neighbours, which collapse onto the pixel at the edges.
    int32_t ix = x >> 16, iy = y >> 16, stepX = 1, stepY = 1;
    // With a step of 0 both neighbours are the same pixel, which makes the fraction irrelevant at
    // that edge.
    if (ix < 0) ix = 0, stepX = 0;
    if (ix >= s->width - 1) ix = s->width - 1, stepX = 0;
    if (iy < 0) iy = 0, stepY = 0;
    if (iy >= s->height - 1) iy = s->height - 1, stepY = 0;
    const uint32_t fx = (static_cast<uint32_t>(x) >> 8) & 255;
    const uint32_t fy = (static_cast<uint32_t>(y) >> 8) & 255;
    const uint32_t wTl = ((256 - fx) * (256 - fy)) >> 8;
    const uint32_t wTr = ((256 - fy) * fx) >> 8;
    const uint32_t wBl = ((256 - fx) * fy) >> 8;
    // Taking the remainder keeps the total at exactly 256 despite the rounding above. For fx = fy
    // = 1 the others are 254, 0 and 0, leaving 2.
    const uint32_t wBr = 256 - wTl - wTr - wBl;
    LaneColor tl = fetch(ix, iy), tr = fetch(ix + stepX, iy);
    LaneColor bl = fetch(ix, iy + stepY), br = fetch(ix + stepX, iy + stepY);
    uint32_t bg = wTl * tl.bg + wTr * tr.bg + wBl * bl.bg + wBr * br.bg;
    uint32_t ra = wTl * tl.ra + wTr * tr.ra + wBl * bl.ra + wBr * br.ra;
    *out = LaneColor{(bg >> 8) & kLaneMask, (ra >> 8) & kLaneMask};
    return;
  }

  // Minification: average the covered area with fractional edge weights.
  const AreaWindow area = AreaWindow::Of(x, y, dx, dy);
  const bool transparentFill = s->Transparency() != 0;
  // When set, fully clear pixels add neither colour nor weight to the sum.
  const bool skipClear = !transparentFill && depth != kBitmapDepth555;
  AreaSum sum;
  // Pixels outside the bitmap are skipped: only the overlap is visited.
  const int64_t rowFrom = std::max<int64_t>(area.y0, 0), rowTo = std::min<int64_t>(area.y1, s->height - 1);
  const int64_t colFrom = std::max<int64_t>(area.x0, 0), colTo = std::min<int64_t>(area.x1, s->width - 1);
  for (int64_t py = rowFrom; py <= rowTo; ++py) {
    const uint32_t rw = area.RowWeight(py);
    for (int64_t px = colFrom; px <= colTo; ++px) {
      const uint32_t w = (area.ColumnWeight(px) * rw) >> 8;
      LaneColor p = fetch(static_cast<int32_t>(px), static_cast<int32_t>(py));
      if (skipClear && p.Alpha() == 0) continue;
      sum.Add(p, w);
    }
  }
  // Without an average, a transparent fill that gathered weight gives clear; otherwise the nearest
  // pixel inside the bitmap is used.
  if (sum.Average(out)) return;
  if (sum.total != 0 && transparentFill) {
    *out = LaneColor{0, 0};
  } else {
    *out = fetch(ClampInto(x >> 16, s->width), ClampInto(y >> 16, s->height));
  }
}

}  // namespace vxm
