// FillRecord: one paint source of one drawn object for a render pass (solid
// colour, bitmap, gradient, glyph coverage or clip mask) with the two
// functions through which the scan paints it.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "render/raster/raster_types.h"

namespace vxm {

enum FillKind : uint8_t {
  kFillSolid = 0,
  kFillBitmap = 1,
  kFillGradient = 2,
  kFillGlyphChannels = 3,
  kFillGlyphSingle = 4,
  kFillClipMask = 5,
};

struct alignas(64) FillRecord {
  explicit FillRecord(RasterContext* context);
  ~FillRecord();
  FillRecord(const FillRecord&) = delete;
  FillRecord& operator=(const FillRecord&) = delete;

  // Makes room for the data of a kind (solid patterns live in the record).
  void AllocKindData(uint8_t newKind);
  void FreeKindData();
  // The two bounds rectangles, allocated (empty) on first use; null when
  // memory ran out.
  SRect* Bounds();
  void Prepare();
  void FreeRenderData();
  void Release();

  // Row r (0..3) of the palette pattern, 16 bytes apart.
  const uint8_t* PatternRow(int r) const { return reinterpret_cast<const uint8_t*>(pattern) + 16 * r; }

  // The fields the scan touches per crossing and per sample come first, in
  // one cache line.
  LaneColor colour{0, 0};      // premultiplied; the point colour for non-solid kinds
  uint32_t key = 0;            // layer << 16 | depth
  uint32_t cacheKey = 0;       // pixel row * 65536 + column of the point colour
  FillRecord* next = nullptr;  // active-fill list
  FillRecord* prev = nullptr;
  FillRecord* clipMaskChain = nullptr;
  LayerStack* layers = nullptr;
  int32_t inside = 0;  // 0/1, or the winding count of rule 2
  uint8_t transparent = 0;
  uint8_t belowOpaque = 0;  // held apart below the first opaque fill (the inline scan)
  uint8_t kind = kFillSolid;
  uint8_t prepared = 0;
  bool hasPattern = false;
  PaintFunction paint;
  PixelFunction pixel;
  RasterContext* context;
  FillRecord* chain = nullptr; // next record of the same object
  SRect* bounds = nullptr;     // two rectangles or null
  // Per-kind data of bitmap, gradient and glyph fills (owned by their painters).
  void* kindData = nullptr;
  void (*freeKindData)(void* data) = nullptr;
  // Prepared solid pattern: one pixel word (formats 4..8) or four rows of
  // four palette bytes, 16 bytes apart.
  uint32_t pattern[16] = {};
};

// The end of a clip-mask chain: the outermost mask's chain word points here.
extern FillRecord* const kClipMaskChainEnd;

// True when every mask of the fill's chain is inside (a clip mask itself is
// never visible).
inline bool FillIsMaskedOut(const FillRecord* fill) {
  if (!fill->clipMaskChain) return false;
  if (fill->kind == kFillClipMask) return true;
  for (const FillRecord* m = fill->clipMaskChain; m && m != kClipMaskChainEnd; m = m->clipMaskChain)
    if (!m->inside) return true;
  return false;
}

// Set-up of the kinds whose painters live elsewhere (bitmap, gradient,
// glyphs): chooses paint and pixel functions; false falls back to the solid
// colour. Null entries fall back too.
using FillPreparer = bool (*)(FillRecord* fill);
extern FillPreparer gFillPreparers[5];
// What a kind's preparation made (ramp references, colour tables, locks),
// released by FillRecord::FreeRenderData of a prepared record.
using FillRenderRelease = void (*)(FillRecord* fill);
extern FillRenderRelease gFillRenderReleasers[5];
// Paint and pixel functions by kind for fills inside blend layers.
struct LayeredFunctions {
  PaintFunction paint;
  PixelFunction pixel;
};
extern LayeredFunctions gLayeredFunctions[5];
// Chooses the functions of a fill that is drawn inside blend layers.
void ChooseLayeredFunctions(FillRecord* fill);

// Pixel function of solid fills: over (normal) or through the fill's blend level.
void CompositeSolid(FillRecord* fill, int x1, int x2, LaneColor* buffer);
// Paint function that hands 224-pixel chunks of the colour to the span writer.
void PaintSolidBuffered(FillRecord* fill, int x1, int x2);

}  // namespace vxm
