// Which distance field a glyph drawing uses: the level for its pixel size,
// and the cache lookups that let a finer field serve a coarser request.
#pragma once

#include <cstdint>

#include "text/antialias/glyph_cache.h"

namespace vxm {

constexpr uint32_t kFineFieldLevel = 7;
constexpr float kFineFieldPixels = 28.0f;

// Field cache keys of one glyph at the wanted level, at level 7 and at the
// movie's own maximum level.
struct FieldKeySet {
  uint32_t wanted[3];
  uint32_t level7[3];
  uint32_t movieLevel[3];
};

// Level 7 from 28 pixels on (size in pixels times the y scale), else the
// movie's maximum level.
uint32_t FieldLevelFor(uint32_t movieMaxLevel, float sizeTimesYScale);

// The cached field for the wanted key; below level 7 a cached level-7 field
// serves as well. At level 7 the coarser entry of the movie's level is
// dropped, since the fine one replaces it. Null: build and insert one.
const void* FindCachedField(uint32_t handle, GlyphCache* fields, uint32_t level, const FieldKeySet& keys);

}  // namespace vxm
