/*
 * Draws the embedded-font glyphs of one display object through a glyph fill, using a cached
 * distance field per glyph. The constructor breaks the matrix into device terms, scales and an
 * angle; Begin settles the sub-pixel mode, works out the bounds and opens the fill; DrawGlyph then
 * places each glyph and adds a span to that fill's run state. Without a fill, DrawGlyph still
 * caches and measures but adds no span. The grid fit is read from the object's render settings for
 * each glyph, so SetGridFit affects later DrawGlyph calls.
 */
#include "text/antialias/advanced_glyph_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/player_globals.h"
#include "player/display/rect_outline.h"
#include "player/display/shape_render_build.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"
#include "render/raster/raster_context.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter_field.h"
#include "text/antialias/distance_field_level.h"
#include "text/fields/edit_text.h"
#include "text/layout/embedded_font.h"
#include "text/antialias/glyph_run_state.h"

namespace vxm {
namespace {

constexpr int32_t kBoundsMargin = 60;  // twips
constexpr double kDegreesPerRadian = 57.306590257879655;

float Nearest(float v) { return std::nearbyint(v); }

// The result is at least 1, so the constructor can divide by it; a factor of zero or less in one
// source moves on to the next.
int32_t RasterFactor(const DisplayObject* object) {
  if (object == nullptr) return 1;
  const RasterContext* raster = object->GetRasterContext();
  if (raster != nullptr && raster->factor > 0) return raster->factor;
  const DisplayList* list = object->displayList;
  return list != nullptr && list->edgeOwner.rasterFactor > 0 ? list->edgeOwner.rasterFactor : 1;
}

}  // namespace

void* AaGlyphPainter::operator new(size_t size) noexcept { return MemAlloc(size); }
void AaGlyphPainter::operator delete(void* pointer) { MemFree(pointer); }

Sprite* AaRootOf(const DisplayObject* object) {
  if (object == nullptr) return nullptr;
  const TimelineThread* t = object->GetActionTarget();
  if (t == nullptr) t = object->timeline;
  if (t == nullptr && object->parent != nullptr) t = object->parent->timeline;
  if (t != nullptr && t->movie != nullptr) return t->movie;
  return DefiningRoot(object);
}

bool AaFontName(const Character* font, char name[256]) {
  name[0] = 0;
  if (font == nullptr) return false;
  FontGlyphs glyphs(font);
  uint8_t flags = 0;
  // A lookup that succeeds with an empty name also falls through to the stored name.
  if (glyphs.InfoName(name, &flags) && name[0] != 0) return true;
  return StoredFontName(font, name);
}

AaGlyphPainter::AaGlyphPainter(AaSettings* s, DisplayObject* o, EditText* f, const SMatrix* m, const void* w1,
                               const void* w2)
    : object(o), field(f), matrix(m), word1(w1), word2(w2), settings(s) {
  bounds.SetEmpty();
  if (matrix == nullptr) return;
  float terms[6];
  SMatrix::ToFloatArray(*matrix, terms);
  const float factor = float(RasterFactor(object));
  for (int i = 0; i < 6; ++i) device[i] = terms[i] / factor;
  // Twenty twips make a pixel, and the factor turns raster units into device pixels. An unrotated
  // term of 0.2 at factor 4 gives 0.2 * 20 / 4 = 1.
  xScale = std::sqrt(terms[0] * terms[0] + terms[1] * terms[1]) * 20.0f / factor;
  yScale = std::sqrt(terms[2] * terms[2] + terms[3] * terms[3]) * 20.0f / factor;
  angle = -std::atan2(terms[1], terms[0]);
}

GlyphRunState* AaGlyphPainter::state() const {
  if (fill == nullptr || fill->kindData == nullptr) return nullptr;
  return static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(fill->kindData));
}

uint32_t AaGlyphPainter::GetEffectiveGridFit() const {
  const TextRenderSettings* s = GetTextRenderSettings(object);
  return s != nullptr ? s->GetGridFitType() : kTextGridPixel;
}

void AaGlyphPainter::SetGridFit(uint32_t type) {
  // This writes the object's shared record, so the value outlives the painter until it is set back
  // or the record is rebuilt.
  if (TextRenderSettings* s = GetTextRenderSettings(object)) s->gridFitType = type;
}

FillRecord* AaGlyphPainter::Begin(bool boundsOnly, bool noSubPixel, uint32_t* fillCounter) {
  GetTextRenderSettings(object);
  subPixel = settings != nullptr ? settings->subPixel : 0;
  // The drawing's area: the field's bounds (or the object's own) with a margin.
  SRect area;
  area.SetEmpty();
  if (field != nullptr) area = field->bounds;
  else if (object != nullptr) area = object->GetOwnBounds(false);
  // A static text's bounds lie in the object's space, not the text's: they
  // go through the object's matrix (the second caller word).
  const SMatrix* areaMatrix = field == nullptr && word2 != nullptr ? static_cast<const SMatrix*>(word2) : matrix;
  if (!area.IsEmpty() && areaMatrix != nullptr) {
    // The margin, three pixels' worth of twips, is added before the transform, so it scales and
    // turns with the text.
    area.xmin -= kBoundsMargin, area.ymin -= kBoundsMargin;
    area.xmax += kBoundsMargin, area.ymax += kBoundsMargin;
    SMatrix::TransformRect(*areaMatrix, area, &bounds);
  } else {
    bounds.SetEmpty();
  }
  if (boundsOnly || object == nullptr || object->displayList == nullptr) return nullptr;
  RasterContext* raster = object->GetRasterContext();
  if (noSubPixel) {
    subPixel = 0;
  } else if (subPixel != 0) {
    const PixelSurface* target = raster != nullptr ? raster->surface : nullptr;
    // Any rotation turns sub-pixel drawing off, quarter turns included, because the test is on the
    // exact angle and not on axis alignment.
    if ((target != nullptr && target->format == kFormat32Alpha) || angle != 0) subPixel = 0;
  }
  uint32_t order = 0;
  if (fillCounter == nullptr) {
    // Without a caller's counter, numbering starts one above the highest low half among the
    // existing keys: with 3 and 7 present it starts at 8.
    for (FillRecord* f = object->renderRecords; f != nullptr; f = f->chain) order = std::max(order, (f->key & 0xFFFF) + 1);
    fillCounter = &order;
  }
  fill = NewGlyphFill(raster, &object->renderRecords, fillCounter, subPixel != 0);
  if (fill == nullptr) return nullptr;
  if (GlyphRunState::AttachTo(fill) == nullptr) return fill;  // a fill without spans draws nothing
  // Bounds are non-empty only when the branch above tested areaMatrix, so the pointer is not null
  // here. The area passed on already includes the margin.
  if (!bounds.IsEmpty()) BuildRectOutline(area, *areaMatrix, fill, &object->displayList->edgeOwner, &object->edgeList, nullptr);
  if (raster != nullptr && raster->surface != nullptr) fill->Prepare();
  return fill;
}

void AaGlyphPainter::DrawGlyph(Character* font, uint32_t fontHash, uint16_t glyphCode, const uint8_t colour[4],
                               int32_t height, float x, float y, bool noSpan) {
  if (settings == nullptr || font == nullptr || object == nullptr) {
    ++glyphsSkipped;
    return;
  }
  Sprite* root = AaRootOf(object);
  PlayerGlobals* globals = settings->globals != nullptr ? settings->globals : ProcessPlayerGlobals();
  // Held to the end of the call, because a field found in the cache is used after the lookup and a
  // flush in between would leave it dangling. The mutex is recursive, so a thread that already
  // holds it may enter.
  std::lock_guard<std::recursive_mutex> hold(globals->contextLock);

  // Height in twips times 0.05 is pixels: 240 twips at a y scale of 1 give 12.
  const float size = float(height) * yScale * 0.05f;
  const uint32_t gridFit = GetEffectiveGridFit();
  float drawAngle = angle;
  if (gridFit != kTextGridNone && drawAngle > -0.001f && drawAngle < 0.001f) drawAngle = 0;
  GlyphRunState* run = state();
  // Done once per owner, so the first glyph's angle, scales and fits stand for the run; a grid fit
  // changed midway does not reach it.
  if (run != nullptr && run->owner != object) {
    run->angle = drawAngle;
    run->xScale = xScale;
    run->yScale = yScale;
    run->owner = object;
    run->gridFit = static_cast<uint8_t>(gridFit);
    run->subPixel = static_cast<uint8_t>(subPixel == 7 ? 0 : subPixel);
  }

  // The font's table: the built-in one is kept in the font; a movie's own
  // is looked up again each time (it goes with its movie).
  const AaFontTable* table = static_cast<const AaFontTable*>(font->aaFontTable);
  if (table == nullptr) {
    char name[256];
    AaFontTable* chosen = SelectFontTable(settings, root, AaFontName(font, name) ? name : nullptr, font);
    // Comparing addresses tells a built-in table from a movie's own one of the same name and
    // style.
    if (chosen != nullptr && FindFontTable(&settings->builtinTables, chosen->name.Data(), chosen->style) == chosen)
      font->aaFontTable = chosen;
    table = chosen;
  }
  if (table == nullptr) {
    ++glyphsSkipped;
    return;
  }

  const uint32_t colorType = ColorTypeOf(colour[0], colour[1], colour[2]);
  AaTableRecord working;
  // With no run, as when only measuring, the null settings mean a thickness and sharpness of 0.
  ChooseWorkingRecord(settings, table, object, run != nullptr ? GetTextRenderSettings(object) : nullptr, size,
                      colorType, &working);

  // The pen in device pixels, snapped on axis-aligned text.
  float penX = device[0] * x + device[2] * y + device[4];
  float penY = device[1] * x + device[3] * y + device[5];
  // The angle is rounded to whole degrees first, so a turn of 89.8 degrees still snaps.
  if (std::lround(double(drawAngle) * kDegreesPerRadian) % 90 == 0) {
    // Both forms add half a pixel and differ in the step, an eighth for pixel fitting and a
    // quarter otherwise: 10.4 becomes 10.875 or 11.
    penX = gridFit == kTextGridPixel ? Nearest(8 * penX + 4) / 8 : Nearest(4 * penX + 2) / 4;
    penY = gridFit != kTextGridNone ? Nearest(penY) : Nearest(4 * penY) / 4;
  }
  // The placement works with y pointing up, against the device's downward y; the span's rows are
  // negated back below.
  penY = -penY;

  DrawParams draw{};
  draw.penX = penX;
  draw.penY = penY;
  // Twips times 0.2 are quarter pixels, so the size is rounded to quarters: 250 twips give 50, a
  // size of 12.5.
  const float quarters = Nearest(float(height) * 0.2f);
  draw.size = quarters / 4;
  draw.resolution = 72;
  draw.xScale = xScale;
  draw.yScale = yScale;
  draw.pivotX = penX;
  draw.pivotY = penY;
  draw.angle = drawAngle;
  draw.subPixelMode = subPixel == 7 ? 0 : subPixel;
  draw.gridFit = gridFit;
  // The placement gets the record's own cutoffs; those adjusted for thickness and sharpness travel
  // in `working` to AddSpan.
  draw.insideCutoff = working.insideCutoff;
  draw.outsideCutoff = working.outsideCutoff;
  draw.rampExponent = working.rampExponent;

  const uint32_t movieLevel = root != nullptr ? root->aaMaxLevel : 4;
  const uint32_t level = FieldLevelFor(movieLevel, draw.size * yScale);
  GlyphPlacement placement{};
  const void* cached = FindGlyphField(settings, fontHash, glyphCode, level, movieLevel);
  if (cached != nullptr) {
    SetupRender(settings->engine, cached, draw, nullptr, &placement, &lastMetrics, nullptr);
  } else {
    GlyphOutlineHolder outline;
    PlayerCore* player = font->movie != nullptr ? font->movie->player : nullptr;
    if (BuildGlyphField(settings, font, fontHash, glyphCode, level, player, &outline) == nullptr) {
      ++glyphsSkipped;
      return;
    }
    // A field just built is placed from its outline. The holder owns the segments, so it has to
    // outlive this call.
    SetupFromOutline(settings->engine, &outline.outline(), draw, nullptr, &placement, &lastMetrics, nullptr);
  }
  // By now the field is cached and lastMetrics has been passed to the setup call, which is all a
  // measuring call needs.
  if (noSpan || run == nullptr) return;

  GlyphSpan span;
  span.left = static_cast<uint16_t>(placement.left);
  span.right = static_cast<uint16_t>(span.left + placement.width);
  // The top value is the lower edge in upward y: a top of -3 and a height of 12 give firstRow -9
  // and lastRow 3.
  span.firstRow = static_cast<int16_t>(-(placement.top + int32_t{placement.height}));
  span.lastRow = static_cast<int16_t>(span.firstRow + placement.height);
  // The bytes R, G, B, A become a word with alpha on top: 11 22 33 FF in hex gives 0xFF112233.
  span.color = uint32_t{colour[3]} << 24 | uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
  span.font = font;
  span.glyphCode = glyphCode;
  span.fontHash = fontHash;
  span.penX = penX;
  span.penY = penY;
  span.sizeQuarters = static_cast<uint16_t>(quarters);
  if (run->AddSpan(span, working)) ++spansAdded;
  else ++glyphsSkipped;
}

}  // namespace vxm
