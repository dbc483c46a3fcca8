// Smoothed row painters of the version-8 rules: 8-bit fractions with
// wrapping neighbours, and the area average used when minifying (a general
// form for every depth and a faster one for 32-bit bitmaps).
#include <algorithm>

#include "render/pixels/area_average.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

inline int32_t Step(int32_t v, int32_t by) { return int32_t(uint32_t(v) + uint32_t(by)); }
// Negated as unsigned to avoid signed overflow; the lowest int32 value comes back unchanged and
// still negative.
inline int32_t Abs(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

// Floored modulo into [0, size).
inline int64_t Wrap(int64_t v, int64_t size) {
  v %= size;
  return v < 0 ? v + size : v;
}
inline int64_t ClampTo(int64_t v, int64_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }

const BitmapFillRecord* RecordOf(const BitmapSampler* s) { return s->fill ? BitmapFillOf(s->fill) : nullptr; }

// True when area averaging is on and an axis steps more than one bitmap pixel per device pixel:
// 0x10000 exactly is not minifying, 0x10001 is. A true result also means that s->fill is set,
// which AreaRowFor32 depends on.
bool Minifying(const BitmapSampler* s) {
  const BitmapFillRecord* r = RecordOf(s);
  if (!r || !(r->samplingFlags & BitmapFillRecord::kSampleAreaAverage)) return false;
  return std::max(Abs(s->b), Abs(s->d)) > 0x10000 || std::max(Abs(s->a), Abs(s->c)) > 0x10000;
}

// The minifying painter the raster tables chose for a 32-bit bitmap.
BitmapRowPainter AreaRowFor32(const BitmapSampler* s) {
  const RasterTables* tables = s->fill->context ? s->fill->context->tables : SharedRasterTables();
  return tables->areaAverageRow32 ? tables->areaAverageRow32 : AverageAreaRow;
}

// The next row or column index after index (of position next - 1): clamped
// into the bitmap, or wrapping around it.
inline int64_t NextIndex(int64_t index, int64_t next, int64_t size, bool clamped) {
  // When clamping, the index has to come from the position, since it stands still outside the
  // bitmap: for width 4, positions -2, -1, 0, 1 give columns 0, 0, 0, 1. Wrapping, the same
  // positions give 2, 3, 0, 1.
  if (clamped) return next < 0 ? 0 : next >= size ? size - 1 : next;
  return index + 1 == size ? 0 : index + 1;
}

// The colour of a pixel once its covered pixels are summed: the average, a
// clear pixel when only clear pixels were covered under a transparent fill,
// else the single pixel at the position.
template <bool kByReciprocal>
LaneColor AreaResult(const BitmapSampler* s, const AreaSum& sum, int32_t x, int32_t y) {
  LaneColor out;
  if (kByReciprocal ? sum.AverageByReciprocal(&out) : sum.Average(&out)) return out;
  if (sum.total != 0 && s->Transparency() != 0) return LaneColor{0, 0};
  // The clamp keeps this read within the bitmap when the position itself lies past an edge.
  return FetchLanes(s->depthCode, s->bits, s->rowBytes, s->paletteEntries, int32_t(ClampTo(x >> 16, s->width)),
                    int32_t(ClampTo(y >> 16, s->height)));
}

template <uint32_t kDepth>
void FineRow(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  // The area painter takes over the whole row, including the advance of position, so nothing below
  // may run after it.
  if (Minifying(s)) return (kDepth == kBitmapDepth32 ? AreaRowFor32(s) : AverageAreaRow)(s, position, count, out);
  int32_t x = position->x, y = position->y;
  for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
    if (!s->bits || s->width <= 0 || s->height <= 0) {
      out[i] = LaneColor{0, 0};
      continue;
    }
    // Keeps the top eight bits of the fraction: 0x18000 gives 128, halfway to the next pixel.
    const uint32_t fx = (uint32_t(x) >> 8) & 255, fy = (uint32_t(y) >> 8) & 255;
    const int32_t ix = int32_t(ClampTo(x >> 16, s->width)), iy = int32_t(ClampTo(y >> 16, s->height));
    // Past the last column the neighbour is column 0, which suits a repeating fill. For clamped
    // version-8 fills, BitmapSpan keeps such positions away from here by sampling edge pixels one
    // at a time.
    const int32_t rx = ix + 1 >= s->width ? 0 : ix + 1;
    const int32_t by = iy + 1 >= s->height ? 0 : iy + 1;
    const LaneColor tl = FetchLanes(kDepth, s->bits, s->rowBytes, s->paletteEntries, ix, iy);
    const LaneColor tr = FetchLanes(kDepth, s->bits, s->rowBytes, s->paletteEntries, rx, iy);
    const LaneColor bl = FetchLanes(kDepth, s->bits, s->rowBytes, s->paletteEntries, ix, by);
    const LaneColor br = FetchLanes(kDepth, s->bits, s->rowBytes, s->paletteEntries, rx, by);
    const uint32_t wTl = ((256 - fx) * (256 - fy)) / 256, wTr = (fx * (256 - fy)) / 256;
    // The last weight is the remainder, so the four add up to 256 despite the rounding down, and
    // an even colour comes out unchanged. With fx = fy = 1 they are 254, 0, 0 and 2.
    const uint32_t wBl = ((256 - fx) * fy) / 256, wBr = 256 - wTl - wTr - wBl;
    const uint32_t bg = wTl * tl.bg + wTr * tr.bg + wBl * bl.bg + wBr * br.bg;
    const uint32_t ra = wTl * tl.ra + wTr * tr.ra + wBl * bl.ra + wBr * br.ra;
    // Each word holds two channels weighted together. Dividing by 256 moves low bits of the upper
    // one into the gap beneath it, and the mask clears them.
    out[i] = LaneColor{(bg / 256) & kLaneMask, (ra / 256) & kLaneMask};
  }
  // The caller's position is moved on by count pixels, also when the bitmap was empty and clear
  // pixels were written.
  position->x = x;
  position->y = y;
}

}  // namespace

void SmoothRow8Fine(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { FineRow<kBitmapDepth8>(s, p, n, out); }
void SmoothRow555Fine(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { FineRow<kBitmapDepth555>(s, p, n, out); }
void SmoothRow32Fine(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { FineRow<kBitmapDepth32>(s, p, n, out); }

void AverageAreaRow(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  const BitmapFillRecord* record = RecordOf(s);
  const bool clamped = record && (record->modeFlags & BitmapFillRecord::kClamped);
  const uint32_t depth = s->depthCode;
  // The footprint on each axis is the larger of the two steps that move along it, so a rotated
  // fill still averages an upright box.
  const int32_t dx = std::max(Abs(s->a), Abs(s->c));
  const int32_t dy = std::max(Abs(s->b), Abs(s->d));
  // Under an opaque fill, clear pixels are left out so that they do not dilute the average; 555
  // bitmaps are exempt.
  const bool skipClear = s->Transparency() == 0 && depth != kBitmapDepth555;
  int32_t x = position->x, y = position->y;
  for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
    if (!s->bits || s->width <= 0 || s->height <= 0 || depth < kBitmapDepth8 || depth > kBitmapDepth32) {
      out[i] = LaneColor{0, 0};
      continue;
    }
    // One pixel covering more than the whole bitmap averages one period, so
    // that a degenerate matrix cannot make the walk unbounded.
    AreaWindow area = AreaWindow::Of(x, y, dx, dy);
    // x1 is inclusive, so a capped window visits up to width + 1 columns; in a repeating fill the
    // first and last are then the same bitmap column.
    area.x1 = std::min<int64_t>(area.x1, area.x0 + s->width);
    area.y1 = std::min<int64_t>(area.y1, area.y0 + s->height);
    AreaSum sum;
    for (int64_t py = area.y0; py <= area.y1; ++py) {
      const uint32_t rw = area.RowWeight(py);
      const int32_t row = int32_t(clamped ? ClampTo(py, s->height) : Wrap(py, s->height));
      for (int64_t px = area.x0; px <= area.x1; ++px) {
        const uint32_t w = (area.ColumnWeight(px) * rw) >> 8;
        const int32_t column = int32_t(clamped ? ClampTo(px, s->width) : Wrap(px, s->width));
        const LaneColor p = FetchLanes(depth, s->bits, s->rowBytes, s->paletteEntries, column, row);
        if (skipClear && p.Alpha() == 0) continue;
        sum.Add(p, w);
      }
    }
    out[i] = AreaResult<false>(s, sum, x, y);
  }
  position->x = x;
  position->y = y;
}

void AverageAreaRow32(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  // Empty bitmaps and other depths go to the general form, which writes clear pixels or fetches by
  // depth code.
  if (!s->bits || s->width <= 0 || s->height <= 0 || s->depthCode != kBitmapDepth32)
    return AverageAreaRow(s, position, count, out);
  const BitmapFillRecord* record = RecordOf(s);
  const bool clamped = record && (record->modeFlags & BitmapFillRecord::kClamped);
  const int32_t dx = std::max(Abs(s->a), Abs(s->c));
  const int32_t dy = std::max(Abs(s->b), Abs(s->d));
  const bool skipClear = s->Transparency() == 0;
  const int64_t width = s->width, height = s->height;
  int32_t x = position->x, y = position->y;
  for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
    AreaWindow area = AreaWindow::Of(x, y, dx, dy);
    area.x1 = std::min<int64_t>(area.x1, area.x0 + width);
    area.y1 = std::min<int64_t>(area.y1, area.y0 + height);
    // Indices step along with the positions instead of being divided out.
    const int64_t firstColumn = clamped ? ClampTo(area.x0, width) : Wrap(area.x0, width);
    int64_t row = clamped ? ClampTo(area.y0, height) : Wrap(area.y0, height);
    AreaSum sum;
    for (int64_t py = area.y0; py <= area.y1; ++py) {
      const uint32_t rw = area.RowWeight(py);
      const uint8_t* line = BitmapRowAt(s->bits, s->rowBytes, int32_t(row));
      // Each row restarts from the same first column, so the division in Wrap is needed just once
      // per axis for an output pixel.
      int64_t column = firstColumn;
      for (int64_t px = area.x0; px <= area.x1; ++px) {
        const LaneColor p = LaneFromArgb(Pixel32At(line, int32_t(column)));
        if (!skipClear || p.Alpha() != 0) sum.Add(p, (area.ColumnWeight(px) * rw) >> 8);
        column = NextIndex(column, px + 1, width, clamped);
      }
      row = NextIndex(row, py + 1, height, clamped);
    }
    out[i] = AreaResult<true>(s, sum, x, y);
  }
  position->x = x;
  position->y = y;
}

}  // namespace vxm
