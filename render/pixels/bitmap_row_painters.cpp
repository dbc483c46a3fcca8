// Row painters of bitmap fills: nearest-pixel and the smoothed forms used
// below version 8. The fill painter keeps their positions inside the
// bitmap; positions are still clamped here so that a stray one reads an
// edge pixel rather than memory outside the bitmap.
#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/pixels/bitmap_sampling.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

inline int32_t Clamp(int32_t v, int32_t size) {
  if (static_cast<uint32_t>(v) < static_cast<uint32_t>(size)) return v;
  return v < 0 ? 0 : size - 1;
}

inline int32_t Step(int32_t v, int32_t by) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(by));
}

// Pixel readers by depth code.
struct Read8 {
  static LaneColor Lanes(const BitmapSampler* s, const uint8_t* row, int32_t x) {
    return PaletteLanes(s->paletteEntries, row[x]);
  }
};
struct Read555 {
  static LaneColor Lanes(const BitmapSampler*, const uint8_t* row, int32_t x) {
    return LaneFrom555(Pixel555At(row, x));
  }
};
// 555 widened by shifting: (v << 3) | 7.
struct Read555Shifted {
  static LaneColor Lanes(const BitmapSampler*, const uint8_t* row, int32_t x) {
    uint32_t p = Pixel555At(row, x);
    auto widen = [](uint32_t v) { return (v << 3) | 7; };
    return LaneColor::Make(widen(p & 31), widen((p >> 5) & 31), widen((p >> 10) & 31), 255);
  }
};
struct Read32 {
  static LaneColor Lanes(const BitmapSampler*, const uint8_t* row, int32_t x) {
    return LaneFromArgb(Pixel32At(row, x));
  }
};

inline int32_t Advance(int32_t v, int32_t step, int count) {
  return Step(v, static_cast<int32_t>(static_cast<uint32_t>(step) * static_cast<uint32_t>(count)));
}

template <typename Reader>
void NearestRow(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  int32_t x = position->x, y = position->y;
  if (s->bits == nullptr || s->width <= 0 || s->height <= 0) {
    for (int i = 0; i < count; ++i) out[i] = LaneColor{0, 0};
  } else if (s->b == 0) {
    // A fixed row (its number taken as a signed 16-bit value).
    const int32_t iy = Clamp(static_cast<int16_t>(y >> 16), s->height);
    const uint8_t* row = BitmapRowAt(s->bits, s->rowBytes, iy);
    const int32_t ix = x >> 16;
    const int64_t end = (int64_t{x} + int64_t{s->a} * count) >> 16;
    if (end == int64_t{ix} + count && ix >= 0 && int64_t{ix} + count <= s->width) {
      for (int i = 0; i < count; ++i) out[i] = Reader::Lanes(s, row, ix + i);  // one to one
    } else {
      for (int i = 0; i < count; ++i, x = Step(x, s->a)) {
        out[i] = Reader::Lanes(s, row, Clamp(x >> 16, s->width));
      }
    }
  } else {
    for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
      const uint8_t* row = BitmapRowAt(s->bits, s->rowBytes, Clamp(y >> 16, s->height));
      out[i] = Reader::Lanes(s, row, Clamp(x >> 16, s->width));
    }
  }
  position->x = Advance(position->x, s->a, count);
  position->y = Advance(position->y, s->b, count);
}

// The four pixels of a smoothed sample: the pixel, its right neighbour
// (column 0 after the last column), the one below (row 0 after the last
// row) and the one below right, with their weights from the table.
template <typename Reader, typename Combine>
void SmoothRow(BitmapSampler* s, SPoint* position, int count, LaneColor* out, Combine combine) {
  int32_t x = position->x, y = position->y;
  if (s->bits == nullptr || s->width <= 0 || s->height <= 0) {
    for (int i = 0; i < count; ++i) out[i] = LaneColor{0, 0};
  } else {
    const RasterTables& tables = *SharedRasterTables();
    for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
      const uint32_t* w = BilinearWeights(tables, x, y);
      const int32_t ix = Clamp(x >> 16, s->width), iy = Clamp(y >> 16, s->height);
      const int32_t right = ix + 1 < s->width ? ix + 1 : 0;
      const int32_t below = iy + 1 < s->height ? iy + 1 : 0;
      const uint8_t* row = BitmapRowAt(s->bits, s->rowBytes, iy);
      const uint8_t* next = BitmapRowAt(s->bits, s->rowBytes, below);
      const LaneColor p[4] = {Reader::Lanes(s, row, ix), Reader::Lanes(s, row, right),
                              Reader::Lanes(s, next, ix), Reader::Lanes(s, next, right)};
      out[i] = combine(w, p);
    }
  }
  position->x = x;
  position->y = y;
}

// Each lane (sum of weight x lane) >> 3.
inline LaneColor WeightLanes(const uint32_t* w, const LaneColor* p) {
  uint32_t bg = 0, ra = 0;
  for (int k = 0; k < 4; ++k) {
    bg += w[k] * p[k].bg;
    ra += w[k] * p[k].ra;
  }
  return LaneColor{(bg >> 3) & kLaneMask, (ra >> 3) & kLaneMask};
}

// Opaque fills: red << 21 | green << 10 | blue >> 1 in one word, one
// multiply per pixel; alpha is ignored and the result opaque.
inline LaneColor WeightPackedOpaque(const uint32_t* w, const LaneColor* p) {
  uint32_t sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += w[k] * ((p[k].Red() << 21) | (p[k].Green() << 10) | (p[k].Blue() >> 1));
  }
  return LaneColor::Make((sum >> 2) & 255, (sum >> 13) & 255, sum >> 24, 255);
}

// The packed form of the SSE processors: four 0xAARRGGBB words in 16-bit
// lanes with saturating sums, shifted by 3, low 8 bits kept. The weights add
// up to 8, so no lane saturates.
inline LaneColor WeightFourPixels(const uint32_t* w, const LaneColor* p) {
  uint32_t lanes[4];
  for (int k = 0; k < 4; ++k) {
    uint32_t sum = 0;
    for (int n = 0; n < 4; ++n) {
      uint32_t word = PackArgb(p[n]);
      sum = std::min<uint32_t>(sum + w[n] * ((word >> (8 * k)) & 255), 0xFFFF);
    }
    lanes[k] = (sum >> 3) & 255;
  }
  return LaneColor::Make(lanes[0], lanes[1], lanes[2], lanes[3]);
}

}  // namespace

void NearestRow8(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { NearestRow<Read8>(s, p, n, out); }
void NearestRow555(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { NearestRow<Read555>(s, p, n, out); }
void NearestRow32(BitmapSampler* s, SPoint* p, int n, LaneColor* out) { NearestRow<Read32>(s, p, n, out); }

void NearestRowSource(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  int32_t x = position->x, y = position->y;
  position->x = Advance(x, s->a, count);
  position->y = Advance(y, s->b, count);
  if (s->source == nullptr) return;
  if (s->b == 0 && s->a >= 0) {
    // One run of the source's row, picked from per output pixel.
    const int64_t first = x >> 16;
    const int64_t n = ((int64_t{x} + int64_t{s->a} * count + 0xFFFF) >> 16) - first;
    uint32_t* run = n > 0 ? static_cast<uint32_t*>(MemAlloc(static_cast<size_t>(n) * 4)) : nullptr;
    if (run == nullptr) return;  // the span stays unpainted
    s->source->GetRow32(x, y, static_cast<int32_t>(n), run);
    for (int i = 0; i < count; ++i, x = Step(x, s->a)) {
      int64_t k = (x >> 16) - first;
      out[i] = LaneFromArgb(run[k < 0 ? 0 : k >= n ? n - 1 : k]);
    }
    MemFree(run);
  } else {
    for (int i = 0; i < count; ++i, x = Step(x, s->a), y = Step(y, s->b)) {
      uint32_t word = 0;
      s->source->GetPixel32(x >> 16, y >> 16, &word);
      out[i] = LaneFromArgb(word);
    }
  }
}

void SmoothRow8(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read8>(s, p, n, out, WeightLanes);
}
void SmoothRow555(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read555>(s, p, n, out, WeightLanes);
}
void SmoothRow32(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read32>(s, p, n, out, WeightLanes);
}
void SmoothRow8Opaque(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read8>(s, p, n, out, WeightPackedOpaque);
}
void SmoothRow555Opaque(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read555>(s, p, n, out, WeightPackedOpaque);
}
void SmoothRow32Opaque(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read32>(s, p, n, out, WeightPackedOpaque);
}
void SmoothRow8Mmx(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read8>(s, p, n, out, WeightFourPixels);
}
void SmoothRow555Mmx(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read555Shifted>(s, p, n, out, WeightFourPixels);
}
void SmoothRow32Mmx(BitmapSampler* s, SPoint* p, int n, LaneColor* out) {
  SmoothRow<Read32>(s, p, n, out, WeightFourPixels);
}

const BitmapRowPainter kBitmapRowPainters[4][7] = {
    {nullptr, nullptr, nullptr, NearestRow8, NearestRow555, NearestRow32, NearestRowSource},
    {nullptr, nullptr, nullptr, SmoothRow8Mmx, SmoothRow555Mmx, SmoothRow32Mmx, nullptr},
    {nullptr, nullptr, nullptr, SmoothRow8Opaque, SmoothRow555Opaque, SmoothRow32Opaque, nullptr},
    {nullptr, nullptr, nullptr, SmoothRow8, SmoothRow555, SmoothRow32, nullptr},
};

}  // namespace vxm
