// The drawings of a text field with embedded outlines: fill records by
// colour, releasing both drawings, and the choice of the advanced glyph
// renderer.
#include <algorithm>
#include <cmath>

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/shape_parser.h"
#include "render/display/edge_builder.h"
#include "render/raster/fill_record.h"
#include "render/raster/lane_color.h"
#include "render/raster/raster_context.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/fields/edit_text.h"

namespace vxm {

FillRecord* EditText::FillFor(uint32_t color, FillRecord** list) {
  if (list == nullptr || displayObject == nullptr || displayObject->extras().clipDepth != 0) return nullptr;
  const uint32_t word = colorTransform.flags != 0 ? colorTransform.ApplyToColor(color) : color;
  uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF;
  const uint32_t a = word >> 24;
  if (a < 255) r = r * (a + 1) / 256, g = g * (a + 1) / 256, b = b * (a + 1) / 256;
  const LaneColor lanes = LaneColor::Make(b, g, r, a);
  uint32_t largest = 0;
  for (FillRecord* f = *list; f != nullptr; f = f->chain) {
    if (f->kind == kFillSolid && f->colour.bg == lanes.bg && f->colour.ra == lanes.ra) return f;
    largest = std::max(largest, f->key & 0xFFFF);
  }
  RasterContext* raster = displayObject->GetRasterContext();
  FillRecord* fill = NewFillRecord(raster);
  if (fill == nullptr) return nullptr;
  fill->AllocKindData(kFillSolid);
  fill->key = largest + 1;
  fill->colour = lanes;
  fill->transparent = a < 255 ? 1 : 0;
  fill->chain = *list;
  *list = fill;
  if (raster != nullptr && raster->surface != nullptr) fill->Prepare();
  return fill;
}

void EditText::ResetDrawing() {
  EdgeOwner* owner =
      displayObject != nullptr && displayObject->displayList != nullptr ? &displayObject->displayList->edgeOwner : nullptr;
  if (owner != nullptr) {
    FreeEdgeChain(owner, static_cast<RasterEdge*>(drawItems));
    FreeEdgeChain(owner, static_cast<RasterEdge*>(clipItems));
  }
  drawItems = clipItems = nullptr;
  FreeFillChain(static_cast<FillRecord*>(drawFills));
  FreeFillChain(static_cast<FillRecord*>(clipFills));
  drawFills = clipFills = nullptr;
  // The renderer goes with the drawing; the next Draw chooses it again. (It
  // is not chosen here: this runs while the object is torn down too, when
  // the field can no longer be measured.)
  DropGlyphRenderer();
}

void EditText::DropGlyphRenderer() {
  delete static_cast<AaGlyphPainter*>(glyphRenderer);
  glyphRenderer = nullptr;
  glyphRendererOn = 0;
}

bool EditText::HasDrawing() const {
  return drawItems != nullptr || drawFills != nullptr || clipItems != nullptr || clipFills != nullptr;
}

void EditText::ChooseGlyphRenderer() {
  DropGlyphRenderer();
  preciseLayout = 0;
  DisplayObject* o = displayObject;
  if ((flags & kEditEmbedFonts) == 0 || o == nullptr || GetMovieVersion() < 8 || !IsAdvancedAntiAliasing(o)) return;
  for (const DisplayObject* a = o; a != nullptr; a = a->parent) {
    if (a->extras().clipDepth != 0 || (a->flags & kObjScriptMask) != 0 || a->IsCacheRequested()) return;
  }
  // Skewed: the two columns are not at right angles.
  const double a = toDevice.GetA(), b = toDevice.GetB(), c = toDevice.GetC(), d = toDevice.GetD();
  if (std::fabs(a * c + b * d) > 1e-9 * (a * a + b * b + c * c + d * d)) return;
  const RasterContext* raster = o->GetRasterContext();
  const double units = raster != nullptr && raster->factor > 0 ? raster->factor : 1;
  const double scale = std::hypot(c, d) * 20.0 / units;
  if (maxLineHeight == -1) {
    int32_t tallest = 0;
    for (int32_t li = std::max(scroll, int32_t{0}); li < lineCount; ++li) {
      LineMetrics m;
      EnsureLineMetrics(li, &m);
      tallest = std::max(tallest, m.height);
    }
    maxLineHeight = static_cast<int32_t>(std::min(tallest * scale, 2147483647.0));
  }
  if (maxLineHeight > 5120) return;
  AaSettings* settings = GetTextAaSettings(player != nullptr ? player : o->GetPlayer());
  if (settings == nullptr) return;
  glyphRenderer = new AaGlyphPainter(settings, o, this, &toDevice, nullptr, nullptr);
  glyphRendererOn = glyphRenderer != nullptr ? 1 : 0;
  preciseLayout = glyphRendererOn;
}

AaGlyphPainter* EditText::LayoutGlyphRenderer() {
  if (glyphRendererOn != 0) return static_cast<AaGlyphPainter*>(glyphRenderer);
  if (preciseLayout == 0) return nullptr;
  ChooseGlyphRenderer();
  return GlyphPainter();
}

void EditText::RemeasureAllLines() {
  for (int32_t i = 0; i < lineCount; ++i) lines[i]->DropCache();
  maxLineWidth = -1;
  autoSizeValid = 0;
  if (lineCount > 0) Relayout(0, 0);
  scroll = std::clamp(scroll, int32_t{0}, GetMaxScroll());
}

AaGlyphPainter* EditText::GlyphPainter() const {
  return glyphRendererOn != 0 ? static_cast<AaGlyphPainter*>(glyphRenderer) : nullptr;
}

}  // namespace vxm
