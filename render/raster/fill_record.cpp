/*
 * Keeps the life cycle of a fill: its kind data, its prepared render data and the pair of
 * functions that draw it. Prepare picks paint, which draws a span straight to the surface, and
 * pixel, which composites into a colour buffer; solid fills are handled here and other kinds go
 * through the hook tables. For solid fills it also builds the pattern words in the surface's
 * format, dithered where the palette can't match the colour. FreeRenderData clears prepared, so
 * the next Prepare starts afresh.
 */
#include "render/raster/fill_record.h"

#include <cstdlib>
#include <cstring>

#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {
// The local static is built on the first call, so kClipMaskChainEnd gets the address of a finished
// record.
FillRecord* ClipChainEndRecord() {
  static FillRecord end(nullptr);
  return &end;
}

// Each entry is a 4 x 4 mask, top row in the high nibble, where a set bit picks colour a and a
// clear one b. Entry i gives b to i of the 16 cells.
const uint16_t kDitherPatterns[17] = {0xFFFF, 0x7FFF, 0x7FDF, 0x5FDF, 0x5F5F, 0x5B5F, 0x5B5E, 0x5A5E, 0x5A5A,
                                      0x1A5A, 0x1A4A, 0x0A4A, 0x0A0A, 0x020A, 0x0208, 0x0008, 0x0000};

int ChannelDistance(LaneColor c, const uint8_t* entry) {
  return std::abs(int(c.Blue()) - entry[0]) + std::abs(int(c.Green()) - entry[1]) + std::abs(int(c.Red()) - entry[2]);
}
}  // namespace

FillRecord* const kClipMaskChainEnd = ClipChainEndRecord();

FillPreparer gFillPreparers[5] = {};
FillRenderRelease gFillRenderReleasers[5] = {};
LayeredFunctions gLayeredFunctions[5] = {{DoNothingPaint, CompositeSolid},
                                         {PaintSolidBuffered, CompositeSolid},
                                         {PaintSolidBuffered, CompositeSolid},
                                         {DoNothingPaint, DoNothingPixel},
                                         {DoNothingPaint, DoNothingPixel}};

// Sets the two functions without preparing the fill. Clip masks keep what they have, and the solid
// case makes the same choice as Prepare, so the two must change together.
void ChooseLayeredFunctions(FillRecord* f) {
  if (f->kind == kFillClipMask) return;
  if (f->kind == kFillSolid) {
    RasterContext* c = f->context;
    f->paint = c && c->surface ? c->tables->solidFillers[c->format] : DoNothingPaint;
    if (c && (c->solidMode == 2 || c->format == kFormat2Bit)) f->paint = PaintSolidBuffered;
    f->pixel = CompositeSolid;
    return;
  }
  f->paint = gLayeredFunctions[f->kind].paint;
  f->pixel = gLayeredFunctions[f->kind].pixel;
}

FillRecord::FillRecord(RasterContext* c) : paint(DoNothingPaint), pixel(DoNothingPixel), context(c) {}

FillRecord::~FillRecord() { Release(); }

// Asking for the current kind keeps its data, except for a solid fill without a pattern. Otherwise
// the old data and the bounds are freed before the kind changes.
void FillRecord::AllocKindData(uint8_t newKind) {
  if (newKind == kind && (newKind != kFillSolid || hasPattern)) return;
  FreeKindData();
  kind = newKind;
  if (newKind == kFillSolid) hasPattern = true;
}

void FillRecord::FreeKindData() {
  if (kindData && freeKindData) freeKindData(kindData);
  kindData = nullptr;
  freeKindData = nullptr;
  hasPattern = false;
  RasterFree(bounds);
  bounds = nullptr;
}

// Allocates two empty rectangles on first use. The result is null when memory runs out, so callers
// have to test it.
SRect* FillRecord::Bounds() {
  if (!bounds) {
    bounds = static_cast<SRect*>(RasterAlloc(2 * sizeof(SRect)));
    if (bounds) {
      bounds[0].SetEmpty();
      bounds[1].SetEmpty();
    }
  }
  return bounds;
}

void FillRecord::FreeRenderData() {
  if (prepared) {
    prepared = 0;
    // The releaser is found by kind, so this must run while kind is still the one that was
    // prepared.
    if (kind < 5 && gFillRenderReleasers[kind]) gFillRenderReleasers[kind](this);
  }
  if (layers) {
    layers->FreeBuffers();
    RasterFree(layers);
    layers = nullptr;
  }
}

void FillRecord::Release() {
  // Render data goes first, as its releaser may still need the kind data freed next.
  FreeRenderData();
  FreeKindData();
}

// Does nothing once prepared is set. Without a surface it installs the do-nothing functions but
// leaves prepared at 0, so a later call can still succeed.
void FillRecord::Prepare() {
  if (prepared) return;
  RasterContext* c = context;
  if (!c || !c->surface) {
    paint = DoNothingPaint;
    pixel = DoNothingPixel;
    return;
  }
  switch (kind) {
    case kFillSolid: break;
    case kFillClipMask:
      prepared = 1;
      cacheKey = 0x80008000u;
      return;
    default: {
      // Bitmap, gradient and glyph painters choose their own functions.
      const bool ready = gFillPreparers[kind] && gFillPreparers[kind](this);
      if (!ready && kind == kFillBitmap) {
        // A bitmap without pixels becomes its solid colour for good.
        AllocKindData(kFillSolid);
        // The pattern is not built on this path, so the painter has to be the one that works from
        // colour alone.
        paint = PaintSolidBuffered;
        pixel = CompositeSolid;
      } else if (!ready && kind == kFillGradient) {
        // A gradient without a ramp paints its colour and tries again next time.
        paint = PaintSolidBuffered;
        pixel = CompositeSolid;
        // Returns before prepared is set, which is what makes the next call run the preparer
        // again.
        return;
      } else if (!ready) {
        paint = DoNothingPaint;
        pixel = DoNothingPixel;
      }
      prepared = 1;
      cacheKey = 0x80008000u;
      return;
    }
  }
  const int fmt = c->format;
  paint = c->tables->solidFillers[fmt];
  pixel = CompositeSolid;
  hasPattern = true;
  if (c->solidMode == 2 || fmt == kFormat2Bit) {
    // This painter reads colour and not pattern, so no pattern is built.
    paint = PaintSolidBuffered;
    return;
  }
  uint32_t a = 0, b = 0;
  uint16_t p = 0xFFFF;
  const ColorTable* table = c->colorTable;
  if (fmt == kFormat1Bit) {
    a = table->Inverse()[0];
    // Entries 0 and 4095 of the inverse table are the indices for black and white. White sums to
    // 765, and (765 + 3) / 48 = 16 picks the mask with no bits set, so all cells take b.
    b = table->Inverse()[4095];
    if (c->solidMode == 0) b = a;
    else p = kDitherPatterns[(colour.Blue() + colour.Green() + colour.Red() + 3) / 48];
  } else if (fmt == kFormat4Bit || fmt == kFormat8Bit) {
    a = uint32_t(table->NearestIndex(int(colour.Red()), int(colour.Green()), int(colour.Blue())));
    b = a;
    if (c->solidMode != 0) {
      int e = ChannelDistance(colour, table->Entry(int(a)));
      if (e >= 8) {
        const uint8_t* entry = table->Entry(int(a));
        // Mirrors the nearest entry about the wanted colour, so that mixing the two averages out
        // near it: red 100 with a nearest entry of 90 looks for 110.
        int mr = ClampByte(2 * int(colour.Red()) - entry[2]);
        int mg = ClampByte(2 * int(colour.Green()) - entry[1]);
        int mb = ClampByte(2 * int(colour.Blue()) - entry[0]);
        b = uint32_t(table->NearestIndex(mr, mg, mb));
        int e2 = ChannelDistance(colour, table->Entry(int(b)));
        // The share of b grows with the error of a: e = 10 and e2 = 30 give 16 * 10 / 40 = 4, so b
        // takes 4 cells of 16. The cap at 15 leaves a at least one cell.
        int index = 16 * e / (e + e2);
        p = kDitherPatterns[index < 15 ? index : 15];
      }
    }
  } else if (fmt == kFormat555) {
    a = b = Pack555(colour);
  } else if (fmt == kFormat565) {
    a = b = Pack565(colour);
  } else {
    a = b = PackArgb(colour);
  }
  std::memset(pattern, 0, sizeof pattern);
  if (fmt == kFormat555 || fmt == kFormat565) {
    pattern[0] = a | (a << 16);
  } else if (fmt == kFormat24) {
    pattern[0] = a & 0xFFFFFF;
  } else if (fmt >= kFormat32) {
    pattern[0] = a;
  } else {
    auto* bytes = reinterpret_cast<uint8_t*>(pattern);
    const uint32_t phase = c->ditherPhaseX & 3;
    for (int r = 0; r < 4; ++r) {
      uint32_t nibble = (uint32_t(p) >> (12 - 4 * r)) & 15;
      // Rotates the row left within its four bits to follow the dither phase: 0111 at phase 1
      // becomes 1110.
      nibble = ((nibble << phase) | (nibble >> (4 - phase))) & 15;
      uint8_t pixels[4];
      for (int col = 0; col < 4; ++col) pixels[col] = uint8_t((nibble >> (3 - col)) & 1 ? a : b);
      uint8_t* rowBytes = bytes + 16 * r;
      if (fmt == kFormat1Bit) {
        // Four one-bit pixels fill half a byte, leftmost in the highest bit, so the half is
        // doubled to fill the byte.
        uint8_t half = uint8_t(((pixels[0] & 1) << 3) | ((pixels[1] & 1) << 2) | ((pixels[2] & 1) << 1) | (pixels[3] & 1));
        for (int i = 0; i < 4; ++i) rowBytes[i] = uint8_t((half << 4) | half);
      } else if (fmt == kFormat4Bit) {
        rowBytes[0] = rowBytes[2] = uint8_t(((pixels[0] & 15) << 4) | (pixels[1] & 15));
        rowBytes[1] = rowBytes[3] = uint8_t(((pixels[2] & 15) << 4) | (pixels[3] & 15));
      } else {
        for (int i = 0; i < 4; ++i) rowBytes[i] = pixels[i];
      }
    }
  }
  prepared = 1;
  cacheKey = 0x80008000u;
}

void CompositeSolid(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  const int n = x2 - x1;
  if (fill->transparent < 2) {
    CompositeColorOver(fill->colour, buffer, n);
    return;
  }
  // Works on a copy, so the layer tables leave the record's own colour unchanged.
  LaneColor c = fill->colour;
  ApplyLayerTables(fill, &c, 1);
  BlendSpan(&c, buffer, n, fill->transparent, true);
}

void PaintSolidBuffered(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  LaneColor chunk[RasterContext::kChunk];
  const int first = x2 - x1 < RasterContext::kChunk ? x2 - x1 : RasterContext::kChunk;
  // The chunk is filled once, for the longest piece, and reused for each piece after it, so
  // spanWriter must not change it.
  for (int i = 0; i < first; ++i) chunk[i] = fill->colour;
  while (x1 < x2) {
    int n = x2 - x1 < RasterContext::kChunk ? x2 - x1 : RasterContext::kChunk;
    c->spanWriter(c, x1, x1 + n, chunk);
    x1 += n;
  }
}

}  // namespace vxm
