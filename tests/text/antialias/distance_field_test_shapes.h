// Outlines for the distance-field tests: polygons and curves in outline
// units (y up), built into the segment records the builder reads.
#pragma once

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <utility>
#include <vector>

#include "text/antialias/distance_field_outline.h"

namespace vxm {

struct TestOutline {
  std::vector<OutlineSegment> segments;
  GlyphOutline outline{};

  // Moves and lines leave the control point at (0, 0), which Done() must ignore.
  void Move(float x, float y) { segments.push_back({kSegmentMove, x, y, 0, 0}); }
  void Line(float x, float y) { segments.push_back({kSegmentLine, x, y, 0, 0}); }
  // The control point comes first in the arguments but after the end point in the record.
  void Curve(float cx, float cy, float x, float y) { segments.push_back({kSegmentCurve, x, y, cx, cy}); }
  // A closed polygon; counter-clockwise when the points run so.
  void Polygon(std::initializer_list<std::pair<float, float>> points) {
    bool first = true;
    std::pair<float, float> start{};
    for (const auto& p : points) {
      if (first) {
        Move(p.first, p.second);
        start = p;
        first = false;
      } else {
        Line(p.first, p.second);
      }
    }
    // Closes the contour explicitly, so n points give one move and n lines.
    Line(start.first, start.second);
  }
  void Square(float x0, float y0, float x1, float y1, bool counterClockwise) {
    if (counterClockwise) {
      Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    } else {
      Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    }
  }
  // Computes the bounding box, counting control points for curves only; otherwise the zeros in the
  // other records would pull the box to the origin. With ends at y = 0 and a control at y = 10 the
  // box reaches 10, though the curve peaks at 5. The outline points into segments, so call Done()
  // again after adding one, and keep this object alive and in place while the outline is used.
  const GlyphOutline* Done(uint32_t glyph = 65) {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    uint32_t contours = 0;
    for (const OutlineSegment& s : segments) {
      if (s.kind == kSegmentMove) ++contours;
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
      if (s.kind == kSegmentCurve) {
        x0 = std::min(x0, s.controlX), y0 = std::min(y0, s.controlY);
        x1 = std::max(x1, s.controlX), y1 = std::max(y1, s.controlY);
      }
    }
    outline = GlyphOutline{x0, y0, x1, y1, 1024.0f, glyph, contours, static_cast<uint32_t>(segments.size()),
                           segments.data(), {0, 0, 0}, 0};
    return &outline;
  }
};

}  // namespace vxm
