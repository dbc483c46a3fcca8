// The glyph outline a distance field is built from: moves, lines and
// quadratic curves in outline units (em 1024, y growing upward), as the
// advanced glyph painter extracts them from an embedded font.
#pragma once

#include <cstdint>

namespace vxm {

constexpr uint32_t kSegmentMove = 0;
constexpr uint32_t kSegmentLine = 1;
constexpr uint32_t kSegmentCurve = 2;

struct OutlineSegment {
  uint32_t kind;
  float x, y;                // end point
  float controlX, controlY;  // curves only
};

struct GlyphOutline {
  float xMin, yMin, xMax, yMax;
  float emSize;  // 1024
  uint32_t glyphCode;
  uint32_t contourCount;
  uint32_t segmentCount;
  const OutlineSegment* segments;
  uint32_t zones[3];  // always 0 here
  uint32_t reserved;
};

// Where an outline lands in the unit square: the glyph box centred with a
// margin of 0.4 of its larger side.
struct FieldFrame {
  float scale;    // field units per outline unit
  float xOffset;  // field x = outline x * scale + xOffset
  float yOffset;
  float em;       // 1024 * scale
};

FieldFrame FrameOf(const GlyphOutline& outline);

}  // namespace vxm
