/*
 * Decides whether an object's static text can go to the glyph painter, and feeds it glyph by
 * glyph. Create applies the conditions and starts the painter, so a renderer it returns is ready
 * to draw. SetFont and SetColour then leave state that each later DrawGlyph call uses. A false
 * result from DrawGlyph hands that one glyph back to the caller, so a single text can mix both
 * ways of drawing.
 */
#include "text/antialias/static_text_aa.h"

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/display/render_state.h"
#include "player/movie/sprite.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/player_text_calls.h"

namespace vxm {
namespace {

// An upright matrix of positive x and y scales: no rotation, no skew, no flip.
bool IsUprightScale(const SMatrix& m) {
  if (m.IsFloat()) return m.b == 0 && m.c == 0 && m.Af() > 0 && m.Df() > 0;
  return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
}

bool MaskedOrMask(const DisplayObject* object) {
  for (const DisplayObject* a = object; a != nullptr; a = a->parent) {
    if (a->extras().clipDepth != 0 || (a->flags & kObjScriptMask) != 0) return true;
  }
  return false;
}

// The glyph's code, when the code leads back to this glyph: the painter
// finds a glyph by its code, so a code that an earlier glyph also carries
// (or none at all) would draw the wrong one.
bool OwnCode(const FontGlyphs& glyphs, uint32_t index, uint16_t* code) {
  if (!glyphs.CodeAt(index, code)) return false;
  // Of several glyphs with the same code, the lowest index keeps it. If glyphs 3 and 7 both carry
  // code 65, glyph 3 passes and glyph 7 is refused.
  for (uint32_t i = 0; i < index; ++i) {
    uint16_t other = 0;
    if (glyphs.CodeAt(i, &other) && other == *code) return false;
  }
  return true;
}

}  // namespace

// Being noexcept, this may return null; the new expression then skips the constructor and yields
// null, which Create tests for.
void* StaticTextGlyphRenderer::operator new(size_t size) noexcept { return MemAlloc(size); }
void StaticTextGlyphRenderer::operator delete(void* pointer) { MemFree(pointer); }

StaticTextGlyphRenderer::StaticTextGlyphRenderer(AaSettings* settings, DisplayObject* object,
                                                 const RenderState& state, const SMatrix* text)
    : painter_(settings, object, nullptr, text, object->character, &state.matrix), state_(state) {}

StaticTextGlyphRenderer* StaticTextGlyphRenderer::Create(DisplayObject* object, const RenderState& state,
                                                         const SMatrix* text, bool vectorOutput,
                                                         uint32_t* fillCounter) {
  if (object == nullptr || text == nullptr || vectorOutput || object->character == nullptr) return nullptr;
  const Sprite* movie = object->character->movie;
  if (movie == nullptr || movie->CachedVersion() < 6) return nullptr;
  if (!IsAdvancedAntiAliasing(object) || MaskedOrMask(object) || !IsUprightScale(state.matrix)) return nullptr;
  AaSettings* settings = GetTextAaSettings(object->GetPlayer());
  if (settings == nullptr) return nullptr;
  auto* renderer = new StaticTextGlyphRenderer(settings, object, state, text);
  if (renderer == nullptr) return nullptr;
  // A painter that does not begin takes the renderer with it, so the caller never holds one that
  // cannot draw.
  if (renderer->painter_.Begin(false, false, fillCounter) == nullptr) {
    delete renderer;
    return nullptr;
  }
  return renderer;
}

void StaticTextGlyphRenderer::SetFont(Character* font) {
  // The hash is computed again only when the font pointer changes, so records that share a font
  // cost nothing here.
  if (font == font_) return;
  font_ = font;
  glyphs_ = FontGlyphs(font);
  fontHash_ = font != nullptr ? FontDataHash(font) : 0;
}

void StaticTextGlyphRenderer::SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  // Red sits in the low byte and alpha in the top one, the order in which the mapped word is taken
  // apart below.
  const uint32_t word = uint32_t{alpha} << 24 | uint32_t{blue} << 16 | uint32_t{green} << 8 | red;
  const uint32_t mapped = state_.colorTransform.ApplyToColor(word);
  uint32_t r = mapped & 0xFF, g = (mapped >> 8) & 0xFF, b = (mapped >> 16) & 0xFF;
  const uint32_t a = mapped >> 24;
  // With alpha 127, a red of 200 becomes 200 * 128 >> 8 = 100. Alpha 255 would multiply by 256 and
  // change nothing, so it is skipped.
  if (a < 255) r = (r * (a + 1)) >> 8, g = (g * (a + 1)) >> 8, b = (b * (a + 1)) >> 8;  // premultiplied
  colour_[0] = uint8_t(r), colour_[1] = uint8_t(g), colour_[2] = uint8_t(b), colour_[3] = uint8_t(a);
}

bool StaticTextGlyphRenderer::DrawGlyph(uint32_t index, int32_t height, int32_t x, int32_t y) {
  // A zero hash counts as no font, even when the font pointer is set.
  if (font_ == nullptr || fontHash_ == 0) return false;
  uint16_t code = 0;
  if (!OwnCode(glyphs_, index, &code)) return false;
  painter_.DrawGlyph(font_, fontHash_, code, colour_, height, float(x), float(y), false);
  return true;
}

StaticGlyphRenderer* text_impl::NewStaticGlyphRenderer(DisplayObject* object, const RenderState& state,
                                                      const SMatrix* text, bool vectorOutput, uint32_t* fillCounter) {
  return StaticTextGlyphRenderer::Create(object, state, text, vectorOutput, fillCounter);
}

}  // namespace vxm
