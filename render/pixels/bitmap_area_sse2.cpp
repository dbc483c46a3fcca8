// SSE2 form of the area average of 32-bit bitmaps. A window of at most four
// consecutive columns (the usual minification) takes each covered row in
// one vector: the four pixels times their weights, one 16-bit lane per
// channel. Wider windows sum each row as its first column, its whole inner
// columns and its last column: the inner columns all weigh the row's
// weight, so they are added unweighted (four pixels at a time) and
// multiplied once. Windows of at most four columns and 32 rows take a
// shorter road: 16-bit weights, each row's pixel pairs multiplied and added
// in one step, and the average worked out in the vector; four pixels are
// read at once from rows the window lies inside, gathered one by one where
// it wraps or is clamped at the bitmap's edges. The sums, and so the
// pixels, equal the plain form's exactly.
#include "render/pixels/bitmap_fill.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "render/pixels/area_average.h"
#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/raster/fill_record.h"

namespace vxm {

namespace {

inline int32_t Step(int32_t v, int32_t by) { return int32_t(uint32_t(v) + uint32_t(by)); }
inline int32_t Abs(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }
inline int64_t Wrap(int64_t v, int64_t size) {
  if (static_cast<uint64_t>(v) < static_cast<uint64_t>(size)) return v;  // inside: no division
  v %= size;
  return v < 0 ? v + size : v;
}
inline int64_t ClampTo(int64_t v, int64_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }
// The row or column after index (that of position next - 1) in a bitmap
// of size rows or columns: clamped, or wrapping.
inline int64_t NextIndex(int64_t index, int64_t next, int64_t size, bool clamped) {
  if (clamped) return next < 0 ? 0 : next >= size ? size - 1 : next;
  return index + 1 == size ? 0 : index + 1;
}

// Channel sums (blue, green, red, alpha) of some pixels and how many there were.
struct PlainSum {
  uint64_t lane[4] = {0, 0, 0, 0};
  uint64_t pixels = 0;
};

inline bool Counted(uint32_t pixel, bool skipClear) { return !skipClear || (pixel >> 24) != 0; }

// Adds pixels [from, to) of a row; clear pixels are left out when skipClear.
void SumRun(const uint8_t* line, int64_t from, int64_t to, bool skipClear, PlainSum* sum) {
  const __m128i zero = _mm_setzero_si128();
  __m128i wide = zero;  // four 32-bit lane sums
  int64_t x = from;
  while (to - x >= 4) {
    // At most 128 groups of four pixels per pass: two pixels' lanes of at
    // most 255 added 128 times stay within 16 bits.
    const int64_t groups = std::min<int64_t>((to - x) / 4, 128);
    __m128i narrow = zero;
    for (int64_t g = 0; g < groups; ++g, x += 4) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * x));
      if (skipClear) {
        const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero);
        p = _mm_andnot_si128(clear, p);
        sum->pixels += 4 - unsigned(__builtin_popcount(unsigned(_mm_movemask_ps(_mm_castsi128_ps(clear)))));
      } else {
        sum->pixels += 4;
      }
      narrow = _mm_add_epi16(narrow, _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero)));
    }
    wide = _mm_add_epi32(wide, _mm_add_epi32(_mm_unpacklo_epi16(narrow, zero), _mm_unpackhi_epi16(narrow, zero)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
  for (int k = 0; k < 4; ++k) sum->lane[k] += lanes[k];
  for (; x < to; ++x) {
    const uint32_t p = Pixel32At(line, int32_t(x));
    if (!Counted(p, skipClear)) continue;
    for (int k = 0; k < 4; ++k) sum->lane[k] += (p >> (8 * k)) & 255;
    ++sum->pixels;
  }
}

// Adds the same pixel n times.
inline void SumRepeated(uint32_t pixel, int64_t n, bool skipClear, PlainSum* sum) {
  if (n <= 0 || !Counted(pixel, skipClear)) return;
  for (int k = 0; k < 4; ++k) sum->lane[k] += uint64_t((pixel >> (8 * k)) & 255) * uint64_t(n);
  sum->pixels += uint64_t(n);
}

// Adds the pixels of columns px in [from, to] (positions, wrapped or
// clamped into the row) unweighted.
void SumColumns(const uint8_t* line, int64_t from, int64_t to, int64_t width, bool clamped, bool skipClear,
                PlainSum* sum) {
  if (from > to) return;
  if (clamped) {
    // Positions left of the bitmap repeat column 0, those right of it the last.
    const int64_t left = std::min(to, int64_t{-1}) - from + 1;
    SumRepeated(Pixel32At(line, 0), left, skipClear, sum);
    const int64_t a = std::max<int64_t>(from, 0), b = std::min<int64_t>(to, width - 1);
    if (a <= b) SumRun(line, a, b + 1, skipClear, sum);
    const int64_t right = to - std::max(from, width) + 1;
    SumRepeated(Pixel32At(line, int32_t(width - 1)), right, skipClear, sum);
    return;
  }
  // The window holds at most width + 1 columns: at most two wraps.
  int64_t column = Wrap(from, width);
  int64_t left = to - from + 1;
  while (left > 0) {
    const int64_t n = std::min(left, width - column);
    SumRun(line, column, column + n, skipClear, sum);
    left -= n;
    column = 0;
  }
}

// Adds one pixel with a weight, as the plain form does.
inline void AddWeighted(uint32_t pixel, uint32_t weight, bool skipClear, AreaSum* sum) {
  if (Counted(pixel, skipClear)) sum->Add(LaneFromArgb(pixel), weight);
}

// Weighted sums of a window of one to four consecutive columns, row by row:
// blue and green, red and alpha as 64-bit lanes, and the counted weights.
class NarrowWindowSum {
 public:
  NarrowWindowSum(int64_t columns, bool skipClear) : columns_(int(columns)), skipClear_(skipClear) {
    // Which lanes take the first, inner and last weights (the first wins
    // in a window of one column); built in registers, as a vector loaded
    // from lanes just stored would wait for the stores.
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i first = _mm_setr_epi32(-1, 0, 0, 0);
    const __m128i last = _mm_andnot_si128(first, _mm_cmpeq_epi32(lane, _mm_set1_epi32(columns_ - 1)));
    const __m128i inside = _mm_cmplt_epi32(lane, _mm_set1_epi32(columns_));
    firstLanes_ = first;
    lastLanes_ = last;
    innerLanes_ = _mm_andnot_si128(_mm_or_si128(first, last), inside);
  }

  // Adds the row's pixels from column first on (first + columns inside the row).
  void AddRow(const uint8_t* line, int64_t first, int64_t width, uint32_t firstWeight, uint32_t innerWeight,
              uint32_t lastWeight) {
    const __m128i zero = _mm_setzero_si128();
    __m128i p;
    if (first + 4 <= width) {
      p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * first));
    } else {
      alignas(16) uint32_t pixels[4] = {0, 0, 0, 0};
      for (int k = 0; k < columns_; ++k) pixels[k] = Pixel32At(line, int32_t(first + k));
      p = _mm_load_si128(reinterpret_cast<const __m128i*>(pixels));
    }
    // Lane k: the weight of column k, 0 past the window.
    __m128i w = _mm_or_si128(_mm_and_si128(firstLanes_, _mm_set1_epi32(int(firstWeight))),
                             _mm_or_si128(_mm_and_si128(innerLanes_, _mm_set1_epi32(int(innerWeight))),
                                          _mm_and_si128(lastLanes_, _mm_set1_epi32(int(lastWeight)))));
    if (skipClear_) w = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero), w);
    weightSum_ = _mm_add_epi32(weightSum_, w);
    // Weights of at most 256 times channels of at most 255 fit 16 bits.
    const __m128i w16 = _mm_unpacklo_epi16(_mm_packs_epi32(w, w), _mm_packs_epi32(w, w));
    const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi32(w16, w16));
    const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi32(w16, w16));
    const __m128i row = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero)),
                                      _mm_add_epi32(_mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)));
    blueGreen_ = _mm_add_epi64(blueGreen_, _mm_unpacklo_epi32(row, zero));
    redAlpha_ = _mm_add_epi64(redAlpha_, _mm_unpackhi_epi32(row, zero));
  }

  void Into(AreaSum* sum) const {
    alignas(16) uint64_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), blueGreen_);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2), redAlpha_);
    alignas(16) uint32_t weights[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(weights), weightSum_);
    for (int k = 0; k < 4; ++k) sum->sum[k] = lanes[k];
    sum->total = uint64_t(weights[0]) + weights[1] + weights[2] + weights[3];
  }

 private:
  int columns_;
  bool skipClear_;
  __m128i firstLanes_, innerLanes_, lastLanes_;
  __m128i blueGreen_ = _mm_setzero_si128();
  __m128i redAlpha_ = _mm_setzero_si128();
  // Per column at most 256 a row: a window of fewer than 2^24 rows fits.
  __m128i weightSum_ = _mm_setzero_si128();
};

// The short road's windows: at most four columns and kSmallRows rows, so
// that a column's weights add up to at most 256 * 32 (16 bits) and the
// total stays below 0x10000.
constexpr int64_t kSmallRows = 32;

// 16-bit lanes by window width (index 1 to 4), columns 0 to 3 repeated in
// the upper half: the inner columns and the last one (none in a window of
// one column, where the first weight wins).
alignas(16) constexpr uint16_t kInnerColumns[5][8] = {{0},
                                                      {0, 0, 0, 0, 0, 0, 0, 0},
                                                      {0, 0, 0, 0, 0, 0, 0, 0},
                                                      {0, 0xFFFF, 0, 0, 0, 0xFFFF, 0, 0},
                                                      {0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0}};
alignas(16) constexpr uint16_t kLastColumn[5][8] = {{0},
                                                    {0, 0, 0, 0, 0, 0, 0, 0},
                                                    {0, 0xFFFF, 0, 0, 0, 0xFFFF, 0, 0},
                                                    {0, 0, 0xFFFF, 0, 0, 0, 0xFFFF, 0},
                                                    {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF}};

inline __m128i Load16(const uint16_t* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }

// The weights of a window's columns on a whole row: first, 256 inside,
// last; 0 past the window.
inline __m128i ColumnWeights(int64_t columns, uint32_t firstWeight, uint32_t lastWeight) {
  const __m128i first = _mm_setr_epi16(short(firstWeight), 0, 0, 0, short(firstWeight), 0, 0, 0);
  return _mm_or_si128(first, _mm_or_si128(_mm_and_si128(Load16(kInnerColumns[columns]), _mm_set1_epi16(256)),
                                          _mm_and_si128(Load16(kLastColumn[columns]),
                                                        _mm_set1_epi16(short(lastWeight)))));
}

// (weight * rowWeight) >> 8 lane by lane for the first or last row, whose
// weight is at most 255: the products of weights of at most 256 fit 16 bits.
inline __m128i ScaleWeights(__m128i weights, uint32_t rowWeight) {
  return _mm_srli_epi16(_mm_mullo_epi16(weights, _mm_set1_epi16(short(rowWeight))), 8);
}

// Weighted sums of a short road's window: blue, green, red and alpha in
// 32-bit lanes, and each column's counted weights in 16-bit lanes.
class SmallWindowSum {
 public:
  explicit SmallWindowSum(bool skipClear) : skipClear_(skipClear) {}

  // Adds four pixels of a row with their weights (16-bit lanes 0 to 3).
  void AddRow(const uint8_t* pixels, __m128i weights) {
    AddRow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), weights);
  }
  void AddRow(__m128i p, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    if (skipClear_) {
      const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero);
      weights = _mm_andnot_si128(_mm_packs_epi32(clear, clear), weights);
    }
    weights_ = _mm_add_epi16(weights_, weights);
    // Each channel of two neighbouring pixels side by side, so that one
    // multiply-add weighs and adds the pair.
    const __m128i next = _mm_srli_si128(p, 4);
    const __m128i pair01 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, next), zero);
    const __m128i pair23 = _mm_unpacklo_epi8(_mm_unpackhi_epi8(p, next), zero);
    sum_ = _mm_add_epi32(sum_, _mm_add_epi32(_mm_madd_epi16(pair01, _mm_shuffle_epi32(weights, 0x00)),
                                             _mm_madd_epi16(pair23, _mm_shuffle_epi32(weights, 0x55))));
  }

  // The average as AreaSum::AverageByReciprocal gives it for a total below
  // 0x10000; false when no covered pixel had alpha.
  bool Average(LaneColor* out) const {
    if (_mm_cvtsi128_si32(_mm_srli_si128(sum_, 12)) == 0) return false;
    const __m128i pairs = _mm_madd_epi16(weights_, _mm_setr_epi16(1, 1, 1, 1, 0, 0, 0, 0));
    const uint32_t total = uint32_t(_mm_cvtsi128_si32(pairs)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(pairs, 4)));
    const __m128i r = _mm_set1_epi32(int(0x1000000u / total));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sum_, r), 24);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum_, 32), r), 24);
    const __m128i lanes = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(lanes, lanes));
    return true;
  }

 private:
  bool skipClear_;
  __m128i sum_ = _mm_setzero_si128();
  __m128i weights_ = _mm_setzero_si128();
};

// What the short road needs of a sampler.
struct SmallWindowRoad {
  const uint8_t* bits;
  intptr_t rowBytes;
  int64_t width, height;
  int32_t a, b, dx, dy;
  bool clamped;
};

// A small window that wraps around the bitmap's edges or is clamped at
// them: each row's four pixels are gathered from their wrapped or clamped
// columns, and the rows step as the general form's do. False when the
// window does not fit the short road or holds no pixel with alpha.
template <bool kSkipClear>
[[gnu::noinline]] bool CrossingWindow(const SmallWindowRoad& r, int32_t x, int32_t y, LaneColor* out) {
  AreaWindow area = AreaWindow::Of(x, y, r.dx, r.dy);
  area.x1 = std::min<int64_t>(area.x1, area.x0 + r.width);
  area.y1 = std::min<int64_t>(area.y1, area.y0 + r.height);
  const int64_t columns = area.x1 - area.x0 + 1;
  if (columns > 4) return false;
  // Byte offsets of the window's columns; lanes past it repeat its last
  // column under a weight of 0.
  int64_t offset[4];
  int64_t column = r.clamped ? ClampTo(area.x0, r.width) : Wrap(area.x0, r.width);
  for (int k = 0; k < 4; ++k) {
    offset[k] = 4 * column;
    if (k + 1 < columns) column = NextIndex(column, area.x0 + k + 1, r.width, r.clamped);
  }
  const __m128i weights = ColumnWeights(columns, area.firstColumn, area.lastColumn);
  auto gather = [&](const uint8_t* line) {
    auto at = [&](int k) {
      uint32_t v;
      std::memcpy(&v, line + offset[k], 4);
      return int(v);
    };
    return _mm_setr_epi32(at(0), at(1), at(2), at(3));
  };
  int64_t row = r.clamped ? ClampTo(area.y0, r.height) : Wrap(area.y0, r.height);
  SmallWindowSum window(kSkipClear);
  window.AddRow(gather(r.bits + row * r.rowBytes), ScaleWeights(weights, area.firstRow));
  for (int64_t py = area.y0 + 1; py <= area.y1; ++py) {
    row = NextIndex(row, py, r.height, r.clamped);
    window.AddRow(gather(r.bits + row * r.rowBytes), py < area.y1 ? weights : ScaleWeights(weights, area.lastRow));
  }
  return window.Average(out);
}

// The short road from *at over at most count pixels, as long as their
// windows fit it and hold a pixel with alpha: returns how many it painted
// and leaves *at at the first position it did not take. A window of at
// most four columns whose first column has four inside the row is never
// shortened to the bitmap's width, nor one of rows that fit the bitmap's
// height; other windows are gathered.
template <bool kSkipClear>
[[gnu::noinline]] int SmallWindowRun(const SmallWindowRoad& r, SPoint* at, int count, LaneColor* out) {
  int32_t x = at->x, y = at->y;
  int i = 0;
  for (; i < count; ++i, x = Step(x, r.a), y = Step(y, r.b)) {
    const AreaWindow area = AreaWindow::Of(x, y, r.dx, r.dy);
    const int64_t columns = area.x1 - area.x0 + 1, rows = area.y1 - area.y0 + 1;
    if (columns > 4 || rows > kSmallRows) break;
    // Four pixels are read from each row where the window lies inside the
    // bitmap: as it stands (clamped) or once wrapped. Others gather theirs.
    const int64_t column = r.clamped ? area.x0 : Wrap(area.x0, r.width);
    const int64_t row = r.clamped ? area.y0 : Wrap(area.y0, r.height);
    if (column < 0 || row < 0 || column + 4 > r.width || row + rows > r.height) {
      if (!CrossingWindow<kSkipClear>(r, x, y, &out[i])) break;
      continue;
    }
    const __m128i weights = ColumnWeights(columns, area.firstColumn, area.lastColumn);
    const uint8_t* line = r.bits + row * r.rowBytes + 4 * column;
    SmallWindowSum window(kSkipClear);
    window.AddRow(line, ScaleWeights(weights, area.firstRow));
    for (int64_t k = 2; k < rows; ++k) window.AddRow(line += r.rowBytes, weights);
    if (rows > 1) window.AddRow(line += r.rowBytes, ScaleWeights(weights, area.lastRow));
    if (!window.Average(&out[i])) break;
  }
  at->x = x;
  at->y = y;
  return i;
}

// The general road for the pixel at (x, y): windows of any size, wrapping
// or clamped.
[[gnu::noinline]] void GeneralAreaPixel(const BitmapSampler* s, int32_t x, int32_t y, LaneColor* out) {
  const BitmapFillRecord* record = s->fill ? BitmapFillOf(s->fill) : nullptr;
  const bool clamped = record && (record->modeFlags & BitmapFillRecord::kClamped);
  const int32_t dx = std::max(Abs(s->a), Abs(s->c));
  const int32_t dy = std::max(Abs(s->b), Abs(s->d));
  const bool skipClear = s->Transparency() == 0;
  const int64_t width = s->width, height = s->height;
  auto columnOf = [&](int64_t px) { return int32_t(clamped ? ClampTo(px, width) : Wrap(px, width)); };
  AreaWindow area = AreaWindow::Of(x, y, dx, dy);
  area.x1 = std::min<int64_t>(area.x1, area.x0 + width);
  area.y1 = std::min<int64_t>(area.y1, area.y0 + height);
  const int64_t columns = area.x1 - area.x0 + 1;
  const int32_t firstColumn = columnOf(area.x0);
  // Rows step along with the positions instead of being divided out.
  int64_t row = clamped ? ClampTo(area.y0, height) : Wrap(area.y0, height);
  AreaSum sum;
  if (columns == 1 || (columns <= 4 && firstColumn + columns <= width && (!clamped || area.x0 >= 0))) {
    NarrowWindowSum window(columns, skipClear);
    for (int64_t py = area.y0; py <= area.y1; ++py) {
      const uint32_t rw = area.RowWeight(py);
      window.AddRow(BitmapRowAt(s->bits, s->rowBytes, int32_t(row)), firstColumn, width,
                    (area.firstColumn * rw) >> 8, rw, (area.lastColumn * rw) >> 8);
      row = NextIndex(row, py + 1, height, clamped);
    }
    window.Into(&sum);
  } else {
    const int32_t lastColumn = columnOf(area.x1);
    for (int64_t py = area.y0; py <= area.y1; ++py) {
      const uint32_t rw = area.RowWeight(py);
      const uint8_t* line = BitmapRowAt(s->bits, s->rowBytes, int32_t(row));
      row = NextIndex(row, py + 1, height, clamped);
      AddWeighted(Pixel32At(line, firstColumn), (area.firstColumn * rw) >> 8, skipClear, &sum);
      // Inner columns weigh (256 * rw) >> 8 = rw each.
      PlainSum inner;
      SumColumns(line, area.x0 + 1, area.x1 - 1, width, clamped, skipClear, &inner);
      for (int k = 0; k < 4; ++k) sum.sum[k] += inner.lane[k] * rw;
      sum.total += inner.pixels * rw;
      AddWeighted(Pixel32At(line, lastColumn), (area.lastColumn * rw) >> 8, skipClear, &sum);
    }
  }
  LaneColor average;
  if (sum.AverageByReciprocal(&average)) {
    *out = average;
  } else if (sum.total != 0 && s->Transparency() != 0) {
    *out = LaneColor{0, 0};
  } else {
    *out = LaneFromArgb(Pixel32At(BitmapRowAt(s->bits, s->rowBytes, int32_t(ClampTo(y >> 16, height))),
                                  int32_t(ClampTo(x >> 16, width))));
  }
}

}  // namespace

void AverageAreaRow32Sse2(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  if (!s->bits || s->width <= 0 || s->height <= 0 || s->depthCode != kBitmapDepth32)
    return AverageAreaRow(s, position, count, out);
  const BitmapFillRecord* record = s->fill ? BitmapFillOf(s->fill) : nullptr;
  const bool clamped = record && (record->modeFlags & BitmapFillRecord::kClamped);
  const int32_t dx = std::max(Abs(s->a), Abs(s->c));
  const int32_t dy = std::max(Abs(s->b), Abs(s->d));
  const bool skipClear = s->Transparency() == 0;
  const SmallWindowRoad road{s->bits, s->rowBytes, s->width, s->height, s->a, s->b, dx, dy, clamped};
  const auto run = skipClear ? SmallWindowRun<true> : SmallWindowRun<false>;
  SPoint at = *position;
  // The short road takes what it can, the general one the next pixel.
  for (int i = 0; i < count; ++i) {
    i += run(road, &at, count - i, out + i);
    if (i == count) break;
    GeneralAreaPixel(s, at.x, at.y, &out[i]);
    at.x = Step(at.x, s->a), at.y = Step(at.y, s->b);
  }
  *position = at;
}

}  // namespace vxm

#endif  // __SSE2__
