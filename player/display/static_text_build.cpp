// The render data of static text: every glyph of the text records becomes
// the edges of its outline in the record's colour (or in the clip-mask fill
// of a mask), or, when the text's settings ask for advanced anti-aliasing,
// a glyph of the distance-field painter; the highlight rectangles of
// selected glyphs lie behind them.
// Also the glyph metrics and the selection entries of the text-snapshot
// object.
#include <memory>

#include "core/base/matrix.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/player_core.h"
#include "player/display/rect_outline.h"
#include "player/display/render_state.h"
#include "player/movie/shape_parser.h"
#include "player/display/shape_render_build.h"
#include "player/movie/sprite.h"
#include "player/movie/static_text_records.h"
#include "player/display/static_glyph_renderer.h"
#include "player/display/static_text_selection.h"
#include "player/text_services.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// The glyph matrix {s, 0, 0, s, x, y} followed by the text matrix.
void GlyphMatrix(const SMatrix& scale, int32_t x, int32_t y, const SMatrix& text, SMatrix* out) {
  SMatrix g = scale, t = text;
  g.tx = x;
  g.ty = y;
  SMatrix::Concat(&g, &t, out);
}

}  // namespace

// Walks the text records while carrying font, colour, scale and pen position from one to the next,
// because a record states only what changes. Edges land in edgeList and fills in renderRecords; an
// early return leaves what was built up to then in both.
void DisplayObject::BuildStaticText(const RenderState& state) {
  StaticTextReader records(character);
  if (!records.valid() || displayList == nullptr) return;
  EdgeOwner& owner = displayList->edgeOwner;
  RasterContext* raster = GetRasterContext();
  if (raster != nullptr && raster->surface == nullptr) raster = nullptr;
  const bool rules8 = Version8Rules();
  PlayerCore* player = displayList->player;

  SMatrix text;
  {
    SMatrix local = records.matrix, outer = state.matrix;
    SMatrix::Concat(&local, &outer, &text);
  }

  uint32_t order = 1;
  const bool isMask = extras().clipDepth != 0;
  FillRecord* maskFill = nullptr;
  if (isMask) {
    // One clip-mask fill serves the whole text when it is a mask: colour starts out as this record
    // and colour changes create no others.
    maskFill = NewObjectFill(raster, &renderRecords, true);
    if (maskFill == nullptr) return;
    if (raster != nullptr) maskFill->Prepare();
  }

  auto* selection = static_cast<const StaticTextSelection*>(extras().staticTextSelection);
  FillRecord* highlight = nullptr;
  if (selection != nullptr && selection->selectedCount > 0 && !owner.vectorOutput) {
    // Created before the text colours, so it takes the first order number and the glyph fills
    // follow with higher ones. The renderer below is given the same counter and continues that
    // sequence.
    highlight = NewColorFill(raster, &renderRecords, selection->red, selection->green, selection->blue,
                             selection->alpha, &state.colorTransform, &order);
  }

  // Advanced anti-aliasing: one glyph renderer for this build.
  std::unique_ptr<StaticGlyphRenderer> renderer(
      InstalledTextServices().newStaticGlyphRenderer(this, state, &text, owner.vectorOutput, &order));

  ShapeParserSettings settings;
  settings.version8Rules = rules8;
  settings.playerVersion = player != nullptr ? player->GetCurrentVersion() : 8;
  settings.factor = owner.rasterFactor;
  ShapeBuildTarget target{&owner, &edgeList, isMask, nullptr};

  const Character* font = nullptr;
  FontGlyphs glyphs(nullptr);
  // Null for an ordinary text until a colour record arrives; glyphs before that get no outline.
  FillRecord* colour = maskFill;
  SMatrix scale;
  double sizeValue = 0;  // the glyph scale times the em square
  int32_t height = 0;    // twips
  uint32_t x = 0, y = 0;  // twips; advances wrap like the 32-bit sums they are
  uint32_t glyphNumber = 0;
  TextRecordFields record;
  while (records.NextRecord(&record)) {
    if (record.flags & TextRecordFields::kFont) {
      font = character->movie->FindCharacter(record.fontId);
      glyphs = FontGlyphs(font);
      // With no usable font the glyphs are still read and their advances added, but nothing is
      // drawn for them.
      if (!glyphs.valid()) font = nullptr;
      if (renderer) renderer->SetFont(const_cast<Character*>(font));
    }
    if (record.flags & TextRecordFields::kColour) {
      if (renderer) renderer->SetColour(record.red, record.green, record.blue, record.alpha);
      if (!isMask) {
        colour = NewColorFill(raster, &renderRecords, record.red, record.green, record.blue, record.alpha,
                              &state.colorTransform, &order);
        if (colour == nullptr) return;
      }
    }
    // Offsets replace the pen position rather than add to it. A record without one continues where
    // the last glyph ended.
    if (record.flags & TextRecordFields::kXOffset) x = static_cast<uint32_t>(int32_t{record.x});
    if (record.flags & TextRecordFields::kYOffset) y = static_cast<uint32_t>(int32_t{record.y});
    if (record.flags & TextRecordFields::kFont) {
      const int32_t em = glyphs.valid() ? glyphs.EmSquare() : 1024;
      height = record.height;
      if (rules8) {
        const float s = float(double(record.height) / em);
        SMatrix::SetFloatScale(s, s, &scale);
        sizeValue = double(s) * em;
      } else {
        // The integer division truncates before the multiplication. With em 1024 and height 240
        // the scale is 64 * 240 = 15360, exactly 240 / 1024; an em of 20480 would give 3 * 240 =
        // 720 and a sizeValue of 225 instead of 240. sizeValue comes from the resulting scale, so
        // Takes judges the size really drawn.
        const int32_t s = (65536 / em) * int32_t{record.height};
        SMatrix::SetScale(s, s, &scale);
        sizeValue = double(s) / 65536.0 * em;
      }
    }
    // glyphNumber runs on across records and also counts skipped glyphs, since the selection is
    // indexed by position in the whole text.
    for (uint32_t i = 0; i < record.glyphCount; ++i, ++glyphNumber) {
      uint32_t index = 0;
      int32_t advance = 0;
      if (!records.NextGlyph(&index, &advance)) return;
      const int32_t gx = static_cast<int32_t>(x), gy = static_cast<int32_t>(y);
      // The pen moves before any of the skips below; otherwise an undrawable glyph would pull the
      // rest of the line back.
      x += static_cast<uint32_t>(advance);
      if (font == nullptr || index >= glyphs.GlyphLimit()) continue;
      SMatrix g;
      GlyphMatrix(scale, gx, gy, text, &g);
      SRect box;
      if (highlight != nullptr && selection->IsSelected(glyphNumber) && GetStaticGlyphMetrics(font, index, &box)) {
        // The negative inset widens the box by 32 glyph units on each side. Drawing it through g
        // gives the highlight the glyph's scale and position.
        SRect::Inset(-32, &box);
        BuildRectOutline(box, g, highlight, &owner, &edgeList, nullptr);
      }
      const int32_t position = glyphs.ShapePosition(index);
      // Tested after the highlight, so that a selected glyph without an outline, such as a space,
      // is still marked.
      if (position < 0 || colour == nullptr) continue;
      // When the renderer declines the size or the glyph, the outline path below draws it.
      if (renderer && renderer->Takes(sizeValue) && renderer->DrawGlyph(index, height, gx, gy)) continue;
      settings.movieVersion = font->movie->CachedVersion();
      ShapeParser parser(settings, font->movie->buffer, glyphs.DataEnd(), position, g);
      parser.raster = raster;
      parser.colorTransform = state.colorTransform;
      // Glyph outlines bring no styles of their own, so the current colour is installed as fill 1
      // and BuildShape is called without styles or strokes. With winding set, a lone fill gets
      // rule 2, which keeps overlapping contours of the same direction filled.
      parser.fills[1] = colour;
      parser.fillCount = 1;
      parser.lineCount = 0;
      parser.winding = true;
      BuildShape(&parser, target, false, true);
    }
  }
}

// The box is relative to the glyph's origin on the baseline, with y growing downwards: ascent 800,
// descent 200 and advance 500 give x from 0 to 500 and y from -800 to 200. On failure out is left
// untouched.
bool DisplayObject::GetStaticGlyphMetrics(const Character* font, uint32_t index, SRect* out) const {
  if (character == nullptr || character->kind != kCharStaticText) return false;
  FontGlyphs glyphs(font);
  uint16_t ascent = 0, descent = 0, advance = 0;
  if (!glyphs.LayoutMetrics(index, &ascent, &descent, &advance)) return false;
  *out = SRect{0, int32_t{advance}, -int32_t{ascent}, int32_t{descent}};
  return true;
}

StaticTextSelection* DisplayObject::EnsureTextSelection(uint32_t count) {
  if (character == nullptr || character->kind != kCharStaticText) return nullptr;
  auto* current = static_cast<StaticTextSelection*>(extras().staticTextSelection);
  if (current != nullptr && current->glyphCount == count) return current;
  StaticTextSelection* fresh = StaticTextSelection::Create(count, current);
  if (fresh == nullptr) return nullptr;
  SetStaticTextSelection(fresh);
  // Reading the field back shows whether the new selection was really stored. If not, it is freed
  // here and the old one stays in place.
  if (extras().staticTextSelection != fresh) {
    StaticTextSelection::Free(fresh);
    return nullptr;
  }
  // The old selection is freed last, because Create receives it and the object refers to it until
  // the replacement is stored.
  StaticTextSelection::Free(current);
  return fresh;
}

void DisplayObject::SetTextSelection(uint32_t count, uint32_t from, uint32_t to, bool selected) {
  // The range includes both ends. Requiring to < count keeps the byte index in bounds and lets the
  // loop's i <= to end, as to cannot be the largest 32-bit value.
  if (from >= count || to >= count || from > to) return;
  StaticTextSelection* s = EnsureTextSelection(count);
  if (s == nullptr) return;
  bool changed = false;
  const uint8_t value = selected ? 1 : 0;
  for (uint32_t i = from; i <= to; ++i) {
    if (s->bytes()[i] == value) continue;
    s->bytes()[i] = value;
    changed = true;
  }
  if (!changed) return;
  // BuildStaticText creates the highlight from selectedCount, so the count must follow the bytes
  // before a redraw is requested. An unchanged selection has already returned and causes no
  // redraw.
  s->Recount();
  if (displayList != nullptr) displayList->needsUpdate = true;
  Invalidate();
}

}  // namespace vxm
