// Blends between a start and an end state at a 16.16 ratio (0 = start,
// 0x10000 = end): start + R((end - start) x ratio) per component. Used to
// draw morph shapes between their two states.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"

namespace vxm {

void LerpRect(const SRect& start, const SRect& end, int32_t ratio, SRect* out);
// Converts both operands in place to the mode the version-8 rules choose
// (float when true, fixed otherwise).
void LerpMatrix(SMatrix* start, SMatrix* end, int32_t ratio, SMatrix* out, bool version8_rules);
// Four 16-bit lanes (blue, green, red, alpha); results wrap to 16 bits.
void LerpColorLanes(const uint16_t start[4], const uint16_t end[4], int32_t ratio, uint16_t out[4]);
// Four bytes; a ratio below 1 gives start, 0x10000 or more gives end.
void LerpColor(const uint8_t start[4], const uint8_t end[4], int32_t ratio, uint8_t out[4]);

}  // namespace vxm
