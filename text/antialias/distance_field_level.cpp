// Level choice and the level-7 rules of the field cache.
#include "text/antialias/distance_field_level.h"

namespace vxm {

// The level follows from the drawn size and then decides which keys are tried after the wanted one
// has missed.
uint32_t FieldLevelFor(uint32_t movieMaxLevel, float sizeTimesYScale) {
  return sizeTimesYScale >= kFineFieldPixels ? kFineFieldLevel : movieMaxLevel;
}

const void* FindCachedField(uint32_t handle, GlyphCache* fields, uint32_t level, const FieldKeySet& keys) {
  int found = 0;
  const void* field = Lookup(handle, fields, keys.wanted, 1, &found);
  if (found != 0) return field;
  if (level < kFineFieldLevel) {
    field = Lookup(handle, fields, keys.level7, 1, &found);
    return found != 0 ? field : nullptr;
  }
  // Looked up only to learn whether the entry exists; the result stays null, so the caller still
  // builds the level-7 field.
  Lookup(handle, fields, keys.movieLevel, 1, &found);
  if (found != 0) Remove(handle, fields, keys.movieLevel);
  return nullptr;
}

}  // namespace vxm
