// The same scene drawn by cairo, for comparisons and benchmarks.
#pragma once

#include <cairo/cairo.h>

#include "shape_scene.h"

namespace vxm::testing {

// Draws scene shapes through cairo so that the result can be set beside our own rasterizer's.
// CairoRender takes the shapes in list order, and for each one CairoShape sets colour and
// operator, has CairoPath build the outline, then strokes or fills it. Coordinates and widths are
// divided by kSceneUnit to give pixels. A blend mode without a case here is drawn as plain OVER,
// so a comparison means something only for the listed modes and normal drawing.
inline cairo_operator_t CairoOperator(uint8_t blend) {
  switch (blend) {
    case kBlendMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kBlendScreen: return CAIRO_OPERATOR_SCREEN;
    case kBlendLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kBlendDarken: return CAIRO_OPERATOR_DARKEN;
    case kBlendDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kBlendAdd: return CAIRO_OPERATOR_ADD;
    case kBlendOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kBlendHardlight: return CAIRO_OPERATOR_HARD_LIGHT;
    default: return CAIRO_OPERATOR_OVER;
  }
}

inline void CairoPath(cairo_t* cr, const SceneShape& shape) {
  const double k = 1.0 / kSceneUnit;
  for (const Subpath& sp : shape.subpaths) {
    double x = sp.start.x * k, y = sp.start.y * k;
    cairo_move_to(cr, x, y);
    for (const PathSegment& seg : sp.segments) {
      double ex = seg.end.x * k, ey = seg.end.y * k;
      if (seg.line) {
        cairo_line_to(cr, ex, ey);
      } else {
        double cx = seg.control.x * k, cy = seg.control.y * k;
        // cairo has only cubic curves, so the quadratic is raised a degree: each cubic control
        // lies two thirds of the way from an end to the quadratic's control. With x from 0 to 60
        // and control 30, they are 20 and 40.
        cairo_curve_to(cr, x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), ex + 2.0 / 3.0 * (cx - ex),
                       ey + 2.0 / 3.0 * (cy - ey), ex, ey);
      }
      // The next curve needs this end as its start, and the closing test below compares it with
      // the subpath's start.
      x = ex, y = ey;
    }
    // A fill is closed in any case. A stroke is closed only if it ends exactly where it began and
    // the style allows it; it then gets a join there instead of two caps.
    if (!shape.stroke) cairo_close_path(cr);
    else if (sp.start.x * k == x && sp.start.y * k == y && !(shape.style & Stroker::kNeverClose))
      cairo_close_path(cr);
  }
}

inline void CairoShape(cairo_t* cr, const SceneShape& shape) {
  cairo_set_source_rgba(cr, ((shape.argb >> 16) & 0xFF) / 255.0, ((shape.argb >> 8) & 0xFF) / 255.0,
                        (shape.argb & 0xFF) / 255.0, (shape.argb >> 24) / 255.0);
  cairo_set_operator(cr, CairoOperator(shape.blend));
  cairo_new_path(cr);
  CairoPath(cr, shape);
  if (shape.stroke) {
    cairo_set_line_width(cr, double(shape.width) / kSceneUnit);
    const uint16_t join = shape.style & Stroker::kJoinMask;
    cairo_set_line_join(cr, join == Stroker::kJoinBevel   ? CAIRO_LINE_JOIN_BEVEL
                            : join == Stroker::kJoinMiter ? CAIRO_LINE_JOIN_MITER
                                                          : CAIRO_LINE_JOIN_ROUND);
    // Only the end cap bits are read, so a stroke whose start cap differs gets the end cap at both
    // ends.
    const uint16_t cap = shape.style & Stroker::kEndCapMask;
    cairo_set_line_cap(cr, cap == Stroker::kEndCapNone     ? CAIRO_LINE_CAP_BUTT
                           : cap == Stroker::kEndCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_ROUND);
    // The limit is stored in 256ths: 768 becomes 3.0.
    cairo_set_miter_limit(cr, shape.miterLimit / 256.0);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, shape.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
}

inline void CairoRender(const std::vector<SceneShape>& shapes, cairo_t* cr) {
  for (const SceneShape& shape : shapes) CairoShape(cr, shape);
}

}  // namespace vxm::testing
