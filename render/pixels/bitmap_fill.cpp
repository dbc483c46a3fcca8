// Bitmap fill preparation, span painting and compositing.
#include "render/pixels/bitmap_fill.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/base/float_to_int.h"
#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {

using Record = BitmapFillRecord;

// The sum is taken unsigned so that a position running past 32 bits wraps around; the same signed
// addition would be undefined.
inline int32_t Step(int32_t v, int32_t by) { return int32_t(uint32_t(v) + uint32_t(by)); }

// Nearest and bilinear samples of bitmaps that have no row painter of
// their own (depth codes 0 to 2), through the bitmap's single-pixel reads.
void NearestRowAny(BitmapSampler* s, SPoint* p, int count, LaneColor* out) {
  const BitmapSurface* bitmap = BitmapFillOf(s->fill)->bitmap;
  // The position advances through the pointer, so on return p stands at the pixel after the last
  // one written, where BitmapSpan starts its next chunk.
  for (int i = 0; i < count; ++i, p->x = Step(p->x, s->a), p->y = Step(p->y, s->b))
    bitmap->ReadPixel(p->x >> 16, p->y >> 16, &out[i]);
}
void SmoothRowAny(BitmapSampler* s, SPoint* p, int count, LaneColor* out) {
  const BitmapSurface* bitmap = BitmapFillOf(s->fill)->bitmap;
  const RasterTables& tables = *s->fill->context->tables;
  for (int i = 0; i < count; ++i, p->x = Step(p->x, s->a), p->y = Step(p->y, s->b))
    bitmap->SampleBilinear(p->x, p->y, &out[i], tables);
}

BitmapRowPainter FineRowPainter(uint32_t depth) {
  switch (depth) {
    case kBitmapDepth8: return SmoothRow8Fine;
    case kBitmapDepth555: return SmoothRow555Fine;
    case kBitmapDepth32: return SmoothRow32Fine;
    default: return SmoothRowAny;
  }
}

// One-to-one: |a| within 0x10000 - 15 .. 0x10000 + 16, b and c zero.
bool IsOneToOne(const SMatrix& m) {
  const int64_t a = m.a < 0 ? -int64_t(m.a) : int64_t(m.a);
  return a >= 0x10000 - 15 && a <= 0x10000 + 16 && m.b == 0 && m.c == 0;
}

// Half the length of the step (p, q), worked in doubles because products of 16.16 values overflow
// 32 bits: (0x10000, 0) gives 0x8000, half a bitmap pixel.
int32_t HalfLength(int32_t p, int32_t q) {
  return NearestInt32(std::sqrt(double(p) * double(p) + double(q) * double(q)) / 2.0);
}

// Leaves colorTable unset and still returns true when the transform changes nothing, so the
// painting code tests the pointer before mapping colours. False means that memory ran out.
bool BuildColorTable(FillRecord* fill, Record* r, int version) {
  const SColorTransform& t = r->transform;
  if (t.flags == 0 || (version >= 7 && t.IsAlphaScaleOnly() && t.alphaMul == 256)) return true;
  auto* table = static_cast<ChannelTable*>(RasterAlloc(sizeof(ChannelTable)));
  if (!table) return false;
  new (table) ChannelTable();
  if (version >= 7 || !t.IsAlphaScaleOnly()) {
    BuildTransformTable(t, table, false, fill->transparent != 0);
  } else {
    // Older movies scale alpha through full channel tables.
    BuildChannelTable(t.redMul, t.redAdd, table->red);
    BuildChannelTable(t.greenMul, t.greenAdd, table->green);
    BuildChannelTable(t.blueMul, t.blueAdd, table->blue);
    BuildChannelTable(t.alphaMul, t.alphaAdd, table->alpha);
    // Entry 0 is forced so that a pixel with alpha 0 keeps it, whatever the channel table put
    // there.
    table->alpha[0] = 0;
    table->mode = ChannelTable::kModePremultiplied;
  }
  r->colorTable = table;
  return true;
}

// The position of pixel x of the current row, with the sample offsets.
SPoint PositionOf(const FillRecord* fill, const Record& r, int x) {
  const SPoint device{int32_t(uint32_t(x) << 16), int32_t(uint32_t(fill->context->rowY) << 16)};
  SPoint p;
  SMatrix::TransformPointInline(r.matrix, device, &p);
  if (r.samplingFlags & Record::kSampleOffsets) {
    p.x = Step(p.x, r.sampleOffsetX);
    p.y = Step(p.y, r.sampleOffsetY);
  }
  return p;
}

inline int64_t FloorMod(int64_t v, int64_t size) {
  // As unsigned, a negative v exceeds the size, so one comparison tests both ends. With a size of
  // 0x30000, v = -1 passes on to the division, leaves remainder -1 and ends as 0x2FFFF.
  if (static_cast<uint64_t>(v) < static_cast<uint64_t>(size)) return v;  // inside: no division
  v %= size;
  return v < 0 ? v + size : v;
}

// Tells whether a clamped fill may hand the position to the row painter. For a width of 4 the
// accepted columns are 1 to 2 with sample offsets, 0 to 2 when smoothed without them, and 0 to 3
// otherwise. The shift rounds down, so a position just below zero counts as column -1.
bool Inside(const Record& r, const SPoint& p) {
  const int32_t ix = p.x >> 16, iy = p.y >> 16;
  const int32_t w = r.sampler.width, h = r.sampler.height;
  if (r.samplingFlags & Record::kSampleOffsets) return ix > 0 && ix < w - 1 && iy > 0 && iy < h - 1;
  if (r.samplingFlags & Record::kSampleSmoothed) return ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1;
  return ix >= 0 && ix < w && iy >= 0 && iy < h;
}

// One pixel of a clamped fill near or beyond the bitmap's edges.
LaneColor SampleEdgePixel(FillRecord* fill, Record& r, const SPoint& p) {
  LaneColor c;
  if (!(r.samplingFlags & Record::kSampleSmoothed)) r.bitmap->ReadPixel(p.x >> 16, p.y >> 16, &c);
  else if (r.samplingFlags & Record::kSampleOffsets) BitmapSampler::SampleArea(p.x, p.y, &c, &r.sampler);
  else r.bitmap->SampleBilinear(p.x, p.y, &c, *fill->context->tables);
  if (r.colorTable) ApplyChannelTables(*r.colorTable, &c, 1);
  return c;
}

// Shortens a chunk so that its positions stay within [0, size) along one
// axis; false for a count below 1.
bool LimitChunk(int64_t u, int32_t step, int64_t size, int* n) {
  int64_t limit = *n;
  // Counts the positions u, u + step and so on that stay below size: size 0x20000, u = 0 and step
  // 0x18000 give 2, for positions 0 and 0x18000. A zero step stays where it is and keeps the
  // count.
  if (step > 0) limit = (size - u - 1 + step) / step;
  else if (step < 0) limit = -((u - step - 1) / step);
  if (limit < *n) *n = int(limit);
  return *n >= 1;
}

// Paints [x1, x2): into the buffer when one is given, else into the target.
void BitmapSpan(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  Record& r = *BitmapFillOf(fill);
  RasterContext* c = fill->context;
  BitmapSampler& s = r.sampler;
  if (s.width <= 0 || s.height <= 0 || x1 >= x2) return;
  // x1 moves as pixels are painted, so base and first keep the original start; buffer slot 0
  // belongs to the span's first pixel.
  LaneColor* const base = buffer;
  const int first = x1;
  auto put = [&](int x, const LaneColor* colours, int n) {
    if (base) std::copy(colours, colours + n, base + (x - first));
    else c->spanWriter(c, x, x + n, colours);
  };
  const int64_t W = int64_t(s.width) << 16, H = int64_t(s.height) << 16;
  SPoint p = PositionOf(fill, r, x1);
  const bool clamped = r.modeFlags & Record::kClamped;
  if (!clamped) {
    p.x = int32_t(FloorMod(p.x, W));
    p.y = int32_t(FloorMod(p.y, H));
  } else {
    // Pixels before the path enters the bitmap are sampled singly, and the second loop trims the
    // far end the same way. Positions change linearly and Inside tests a rectangle, so once both
    // ends are inside, the pixels between are too, as long as positions do not wrap in 32 bits.
    while (x1 < x2 && !Inside(r, p)) {
      const LaneColor colour = SampleEdgePixel(fill, r, p);
      put(x1, &colour, 1);
      ++x1;
      p.x = Step(p.x, s.a);
      p.y = Step(p.y, s.b);
    }
    SPoint last{int32_t(p.x + int64_t(s.a) * (x2 - 1 - x1)), int32_t(p.y + int64_t(s.b) * (x2 - 1 - x1))};
    while (x2 > x1 && !Inside(r, last)) {
      const LaneColor colour = SampleEdgePixel(fill, r, last);
      put(x2 - 1, &colour, 1);
      --x2;
      last.x = Step(last.x, -s.a);
      last.y = Step(last.y, -s.b);
    }
  }
  const bool direct = !base && r.blitter;
  const int bytesPerPixel = direct ? BytesPerPixel(c->format) : 0;
  LaneColor chunk[RasterContext::kChunk];
  while (x1 < x2) {
    int n = std::min(x2 - x1, RasterContext::kChunk);
    if (direct && s.depthCode == kBitmapDepthSource) n = x2 - x1;
    int64_t u = p.x, v = p.y;
    if (!clamped) {
      // Back into range: [0, W) for a rising position, [1, W] for a falling one.
      if (s.a > 0 && u >= W) u = FloorMod(u, W);
      else if (s.a < 0 && u < 1) u = FloorMod(u - 1, W) + 1;
      if (s.b > 0 && v >= H) v = FloorMod(v, H);
      else if (s.b < 0 && v < 1) v = FloorMod(v - 1, H) + 1;
      // Each chunk ends where either axis would leave the bitmap, so the position needs no
      // wrapping within a chunk. With a = 0x10000 and width 4, a chunk starting at column 3 holds
      // one pixel, and the next starts again at column 0.
      if (!LimitChunk(u, s.a, W, &n) || !LimitChunk(v, s.b, H, &n)) return;  // degenerate matrix
    }
    p.x = int32_t(u);
    p.y = int32_t(v);
    if (direct) {
      // Nothing in this loop steps p, so the blitter has to leave it at the next pixel, as the row
      // painters do.
      r.blitter(&s, &p, n, c->row + int64_t(x1 + c->xOffset) * bytesPerPixel);
    } else {
      LaneColor* out = base ? base + (x1 - first) : chunk;
      r.rowPainter(&s, &p, n, out);
      if (r.colorTable) ApplyChannelTables(*r.colorTable, out, n);
      if (!base) c->spanWriter(c, x1, x1 + n, out);
    }
    x1 += n;
  }
}

}  // namespace

BitmapFillRecord* AllocBitmapFillRecord(FillRecord* fill) {
  fill->AllocKindData(kFillBitmap);
  if (!fill->kindData) {
    void* data = RasterAlloc(sizeof(Record));
    if (!data) return nullptr;
    fill->kindData = new (data) Record();
    // Frees the record alone. The colour table and the bitmap's lock are given back by
    // ReleaseBitmapRenderData, which therefore has to run first.
    fill->freeKindData = [](void* d) {
      static_cast<Record*>(d)->~Record();
      RasterFree(d);
    };
  }
  return BitmapFillOf(fill);
}

bool PrepareBitmapFill(FillRecord* fill) {
  Record* r = BitmapFillOf(fill);
  RasterContext* c = fill->context;
  if (!r || !r->bitmap) return false;
  BitmapSurface* bitmap = r->bitmap;
  const bool view = bitmap->depthCode == kBitmapDepthSource;
  if (view ? !bitmap->source : !bitmap->HasPixels()) return false;
  if (bitmap->depthCode > kBitmapDepthSource || bitmap->width <= 0 || bitmap->height <= 0) return false;
  // Nothing before this point needs undoing; a failure after it has to go through
  // ReleaseBitmapRenderData to drop the lock.
  bitmap->Lock();
  r->locked = true;
  fill->paint = PaintBitmapSpan;
  fill->pixel = fill->transparent ? CompositeBitmap : SampleBitmapSpan;
  if (r->matrix.IsFloat()) SMatrix::ToFixed(&r->matrix);
  const SMatrix& m = r->matrix;
  BitmapSampler& s = r->sampler;
  s = BitmapSampler{};
  s.fill = fill;
  s.a = m.a, s.b = m.b, s.c = m.c, s.d = m.d;
  s.SetBitmap(*bitmap);
  s.inverseColorLookup = c->colorTable ? c->colorTable->Inverse() : nullptr;
  const int version = c->movieVersion;
  if (!BuildColorTable(fill, r, version)) {
    ReleaseBitmapRenderData(fill);
    return false;
  }
  r->blitter = nullptr;
  r->samplingFlags = 0;
  r->sampleOffsetX = r->sampleOffsetY = 0;
  if (version >= 8) {
    r->samplingFlags |= Record::kSampleOffsets;
    if (c->bitmapFlags & 4) r->samplingFlags |= Record::kSampleAreaAverage;
    // With a negative step the device pixel extends towards lower bitmap coordinates, so the
    // offset starts from that side. For a = -0x10000 and c = 0 it is -0x10000; the nearest branch
    // below adds half a step, 0x8000, and the resulting -0x8000 is the pixel's middle.
    const int32_t ox = std::min(m.a, m.c), oy = std::min(m.b, m.d);
    r->sampleOffsetX = ox < 0 ? ox : 0;
    r->sampleOffsetY = oy < 0 ? oy : 0;
  }
  const uint32_t depth = bitmap->depthCode;
  const bool oneToOne = IsOneToOne(m);
  // A translation of tx = 0x8000 puts each sample halfway between two columns, so smoothing stays
  // possible there although the scale is one-to-one.
  const bool fractional = version >= 8 && oneToOne && ((m.tx & 0xFFFF) || (m.ty & 0xFFFF));
  const bool smooth =
      depth != kBitmapDepthSource && (c->bitmapFlags & 1) && !(r->modeFlags & Record::kNoSmoothing) &&
      (!oneToOne || fractional);
  RasterTables* tables = c->tables;
  if (smooth) {
    r->samplingFlags |= Record::kSampleSmoothed;
    BitmapRowPainter painter = gRasterMmxFlag ? kBitmapRowPainters[1][depth]
                               : fill->transparent ? kBitmapRowPainters[3][depth]
                                                   : kBitmapRowPainters[2][depth];
    r->rowPainter = painter ? painter : SmoothRowAny;
    if (version >= 8) {
      r->rowPainter = FineRowPainter(depth);
      // Adds half the step length less half a bitmap pixel, since the smoothing painters blend a
      // pixel with its right and lower neighbours. A step of 0x20000 adds 0x8000, one of 0x10000
      // adds nothing and one of 0x8000 takes away 0x4000.
      r->sampleOffsetX = Step(r->sampleOffsetX, -NearestInt32((65536.0 - std::sqrt(double(m.a) * m.a + double(m.c) * m.c)) / 2.0));
      r->sampleOffsetY = Step(r->sampleOffsetY, -NearestInt32((65536.0 - std::sqrt(double(m.b) * m.b + double(m.d) * m.d)) / 2.0));
    }
  } else {
    r->rowPainter = kBitmapRowPainters[0][depth] ? kBitmapRowPainters[0][depth] : NearestRowAny;
    const int group = c->format >= 0 && c->format < 9 ? tables->blitterGroupByFormat[c->format] : -1;
    // The direct path in BitmapSpan does not apply the colour table, so a fill that has one keeps
    // to the row painter. Smoothed fills do not reach this branch and have no blitter.
    if (!r->colorTable && group >= 0 && !(c->format == kFormat8Bit && c->ditherMode == 2)) {
      RasterSlot slot = tables->blitters[group][depth];
      if (slot && slot != DoNothingSlot) r->blitter = reinterpret_cast<DirectBlitter>(slot);
    }
    if (version >= 8) {
      r->sampleOffsetX = Step(r->sampleOffsetX, HalfLength(m.a, m.c));
      r->sampleOffsetY = Step(r->sampleOffsetY, HalfLength(m.b, m.d));
    }
  }
  return true;
}

// A second call finds a null table and a cleared flag and does nothing, so it may follow the
// release done by a failed preparation.
void ReleaseBitmapRenderData(FillRecord* fill) {
  Record* r = BitmapFillOf(fill);
  if (!r) return;
  if (r->colorTable) {
    r->colorTable->~ChannelTable();
    RasterFree(r->colorTable);
    r->colorTable = nullptr;
  }
  if (r->locked && r->bitmap) r->bitmap->Unlock();
  r->locked = false;
}

void PaintBitmapSpan(FillRecord* fill, int x1, int x2) { BitmapSpan(fill, x1, x2, nullptr); }

void SampleBitmapSpan(FillRecord* fill, int x1, int x2, LaneColor* buffer) { BitmapSpan(fill, x1, x2, buffer); }

void CompositeBitmap(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  Record& r = *BitmapFillOf(fill);
  const BitmapSampler& s = r.sampler;
  // A step of exactly one column with no row change lets one position serve the whole span, and
  // the remaining tests ensure that the bitmap's 32-bit words can be used as they are.
  if (s.a == 0x10000 && s.b == 0 && fill->transparent == 1 && !(r.samplingFlags & Record::kSampleSmoothed) &&
      !r.colorTable && s.depthCode == kBitmapDepth32 && s.bits) {
    const SPoint p = PositionOf(fill, r, x1);
    const int32_t ix = p.x >> 16, iy = p.y >> 16;
    // The fast path needs the entire span within the bitmap; otherwise repeating or clamping is
    // left to SampleBitmapSpan. The 64-bit sum cannot overflow for a large ix.
    if (ix >= 0 && int64_t(ix) + (x2 - x1) <= s.width && iy >= 0 && iy < s.height) {
      const uint8_t* row = BitmapRowAt(s.bits, s.rowBytes, iy);
      for (int i = 0; i < x2 - x1; ++i) {
        const uint32_t word = Pixel32At(row, ix + i);
        const uint32_t alpha = word >> 24;
        if (alpha == 255) buffer[i] = LaneFromArgb(word);
        else if (alpha != 0) buffer[i] = Over(LaneFromArgb(word), buffer[i]);
      }
      return;
    }
  }
  const auto compositeOver = (fill->context ? fill->context->tables : SharedRasterTables())->compositeOver;
  LaneColor chunk[RasterContext::kChunk];
  for (int x = x1; x < x2; x += RasterContext::kChunk) {
    const int n = std::min(x2 - x, RasterContext::kChunk);
    SampleBitmapSpan(fill, x, x + n, chunk);
    // Values from 2 up are passed on as the blend mode, after the layer tables have been applied
    // to the samples; lower ones composite plainly over the buffer.
    if (fill->transparent < 2) {
      compositeOver(chunk, buffer + (x - x1), n);
    } else {
      ApplyLayerTables(fill, chunk, n);
      BlendSpan(chunk, buffer + (x - x1), n, fill->transparent, false);
    }
  }
}

// Leaves colour untouched when the fill has no record, no row painter or an empty bitmap.
void BitmapPointColor(FillRecord* fill, int x, LaneColor* colour) {
  Record* r = BitmapFillOf(fill);
  if (!r || !r->rowPainter || r->sampler.width <= 0 || r->sampler.height <= 0) return;
  SPoint p = PositionOf(fill, *r, x);
  if (!(r->modeFlags & Record::kClamped)) {
    p.x = int32_t(FloorMod(p.x, int64_t(r->sampler.width) << 16));
    p.y = int32_t(FloorMod(p.y, int64_t(r->sampler.height) << 16));
    r->rowPainter(&r->sampler, &p, 1, colour);
  } else if ((r->samplingFlags & 3) == 3) {
    // A clamped position may lie beyond the edges, so it takes the single-pixel samplers, as in
    // SampleEdgePixel, and not the row painter.
    BitmapSampler::SampleArea(p.x, p.y, colour, &r->sampler);
  } else if (r->samplingFlags & Record::kSampleSmoothed) {
    r->bitmap->SampleBilinear(p.x, p.y, colour, *fill->context->tables);
  } else {
    r->bitmap->ReadPixel(p.x >> 16, p.y >> 16, colour);
  }
  if (r->colorTable) ApplyChannelTables(*r->colorTable, colour, 1);
}

}  // namespace vxm
