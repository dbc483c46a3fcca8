// StaticGlyphRenderer: draws the glyphs of one build of a static text's
// render data with the advanced anti-aliasing (made by the text library
// through TextServices::newStaticGlyphRenderer; null keeps the plain
// anti-aliasing).
#pragma once

#include <cstdint>

namespace vxm {

struct Character;

class StaticGlyphRenderer {
 public:
  virtual ~StaticGlyphRenderer() = default;

  // The font of the following glyphs (null: none).
  virtual void SetFont(Character* font) = 0;
  // The record colour (R, G, B, A) of the following glyphs.
  virtual void SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
  // Whether a glyph of this size value (its height in twips as the glyph
  // scale gives it) is drawn by the renderer.
  virtual bool Takes(double sizeValue) const = 0;
  // Draws glyph `index` of the font, `height` twips high, its origin at
  // (x, y) in text coordinates; false when the caller must draw its outline.
  virtual bool DrawGlyph(uint32_t index, int32_t height, int32_t x, int32_t y) = 0;
};

}  // namespace vxm
