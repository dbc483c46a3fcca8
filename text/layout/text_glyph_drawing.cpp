// The painter's drawing of glyph runs, rectangles, boxes and lines: device
// mode hands them to the device painter; with embedded outlines each glyph
// becomes the edges of its outline in the display object's own drawing and
// rectangles, boxes and caret lines go into the field's own drawing; with
// the advanced renderer each glyph becomes a span of its glyph fill.
#include <cmath>
#include <cstdlib>

#include "core/base/float_to_int.h"
#include "core/base/matrix.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/player_core.h"
#include "player/display/rect_outline.h"
#include "player/movie/shape_parser.h"
#include "player/display/shape_render_build.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "render/display/stroker.h"
#include "render/raster/raster_context.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/layout/device_text.h"
#include "text/fields/edit_text.h"
#include "text/layout/embedded_font.h"

namespace vxm {
namespace {

constexpr uint8_t kFontSmallText = 0x20;

// v rounded to a multiple of 20 twips: up from a remainder of 10.
int32_t SnapTo20(int32_t v) {
  // 35 gives 40 and 29 gives 20. The remainder keeps the sign of v, so negative values go toward
  // zero: -35 gives -20.
  const int32_t r = v % 20;
  return r >= 10 ? static_cast<int32_t>((int64_t{v} + 10) / 20 * 20) : v / 20 * 20;
}

// v rounded to a multiple of u: up from a remainder of u / 2.
int32_t SnapToUnit(int32_t v, int32_t u) {
  // u must be above 1: with 1, the remainder 0 already reaches u >> 1, which is 0, and v would
  // move up by one. With u at 4, 6 gives 8 and 5 gives 4.
  const int32_t r = v % u;
  return r >= (u >> 1) ? static_cast<int32_t>(int64_t{v} - r + u) : v - r;
}

// Null when the field, its object or the display list is missing; the outline drawing below then
// does nothing.
EdgeOwner* OwnerOf(const EditText* field) {
  DisplayObject* o = field != nullptr ? field->displayObject : nullptr;
  return o != nullptr && o->displayList != nullptr ? &o->displayList->edgeOwner : nullptr;
}

}  // namespace

// Returns false, with nothing drawn, when the advanced renderer cannot serve this run, and
// DrawGlyphRun then falls back to outlines. True means the run is settled, even when there was no
// glyph table and nothing was drawn.
bool TextPainter::DrawAdvancedGlyphRun(AaGlyphPainter* renderer, double x, int32_t y, const CharCell* cells,
                                       int32_t n, uint32_t color) {
  DisplayObject* object = renderer->object;
  const int version = field->GetMovieVersion();
  if (object == nullptr || version < 8 || !IsAdvancedAntiAliasing(object)) return false;
  int32_t codeTable = 0;
  auto* font = const_cast<Character*>(GetFont(&codeTable));
  const uint32_t fontHash = FontDataHash(font);
  if (font == nullptr || fontHash == 0) return false;
  uint16_t* glyphs = GlyphIndices(cells, n);
  if (glyphs == nullptr) return true;
  // The colour through the field's colour transform, premultiplied.
  const uint32_t word = field->colorTransform.flags != 0 ? field->colorTransform.ApplyToColor(color) : color;
  uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF;
  const uint32_t a = word >> 24;
  // Multiplying by a + 1 and shifting by 8 stands in for a division by 255: 200 at alpha 127 gives
  // 200 * 128 >> 8 = 100. Alpha 255 leaves the channels as they are.
  if (a < 255) r = (r * (a + 1)) >> 8, g = (g * (a + 1)) >> 8, b = (b * (a + 1)) >> 8;
  const uint8_t colour[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  const bool kerning = IsKerning();
  const float letterSpacing = float(field->ScaleToLayout(GetLetterSpacing(), false));
  const float em = float(FontEmSquare(font));
  const int32_t size = static_cast<int32_t>(std::llabs(int64_t{GetSize()}));
  const bool pixelFit = renderer->GetEffectiveGridFit() == kTextGridPixel;
  float penX = static_cast<float>(x);
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t glyph = glyphs[i];
    // A missing glyph draws nothing and does not move the pen, not even by the letter spacing.
    if (glyph == kMissingGlyph) continue;
    renderer->DrawGlyph(font, fontHash, cells[i].ch, colour, size, penX, float(y), false);
    uint16_t advance = 0;
    GlyphAdvance(font, glyph, &advance);
    int32_t adjust = 0;
    if (kerning && i + 1 < n) KerningAdjustment(font, cells[i].ch, cells[i + 1].ch, &adjust);
    float step = float(size) * float(int32_t{advance} + adjust) / em;
    // Read after DrawGlyph, so that the step can follow the fitted glyph: 120 with xScale 2.0,
    // fittedXScale 2.2 and an offset of 0.5 becomes 132 + 10 = 142. Spaces keep the plain step,
    // and the xScale test avoids a division by zero.
    const GlyphMetrics& m = renderer->lastMetrics;
    if (pixelFit && cells[i].ch != ' ' && m.xScale != 0)
      step = step * (m.fittedXScale / m.xScale) + 20.0f * m.xFitOffset;
    penX += letterSpacing + step;
  }
  MemFree(glyphs);
  return true;
}

// Tries the paths in turn: device mode hands the whole run over, the advanced renderer may take
// it, and otherwise each glyph's outline is parsed from the font's movie and built into the
// object's edge list, with one fill shared by the run.
void TextPainter::DrawGlyphRun(double x, int32_t y, const CharCell* cells, int32_t n, uint32_t color,
                               void* glyphRenderer) {
  if (field == nullptr || cells == nullptr || n <= 0) return;
  const int version = field->GetMovieVersion();
  if (mode == kPainterDevice) {
    DrawText(TruncateInt32(x), y, cells, n, color, version);
    return;
  }
  if (glyphRenderer != nullptr && mode == kPainterEmbedded &&
      DrawAdvancedGlyphRun(static_cast<AaGlyphPainter*>(glyphRenderer), x, y, cells, n, color))
    return;
  DisplayObject* object = field->displayObject;
  EdgeOwner* owner = OwnerOf(field);
  if (mode != kPainterEmbedded || object == nullptr || owner == nullptr) return;
  int32_t codeTable = 0;
  const Character* font = GetFont(&codeTable);
  uint16_t* glyphs = font != nullptr ? GlyphIndices(cells, n) : nullptr;
  if (glyphs == nullptr) return;
  FontGlyphs shapes(font);
  FillRecord* fill = field->FillFor(color, &object->renderRecords);
  if (!shapes.valid() || fill == nullptr) {
    MemFree(glyphs);
    return;
  }
  const bool kerning = version >= 8 && IsKerning();
  const int32_t letterSpacing = version >= 8 ? field->ScaleToLayout(GetLetterSpacing(), false) : 0;
  const bool snap = version >= 7 && (font->fontFlags & kFontSmallText) != 0;
  int32_t tx = TruncateInt32(x), ty = y;
  if (snap) tx = SnapTo20(tx), ty = SnapTo20(ty);
  const int32_t em = FontEmSquare(font);
  const int64_t size = std::llabs(int64_t{GetSize()});
  const bool rules8 = object->Version8Rules();
  SMatrix glyph;
  if (rules8) {
    SMatrix::SetFloatScale(float(double(size) / em), float(double(size) / em), &glyph);
  } else {
    // A 16.16 fixed-point scale: size 240 over an em square of 1024 gives 15360, which is
    // 0.234375.
    const int64_t s = size * 65536 / em;
    SMatrix::SetScale(static_cast<int32_t>(s), static_cast<int32_t>(s), &glyph);
  }
  RasterContext* raster = object->GetRasterContext();
  // A raster context without a surface counts as none, and the snapping unit then comes from the
  // edge owner.
  if (raster != nullptr && raster->surface == nullptr) raster = nullptr;
  const int32_t unit = raster != nullptr ? raster->factor : owner->rasterFactor;
  PlayerCore* player = object->displayList->player;
  ShapeParserSettings settings;
  settings.version8Rules = rules8;
  settings.playerVersion = player != nullptr ? player->GetCurrentVersion() : 8;
  settings.factor = owner->rasterFactor;
  // The outlines are read from the font's movie, so that movie's version goes to the parser; the
  // field's version is used only when the font has no movie.
  settings.movieVersion = font->movie != nullptr ? font->movie->CachedVersion() : version;
  ShapeBuildTarget target{owner, &object->edgeList, object->extras().clipDepth != 0, nullptr};
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t g = glyphs[i];
    if (g == kMissingGlyph) continue;
    glyph.tx = tx;
    glyph.ty = ty;
    SMatrix device;
    {
      SMatrix a = glyph, b = field->toDevice;
      SMatrix::Concat(&a, &b, &device);
    }
    // The transform can move a snapped pen off the raster grid, so the origin is snapped again in
    // device units. The test of unit keeps to what SnapToUnit requires.
    if (snap && unit > 1) device.tx = SnapToUnit(device.tx, unit), device.ty = SnapToUnit(device.ty, unit);
    const int32_t position = shapes.ShapePosition(g);
    // A glyph without a shape position skips the drawing but still moves the pen below.
    if (position >= 0 && font->movie != nullptr) {
      ShapeParser parser(settings, font->movie->buffer, shapes.DataEnd(), position, device);
      parser.raster = raster;
      // The text colour is handed in as fill 1, with no line styles, so the outline is filled
      // without styles from the font.
      parser.fills[1] = fill;
      parser.fillCount = 1;
      parser.lineCount = 0;
      parser.winding = true;
      BuildShape(&parser, target, false, true);
      parser.FreeStyles();
    }
    uint16_t advance = 0;
    GlyphAdvance(font, g, &advance);
    int32_t adjust = 0;
    if (kerning && i + 1 < n) KerningAdjustment(font, cells[i].ch, cells[i + 1].ch, &adjust);
    const int64_t w = size * (int64_t{advance} + adjust) / em + letterSpacing;
    // Rounds up to a multiple of 20, so a pen that started on that grid stays on it: 121 gives
    // 140, while 120 stays 120.
    const int64_t step = snap ? (w + 19) / 20 * 20 : w;
    // Unsigned addition wraps on overflow, where signed addition would be undefined.
    tx = static_cast<int32_t>(uint32_t(tx) + uint32_t(static_cast<int32_t>(step)));
  }
  MemFree(glyphs);
}

void TextPainter::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (mode == kPainterDevice) {
    FillRectDevice(x1, y1, x2, y2, color);
    return;
  }
  EdgeOwner* owner = OwnerOf(field);
  if (mode != kPainterEmbedded || owner == nullptr) return;
  FillRecord* fill = field->FillFor(color, reinterpret_cast<FillRecord**>(&field->drawFills));
  if (fill == nullptr) return;
  SRect rect;
  SRect::FromPoints(x1, y1, x2, y2, &rect);
  BuildRectOutline(rect, field->toDevice, fill, owner, reinterpret_cast<RasterEdge**>(&field->drawItems), nullptr);
}

// Device mode draws the outline as four lines running head to tail round the box; embedded mode
// strokes a single rectangle outline. In both, the fill is issued before the line.
void TextPainter::DrawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t lineColor, uint32_t fillColor,
                          bool drawLine, bool drawFill) {
  if (mode == kPainterDevice) {
    if (drawFill) FillRect(x1, y1, x2, y2, fillColor);
    if (drawLine) {
      DrawLine(x1, y1, x2, y1, lineColor, 0);
      DrawLine(x2, y1, x2, y2, lineColor, 0);
      DrawLine(x2, y2, x1, y2, lineColor, 0);
      DrawLine(x1, y2, x1, y1, lineColor, 0);
    }
    return;
  }
  EdgeOwner* owner = OwnerOf(field);
  if (mode != kPainterEmbedded || owner == nullptr) return;
  if (drawFill) FillRect(x1, y1, x2, y2, fillColor);
  if (!drawLine) return;
  FillRecord* fill = field->FillFor(lineColor, reinterpret_cast<FillRecord**>(&field->drawFills));
  if (fill == nullptr) return;
  auto** items = reinterpret_cast<RasterEdge**>(&field->drawItems);
  Stroker stroker(owner, items, 0, 256);
  SRect rect;
  SRect::FromPoints(x1, y1, x2, y2, &rect);
  BuildRectOutline(rect, field->toDevice, fill, owner, items, &stroker);
}

// ownDrawing picks the fill list and the edge list together: either the field's own pair or the
// object's pair, which also takes the glyphs. The two must match, so that edges and the fill they
// use stay in the same drawing.
void DeviceText::DrawOutlineLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, bool ownDrawing) {
  EdgeOwner* owner = OwnerOf(field);
  DisplayObject* object = field != nullptr ? field->displayObject : nullptr;
  if (mode != kPainterEmbedded || owner == nullptr || object == nullptr) return;
  FillRecord** fills = ownDrawing ? reinterpret_cast<FillRecord**>(&field->drawFills) : &object->renderRecords;
  RasterEdge** edges = ownDrawing ? reinterpret_cast<RasterEdge**>(&field->drawItems) : &object->edgeList;
  FillRecord* fill = field->FillFor(color, fills);
  if (fill == nullptr) return;
  SPoint a, b;
  // Both ends are transformed before stroking, so the width of 1 is not scaled by toDevice.
  SMatrix::TransformPoint(field->toDevice, {x1, y1}, &a);
  SMatrix::TransformPoint(field->toDevice, {x2, y2}, &b);
  Stroker stroker(owner, edges, 0, 256);
  stroker.SetWidth(1, fill);
  stroker.AddCurve(Curve::MakeLine(a, b));
  stroker.EndStroke();
}

// Each call puts a new mask fill at the head of the field's clipFills and adds the rectangle's
// outline, mapped through toDevice, to clipItems. When no fill record can be had, the clip lists
// stay as they were.
void DeviceText::AddClipRect(const SRect& rect) {
  EdgeOwner* owner = OwnerOf(field);
  DisplayObject* object = field != nullptr ? field->displayObject : nullptr;
  if (owner == nullptr || object == nullptr) return;
  auto** fills = reinterpret_cast<FillRecord**>(&field->clipFills);
  FillRecord* mask = NewFillRecord(object->GetRasterContext());
  if (mask == nullptr) return;
  mask->kind = kFillClipMask;
  mask->transparent = 1;
  // The old head is linked in before the new record replaces it; the other order would lose the
  // rest of the list.
  mask->chain = *fills;
  *fills = mask;
  if (mask->context != nullptr && mask->context->surface != nullptr) mask->Prepare();
  BuildRectOutline(rect, field->toDevice, mask, owner, reinterpret_cast<RasterEdge**>(&field->clipItems), nullptr);
}

}  // namespace vxm
