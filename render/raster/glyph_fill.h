// Glyph fills: text coverage composited row by row, three channels per pixel
// (kind 3, sub-pixel) or one (kind 4), from the glyphs the text code lays out.
#pragma once

#include <cstdint>

#include "render/raster/fill_record.h"

namespace vxm {

// A coverage image: rows of rowLength pixels, the bottom row first; kind 3
// has one 32-bit word per pixel (skip count, red, green, blue coverage),
// kind 4 one byte.
struct GlyphCoverage {
  int32_t rowLength = 0;
  int32_t height = 0;
  const uint8_t* rows = nullptr;
};

struct Glyph {
  int32_t left = 0;    // the compositors read the low 16 bits, signed
  int32_t top = 0;
  uint32_t colour = 0;  // premultiplied 0xAARRGGBB
  const GlyphCoverage* coverage = nullptr;
};

struct GlyphEntry {
  int16_t left;
  const Glyph* glyph;
};

// A pass drawn in bands, as glyph fills see it: the pixel rows it covers,
// the first pixel row of each band, and the gate through which a band waits
// until every band above it has finished.
struct GlyphBandPass {
  int32_t firstRow = 0, lastRow = -1;
  const int32_t* bandRows = nullptr;
  int32_t bandCount = 0;
  void (*waitForBandsBefore)(void* gate, int32_t band) = nullptr;
  void* gate = nullptr;
};

// The glyphs of one glyph fill and the entries of the current pixel row.
// The text code derives its span state from it: StepTo then gathers the
// glyphs of a row (building their images first) into the entries.
struct GlyphRowState {
  virtual ~GlyphRowState() = default;

  const Glyph* glyphs = nullptr;  // owned by the text code
  int32_t glyphCount = 0;
  int32_t row = INT32_MIN;
  int32_t entryCount = 0;
  int32_t cachedIndex = 0;
  GlyphEntry* entries = nullptr;

  // Gathers the glyphs that reach the row, sorted by left x; nothing when
  // the row is unchanged.
  virtual void StepTo(int32_t pixelRow);
  // Frees the entry table.
  virtual void Release();

  // Banded passes, on the calling thread before the bands start: adds 1 to
  // rowMarks[r - firstRow] at the first row of every range of rows
  // [firstRow, firstRow + rowCount) where no band may start, and subtracts
  // 1 after its last.
  virtual void MarkUnsplittableRows(int32_t firstRow, int32_t rowCount, int32_t* rowMarks) const;
  // Readies the fill for the pass: false when it must be drawn in one pass.
  // Then BandState(k) is the state band k steps, on its own thread, and
  // EndBands leaves this state as one pass would have.
  virtual bool BeginBands(const GlyphBandPass& pass);
  virtual GlyphRowState* BandState(int32_t band);
  virtual void EndBands(bool ran);
};

// Makes the fill a glyph fill of kind 3 or 4 and returns its state, or null.
GlyphRowState* AllocGlyphFill(FillRecord* fill, uint8_t kind);
inline GlyphRowState* GlyphStateOf(const FillRecord* fill) { return static_cast<GlyphRowState*>(fill->kindData); }

void CompositeGlyphChannels(FillRecord* fill, int x1, int x2, LaneColor* buffer);
void CompositeGlyphSingle(FillRecord* fill, int x1, int x2, LaneColor* buffer);
void GlyphChannelPointColor(FillRecord* fill, int x, LaneColor* colour);
void GlyphSinglePointColor(FillRecord* fill, int x, LaneColor* colour);

bool PrepareGlyphFill(FillRecord* fill);
void ReleaseGlyphRenderData(FillRecord* fill);

}  // namespace vxm
