// AaGlyphPainter: draws embedded-font glyphs with advanced anti-aliasing
// for one drawing of a display object. It opens a glyph fill over the
// object's area and, per glyph, chooses the cutoff record, makes sure the
// glyph's distance field is cached, places the glyph and hands a span to
// the fill's GlyphRunState, which renders it when the rasterizer reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/antialias/distance_field_render.h"

namespace vxm {

class AaSettings;
class DisplayObject;
class EditText;
class GlyphRunState;
class Sprite;
struct Character;
struct FillRecord;

class AaGlyphPainter {
 public:
  // matrix: the object's matrix to raster units; the two words are kept
  // for the bounds of a static text (its character and the object's matrix
  // to raster units, which maps its bounds; the text matrix is `matrix`).
  AaGlyphPainter(AaSettings* settings, DisplayObject* object, EditText* field, const SMatrix* matrix,
                 const void* word1, const void* word2);
  virtual ~AaGlyphPainter() = default;
  AaGlyphPainter(const AaGlyphPainter&) = delete;
  AaGlyphPainter& operator=(const AaGlyphPainter&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Opens the glyph fill (nothing but the bounds when boundsOnly); the
  // fill, or null. fillCounter (when given) numbers the fill.
  FillRecord* Begin(bool boundsOnly, bool noSubPixel, uint32_t* fillCounter);
  // colour: bytes R, G, B, A (premultiplied); height and position in
  // twips. noSpan: the field is cached and the glyph placed, nothing drawn.
  void DrawGlyph(Character* font, uint32_t fontHash, uint16_t glyphCode, const uint8_t colour[4], int32_t height,
                 float x, float y, bool noSpan);

  // The effective grid fit of the object's render settings, and a new
  // stored one (measurement switches to sub-pixel fitting and back).
  uint32_t GetEffectiveGridFit() const;
  void SetGridFit(uint32_t type);

  GlyphRunState* state() const;

  DisplayObject* object;
  FillRecord* fill = nullptr;
  EditText* field;
  const SMatrix* matrix;
  const void* word1;
  const void* word2;
  AaSettings* settings;
  SRect bounds;
  uint32_t subPixel = 7;  // 7 until Begin
  float device[6] = {};   // a, b, c, d, tx, ty in device pixels
  float xScale = 1, yScale = 1;
  float angle = 0;
  GlyphKey keyBuilder;
  GlyphMetrics lastMetrics{};
  // Spans handed over and glyphs left undrawn, for tests and measurements.
  uint32_t spansAdded = 0;
  uint32_t glyphsSkipped = 0;
};

// The root movie of the timeline that runs the object's actions (the
// object's own timeline when none does); null without one.
Sprite* AaRootOf(const DisplayObject* object);

// The name of an embedded font from its font information (or its own
// name): at most 255 bytes; false when it has none.
bool AaFontName(const Character* font, char name[256]);

}  // namespace vxm
