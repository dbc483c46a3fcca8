// Building a glyph's distance field from its outline: exact signed
// distances sampled on an adaptive quadtree, split only where a cell's
// biquadratic patch misses the true distance by more than the tolerance.
#pragma once

#include <cstdint>

#include "text/antialias/distance_field_outline.h"

namespace vxm {

// The finest level this system builds (a 257 x 257 sample grid); callers
// pass 3, 4 or 7 and anything larger is held here.
constexpr uint32_t kFieldMaxBuildLevel = 7;

struct FieldBuildParams {
  uint32_t maxLevel;  // only the low 8 bits count
  float tolerance;    // 0.0002 from the anti-aliasing settings
  float band;         // 0 from the anti-aliasing settings
};

// A new field block (MemAlloc memory, the caller's: free it with FreeData or
// hand it to a field cache), or null when the outline has no drawing
// segment, when memory fails or when the block would exceed 0xFFFFFF bytes.
void* BuildDistanceField(uint32_t handle, const GlyphOutline* outline, const FieldBuildParams& params);

}  // namespace vxm
