// Static text drawn with advanced anti-aliasing: the static-text render
// build makes one renderer per build when the object's text settings ask
// for it; each glyph it accepts goes to the distance-field glyph painter
// instead of becoming outline edges.
#pragma once

#include <cstdint>

#include "core/base/matrix.h"
#include "player/display/static_glyph_renderer.h"
#include "player/movie/font_glyphs.h"
#include "text/antialias/advanced_glyph_painter.h"

namespace vxm {

struct Character;
struct RenderState;

class StaticTextGlyphRenderer : public StaticGlyphRenderer {
 public:
  // Glyphs whose height (twips) times the renderer's scale passes this are
  // drawn from their outlines.
  static constexpr double kLargestSize = 5120;

  // A renderer for this build of the object's static text, or null when the
  // text keeps the plain anti-aliasing: the object's render settings are
  // not advanced, the movie is older than version 6, the drawing goes to
  // vector output, the object or an ancestor is a mask, or the state's
  // matrix is not an upright positive scale. `text` is the text matrix (the
  // record's matrix then the state's); both matrices must outlive the
  // renderer. `fillCounter` numbers the glyph fill among the object's fills.
  static StaticTextGlyphRenderer* Create(DisplayObject* object, const RenderState& state, const SMatrix* text,
                                         bool vectorOutput, uint32_t* fillCounter);
  ~StaticTextGlyphRenderer() override = default;
  StaticTextGlyphRenderer(const StaticTextGlyphRenderer&) = delete;
  StaticTextGlyphRenderer& operator=(const StaticTextGlyphRenderer&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // The font of the following glyphs (null: none).
  void SetFont(Character* font) override;
  // The record colour (R, G, B, A) of the following glyphs; the state's
  // colour transform is applied here.
  void SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
  // Whether a glyph of this size value (its height in twips as the glyph
  // scale gives it) is drawn by the renderer.
  bool Takes(double sizeValue) const override { return sizeValue * painter_.yScale <= kLargestSize; }
  // Draws glyph `index` of the font, `height` twips high, its origin at
  // (x, y) in text coordinates. False when the renderer cannot draw this
  // glyph (no code of its own in the font's code table): the caller draws
  // its outline.
  bool DrawGlyph(uint32_t index, int32_t height, int32_t x, int32_t y) override;

  const AaGlyphPainter& painter() const { return painter_; }

 private:
  StaticTextGlyphRenderer(AaSettings* settings, DisplayObject* object, const RenderState& state, const SMatrix* text);

  AaGlyphPainter painter_;
  const RenderState& state_;
  Character* font_ = nullptr;
  FontGlyphs glyphs_{nullptr};
  uint32_t fontHash_ = 0;
  uint8_t colour_[4] = {0, 0, 0, 255};
};

}  // namespace vxm
