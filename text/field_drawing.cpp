// The drawings of a text field with embedded outlines: fill records by
// colour, releasing both drawings, and the choice of the glyph renderer.
#include <algorithm>

#include "player/display_list.h"
#include "player/display_object.h"
#include "player/shape_parser.h"
#include "render/display/edge_builder.h"
#include "render/raster/fill_record.h"
#include "render/raster/lane_color.h"
#include "render/raster/raster_context.h"
#include "text/edit_text.h"

namespace vxm {

// Returns the list's solid fill of this colour, or puts a new one at the head. The comparison uses
// the transformed, premultiplied colour, so two input colours that end up equal share one record.
FillRecord* EditText::FillFor(uint32_t color, FillRecord** list) {
  if (list == nullptr || displayObject == nullptr || displayObject->extras().clipDepth != 0) return nullptr;
  const uint32_t word = colorTransform.flags != 0 ? colorTransform.ApplyToColor(color) : color;
  uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF;
  const uint32_t a = word >> 24;
  // Premultiplies by alpha: with alpha 127, a channel of 255 becomes 255 * 128 / 256 = 127.
  if (a < 255) r = r * (a + 1) / 256, g = g * (a + 1) / 256, b = b * (a + 1) / 256;
  const LaneColor lanes = LaneColor::Make(b, g, r, a);
  uint32_t largest = 0;
  for (FillRecord* f = *list; f != nullptr; f = f->chain) {
    if (f->kind == kFillSolid && f->colour.bg == lanes.bg && f->colour.ra == lanes.ra) return f;
    // Tracks the highest low half of the keys so that a new fill gets the next number: keys 1, 2
    // and 3 lead to 4, and an empty list starts at 1.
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
  // Without a raster surface the fill is still returned, but not prepared.
  if (raster != nullptr && raster->surface != nullptr) fill->Prepare();
  return fill;
}

// Edges are released through the display list's edge owner, while the fills need no owner.
// Clearing all four pointers makes HasDrawing false until something is built again.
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
  ChooseGlyphRenderer();
}

bool EditText::HasDrawing() const {
  return drawItems != nullptr || drawFills != nullptr || clipItems != nullptr || clipFills != nullptr;
}

void EditText::ChooseGlyphRenderer() {
  // This build has no distance-field glyph renderer: every embedded field
  // draws its glyphs as outlines.
  glyphRenderer = nullptr;
  glyphRendererOn = 0;
}

}  // namespace vxm
