/*
 * Turns a font's glyph shape into an outline, builds a distance field from it and keeps the field
 * in the cache. A caller tries FindGlyphField first and BuildGlyphField on a miss; both derive
 * their keys through GlyphFieldKey, so what one inserts the other can find. The outline stays in
 * the caller's holder after a build, ready for placing the glyph. Neither function takes the
 * context lock itself, so the caller must hold it.
 */
#include "text/antialias/advanced_glyph_painter_field.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/movie/font_glyphs.h"
#include "player/player_core.h"
#include "player/movie/shape_parser.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/distance_field_build.h"
#include "text/antialias/distance_field_level.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

// More segments than any glyph has: a shape beyond it is refused.
constexpr uint32_t kMaxOutlineSegments = 1u << 16;

}  // namespace

GlyphOutlineHolder::~GlyphOutlineHolder() { MemFree(segments_); }

bool GlyphOutlineHolder::Append(uint32_t kind, float x, float y, float cx, float cy) {
  if (outline_.segmentCount == capacity_) {
    // Doubling from 32 lands exactly on the limit of 65536, where the next append fails.
    if (capacity_ >= kMaxOutlineSegments) return false;
    const uint32_t grown = capacity_ == 0 ? 32 : capacity_ * 2;
    // The new buffer is obtained before the old one is released, so a failure leaves the segments
    // and the outline as they were.
    auto* bigger = static_cast<OutlineSegment*>(MemAlloc(sizeof(OutlineSegment) * grown));
    if (bigger == nullptr) return false;
    if (segments_ != nullptr) std::memcpy(bigger, segments_, sizeof(OutlineSegment) * outline_.segmentCount);
    MemFree(segments_);
    segments_ = bigger;
    capacity_ = grown;
  }
  segments_[outline_.segmentCount++] = OutlineSegment{kind, x, y, cx, cy};
  // Refreshed on each append because growing moves the buffer.
  outline_.segments = segments_;
  return true;
}

bool GlyphOutlineHolder::Extract(const Character* font, uint16_t glyphCode, PlayerCore* player) {
  // A holder can be reused: the old segments go first, so a failed call leaves an empty outline
  // and not the previous glyph's.
  MemFree(segments_);
  segments_ = nullptr;
  capacity_ = 0;
  outline_ = GlyphOutline{};
  if (font == nullptr || font->movie == nullptr) return false;
  FontGlyphs shapes(font);
  if (!shapes.valid()) return false;
  // The glyph by a linear search of the code table.
  uint32_t index = 0;
  bool found = false;
  for (uint32_t i = 0; i < shapes.GlyphLimit() && !found; ++i) {
    uint16_t code = 0;
    if (shapes.CodeAt(i, &code) && code == glyphCode) index = i, found = true;
  }
  if (!found) return false;
  const int32_t position = shapes.ShapePosition(index);
  if (position < 0) return false;
  // The em square of a DefineFont3 font is 20480 units against 1024 for the earlier font tags, so
  // 1/20 brings both to the emSize set below.
  const float scale = font->tagCode == kTagFontDef3 ? 1.0f / 20.0f : 1.0f;

  ShapeParserSettings settings;
  settings.movieVersion = font->movie->CachedVersion();
  settings.version8Rules = player == nullptr || player->Version8RulesApply();
  settings.playerVersion = player != nullptr ? player->GetCurrentVersion() : 8;
  settings.factor = 1;
  SMatrix identity;
  SMatrix::SetIdentity(&identity, false);
  ShapeParser parser(settings, font->movie->buffer, shapes.DataEnd(), position, identity);
  // The index widths stand before the first shape record and are needed to read the style changes,
  // so this has to precede NextRecord.
  parser.ReadIndexWidths();
  parser.fillCount = 1;  // a glyph has one fill style
  parser.lineCount = 0;

  float startX = 0, startY = 0;  // the current contour's first point
  bool haveBounds = false;
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  auto grow = [&](float x, float y) {
    if (!haveBounds) {
      xMin = xMax = x, yMin = yMax = y;
      haveBounds = true;
      return;
    }
    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  };
  bool ok = true;
  // The guard counts records, not segments, so data without an end record cannot keep the loop
  // running.
  for (uint32_t guard = 0; ok && guard < kMaxOutlineSegments; ++guard) {
    // NextRecord moves the pen, so the start of the edge has to be saved first.
    const SPoint before = parser.pen;
    Curve curve;
    const int record = parser.NextRecord(&curve, nullptr);
    if (parser.error() || record == ShapeParser::kEndOfShape) break;
    const float px = float(parser.pen.x) * scale, py = float(parser.pen.y) * scale;
    if (record != 0) {
      // A style change or a move: a move to the pen, unless back at the contour's start.
      if (outline_.segmentCount > 0 && px == startX && py == startY) continue;
      // Shape y points down and outline y points up, hence the minus sign. startY keeps the
      // unnegated value because the test above compares it with the unnegated pen.
      ok = Append(kSegmentMove, px, -py, 0, 0);
      startX = px, startY = py;
      ++outline_.contourCount;
      continue;
    }
    if (outline_.segmentCount == 0) {  // an edge before any move starts at the origin
      ok = Append(kSegmentMove, 0, 0, 0, 0);
      ++outline_.contourCount;
    }
    const float bx = before.x == ShapeParser::kUnsetPosition ? 0.0f : float(before.x) * scale;
    const float by = before.y == ShapeParser::kUnsetPosition ? 0.0f : float(before.y) * scale;
    grow(bx, by);
    grow(px, py);
    if (curve.isLine) {
      ok = ok && Append(kSegmentLine, px, -py, 0, 0);
    } else {
      const float cx = float(curve.cx) * scale, cy = float(curve.cy) * scale;
      // The control point counts towards the box, which may therefore be larger than the curve but
      // never cuts into it.
      grow(cx, cy);
      ok = ok && Append(kSegmentCurve, px, -py, cx, -cy);
    }
  }
  // A glyph without edges, such as a blank, never sets the bounds and ends here; DrawGlyph then
  // counts it as skipped.
  if (!ok || parser.error() || outline_.segmentCount < 2 || !haveBounds) {
    MemFree(segments_);
    segments_ = nullptr;
    capacity_ = 0;
    outline_ = GlyphOutline{};
    return false;
  }
  outline_.xMin = xMin;
  // Negating swaps the two ends: a shape's y range of -700 to 200 becomes -200 to 700.
  outline_.yMin = -yMax;
  outline_.xMax = xMax;
  outline_.yMax = -yMin;
  outline_.emSize = 1024.0f;
  outline_.glyphCode = glyphCode;
  outline_.segments = segments_;
  return true;
}

void GlyphFieldKey(const AaSettings& settings, uint32_t fontHash, uint16_t glyphCode, uint32_t level,
                   uint32_t key[3]) {
  GlyphKey words;
  // Band, level and tolerance are folded into one hash, so after a change of band or tolerance the
  // lookups ask for new keys instead of reusing older fields.
  words.PushFixed(settings.band);
  words.PushWord(level);
  words.PushFixed(settings.tolerance);
  key[0] = fontHash;
  key[1] = glyphCode;
  key[2] = words.Hash();
}

const void* FindGlyphField(AaSettings* settings, uint32_t fontHash, uint16_t glyphCode, uint32_t level,
                           uint32_t movieLevel) {
  if (settings == nullptr) return nullptr;
  GlyphCache* fields = settings->OpenDistanceFieldCache();
  if (fields == nullptr) return nullptr;
  FieldKeySet keys;
  GlyphFieldKey(*settings, fontHash, glyphCode, level, keys.wanted);
  // Besides the wanted level, the keys of the fine level and of the movie's own level go along, so
  // that FindCachedField can consider fields stored under those.
  GlyphFieldKey(*settings, fontHash, glyphCode, kFineFieldLevel, keys.level7);
  GlyphFieldKey(*settings, fontHash, glyphCode, movieLevel, keys.movieLevel);
  return FindCachedField(settings->engine, fields, level, keys);
}

const void* BuildGlyphField(AaSettings* settings, const Character* font, uint32_t fontHash, uint16_t glyphCode,
                            uint32_t level, PlayerCore* player, GlyphOutlineHolder* outline) {
  if (settings == nullptr || outline == nullptr) return nullptr;
  GlyphCache* fields = settings->OpenDistanceFieldCache();
  if (fields == nullptr || !outline->Extract(font, glyphCode, player)) return nullptr;
  const FieldBuildParams params{level, settings->tolerance, settings->band};
  void* field = BuildDistanceField(settings->engine, &outline->outline(), params);
  if (field == nullptr) return nullptr;
  uint32_t key[3];
  GlyphFieldKey(*settings, fontHash, glyphCode, level, key);
  // A nonzero result means the cache did not take the field, so it is freed here. Otherwise the
  // cache holds it, and the caller must not free the returned pointer.
  if (Insert(settings->engine, fields, key, field) != 0) {
    FreeData(settings->engine, field);
    return nullptr;
  }
  return field;
}

}  // namespace vxm
