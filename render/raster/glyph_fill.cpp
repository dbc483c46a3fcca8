/*
 * Blends text coverage into the span buffer, one pixel row at a time. The pixel and point
 * functions all go through CompositeRow, which has the fill's GlyphRowState gather and sort the
 * glyphs of the context's row, then walks those entries across the span. The state hangs on the
 * fill's kindData and changes while spans are drawn. AllocGlyphFill has to come before
 * PrepareGlyphFill, which refuses a fill without a state.
 */
#include "render/raster/glyph_fill.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {

inline int32_t Shr8(int32_t v) { return v >> 8; }  // arithmetic: rounds toward minus infinity

// L += ((C - (L * A) / 256) * k) / 256, keeping the low 16 bits.
inline uint32_t Blend(uint32_t lane, uint32_t channel, uint32_t alpha, uint32_t k) {
  // Opaque black over white at full coverage: 255 * 255 >> 8 is 254, d is -254, and Shr8(-254 *
  // 255) rounds down to -254, so the lane ends at 1, not 0. Two lanes share one word, hence the
  // 16-bit mask.
  const int32_t l = int32_t(lane);
  const int32_t d = int32_t(channel) - Shr8(l * int32_t(alpha));
  return uint32_t(l + Shr8(d * int32_t(k))) & 0xFFFF;
}

inline LaneColor Lanes(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return LaneColor{b | g << 16, r | a << 16}; }

// Composites the glyphs of the current row over [x1, x2) of the buffer.
template <bool kChannels>
void CompositeRow(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  GlyphRowState* s = GlyphStateOf(fill);
  if (!s || x1 >= 32767 || x1 >= x2) return;
  s->StepTo(fill->context->rowY);
  if (s->entryCount == 0) return;
  // The search starts one entry before the glyph last reached, which is cheap when spans of a row
  // follow each other. After a row change cachedIndex is 0, and the clamp turns -1 into 0.
  int i = std::clamp(s->cachedIndex - 1, 0, s->entryCount - 1);
  while (i > 0 && s->entries[i].left >= x1) --i;
  // Forward past glyphs that end before the span (a glyph that starts left
  // of x1 but reaches into the span is kept).
  while (i < s->entryCount &&
         int32_t(s->entries[i].left) + s->entries[i].glyph->coverage->rowLength <= x1)
    ++i;
  const int32_t row = fill->context->rowY;
  for (; i < s->entryCount; ++i) {
    const GlyphEntry& e = s->entries[i];
    // Entries are sorted by left, so the later ones start beyond the span too. A glyph with left
    // == x2 passes this test but gets from == to and draws nothing.
    if (e.left > x2) {
      s->cachedIndex = 0;
      break;
    }
    const Glyph& g = *e.glyph;
    const GlyphCoverage& c = *g.coverage;
    const int32_t top = int16_t(g.top);
    if (top > row || row - top >= c.height) continue;
    s->cachedIndex = i;
    // Images store the bottom row first: with height 10 and top 5, pixel row 5 reads stored row 9
    // and pixel row 14 reads row 0.
    const int32_t imageRow = c.height - (row - top) - 1;
    const int32_t from = std::max<int32_t>(x1, e.left), to = std::min<int32_t>(x2, int32_t(e.left) + c.rowLength);
    const uint32_t A = g.colour >> 24, R = (g.colour >> 16) & 255, G = (g.colour >> 8) & 255, B = g.colour & 255;
    if (kChannels) {
      const uint8_t* words = c.rows + size_t(imageRow) * size_t(c.rowLength) * 4;
      for (int32_t x = from; x < to;) {
        uint32_t w;
        std::memcpy(&w, words + 4 * size_t(x - e.left), 4);
        // A non-zero top byte n marks a run without coverage and moves on n + 1 pixels, this one
        // included: n = 4 at x = 10 continues at 15.
        if (w >> 24) {
          x += int32_t(w >> 24) + 1;
          continue;
        }
        LaneColor& L = buffer[x - x1];
        // The alpha lane stays as it was, since the three channels have separate coverages.
        L = Lanes(Blend(L.Blue(), B, A, w & 255), Blend(L.Green(), G, A, (w >> 8) & 255),
                  Blend(L.Red(), R, A, (w >> 16) & 255), L.Alpha());
        ++x;
      }
    } else {
      const uint8_t* bytes = c.rows + size_t(imageRow) * size_t(c.rowLength);
      for (int32_t x = from; x < to; ++x) {
        const uint32_t k = bytes[x - e.left];
        if (k == 0) continue;
        LaneColor& L = buffer[x - x1];
        L = Lanes(Blend(L.Blue(), B, A, k), Blend(L.Green(), G, A, k), Blend(L.Red(), R, A, k),
                  Blend(L.Alpha(), A, A, k));
      }
    }
  }
}

}  // namespace

void GlyphRowState::StepTo(int32_t pixelRow) {
  // The entries test makes a row whose allocation failed try again. The table is sized by
  // glyphCount when first allocated and an unchanged row returns here, so a new glyph list needs
  // Release before the next step.
  if (pixelRow == row && entries) return;
  row = pixelRow;
  entryCount = 0;
  cachedIndex = 0;
  if (glyphCount <= 0 || !glyphs) return;
  if (!entries) {
    entries = static_cast<GlyphEntry*>(RasterAlloc(sizeof(GlyphEntry) * size_t(glyphCount)));
    if (!entries) return;
  }
  for (int32_t i = 0; i < glyphCount; ++i) {
    const Glyph& g = glyphs[i];
    if (!g.coverage || !g.coverage->rows || g.coverage->rowLength <= 0) continue;
    const int32_t top = int16_t(g.top);
    if (top > pixelRow || pixelRow - top >= g.coverage->height) continue;
    entries[entryCount++] = GlyphEntry{int16_t(g.left), &g};
  }
  // Stable, so glyphs with the same left are blended in the order of the glyph list.
  std::stable_sort(entries, entries + entryCount, [](const GlyphEntry& a, const GlyphEntry& b) { return a.left < b.left; });
}

void GlyphRowState::Release() {
  RasterFree(entries);
  entries = nullptr;
  entryCount = 0;
  row = INT32_MIN;
}

// A plain state can be stepped from one thread only.
void GlyphRowState::MarkUnsplittableRows(int32_t, int32_t, int32_t*) const {}
bool GlyphRowState::BeginBands(const GlyphBandPass&) { return false; }
GlyphRowState* GlyphRowState::BandState(int32_t) { return nullptr; }
void GlyphRowState::EndBands(bool) {}

GlyphRowState* AllocGlyphFill(FillRecord* fill, uint8_t kind) {
  if (kind != kFillGlyphChannels && kind != kFillGlyphSingle) return nullptr;
  fill->AllocKindData(kind);
  if (!fill->kindData) {
    void* data = RasterAlloc(sizeof(GlyphRowState));
    if (!data) return nullptr;
    fill->kindData = new (data) GlyphRowState();
    // Release is virtual, so a derived state frees its own row data before the block itself goes.
    fill->freeKindData = [](void* d) {
      static_cast<GlyphRowState*>(d)->Release();
      RasterFree(d);
    };
  }
  return GlyphStateOf(fill);
}

void CompositeGlyphChannels(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  CompositeRow<true>(fill, x1, x2, buffer);
}

void CompositeGlyphSingle(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  if (fill->transparent < 2) return CompositeRow<false>(fill, x1, x2, buffer);
  LaneColor chunk[RasterContext::kChunk];
  for (int x = x1; x < x2; x += RasterContext::kChunk) {
    const int n = std::min(x2 - x, RasterContext::kChunk);
    // CompositeRow blends over what the chunk holds, so it must start transparent; its alpha lane
    // then carries the text's own alpha into the layer blend.
    std::fill(chunk, chunk + n, LaneColor{0, 0});
    CompositeRow<false>(fill, x, x + n, chunk);
    ApplyLayerTables(fill, chunk, n);
    BlendSpan(chunk, buffer + (x - x1), n, fill->transparent, false);
  }
}

// Blends over the colour passed in, so the caller must supply the background: from a cleared
// colour the result would keep alpha 0.
void GlyphChannelPointColor(FillRecord* fill, int x, LaneColor* colour) { CompositeRow<true>(fill, x, x + 1, colour); }

void GlyphSinglePointColor(FillRecord* fill, int x, LaneColor* colour) {
  *colour = LaneColor{0, 0};
  CompositeRow<false>(fill, x, x + 1, colour);
}

bool PrepareGlyphFill(FillRecord* fill) {
  if (!GlyphStateOf(fill)) return false;
  // Coverage has to be blended with what lies below, so the pixel function does the drawing.
  fill->paint = DoNothingPaint;
  fill->pixel = fill->kind == kFillGlyphChannels ? CompositeGlyphChannels : CompositeGlyphSingle;
  return true;
}

void ReleaseGlyphRenderData(FillRecord* fill) {
  if (GlyphRowState* s = GlyphStateOf(fill)) s->Release();
}

}  // namespace vxm
