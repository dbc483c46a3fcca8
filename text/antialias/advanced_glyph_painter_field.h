// The distance field of one glyph for the advanced glyph painter and the
// span state: the cache key, the lookups with the finer-field rules, and
// building from the font's outline on a miss. Callers hold the context lock.
#pragma once

#include <cstdint>

#include "text/antialias/distance_field_outline.h"

namespace vxm {

class AaSettings;
class PlayerCore;
struct Character;

// A glyph outline with its own segment storage.
class GlyphOutlineHolder {
 public:
  GlyphOutlineHolder() = default;
  ~GlyphOutlineHolder();
  GlyphOutlineHolder(const GlyphOutlineHolder&) = delete;
  GlyphOutlineHolder& operator=(const GlyphOutlineHolder&) = delete;

  bool valid() const { return segments_ != nullptr; }
  const GlyphOutline& outline() const { return outline_; }

  // The outline of the glyph with that character code in the font: moves
  // (a move back to the contour's start dropped), lines and quadratics, y
  // negated, tag-75 units scaled to 1/20. False when the code is missing,
  // the shape unreadable or fewer than two segments result.
  bool Extract(const Character* font, uint16_t glyphCode, PlayerCore* player);

 private:
  bool Append(uint32_t kind, float x, float y, float cx, float cy);

  GlyphOutline outline_{};
  OutlineSegment* segments_ = nullptr;
  uint32_t capacity_ = 0;
};

// The three key words {font hash, glyph code, hash of band, level and
// tolerance}.
void GlyphFieldKey(const AaSettings& settings, uint32_t fontHash, uint16_t glyphCode, uint32_t level,
                   uint32_t key[3]);

// The cached field for `level` by the cache's finer-field rules (the keys
// of level 7 and of the movie's own level made here); null when none.
const void* FindGlyphField(AaSettings* settings, uint32_t fontHash, uint16_t glyphCode, uint32_t level,
                           uint32_t movieLevel);

// Builds the field from the outline (kept in *outline) and caches it under
// the key of `level`; null when the outline, the field or the insertion
// fails.
const void* BuildGlyphField(AaSettings* settings, const Character* font, uint32_t fontHash, uint16_t glyphCode,
                            uint32_t level, PlayerCore* player, GlyphOutlineHolder* outline);

}  // namespace vxm
