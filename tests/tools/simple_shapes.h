// Shapes of one fill style for the test movies: a square at the origin, and
// a circle or ellipse about it.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "tools/lib/shape_tags.h"

namespace vxm::tools {

// A square of `size` pixels in one fill style, its top-left at the origin.
inline EncodedTag FilledSquare(uint16_t id, int size, const FillStyle& fill) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  shape.bounds = {0, size * 20, 0, size * 20, -1};
  shape.styles.fills.push_back(fill);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  const int32_t s = size * 20;
  records.Line(s, 0).Line(0, s).Line(-s, 0).Line(0, -s);
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

// A square of `size` pixels in one colour, its top-left at the origin.
inline EncodedTag Square(uint16_t id, int size, Rgba colour) { return FilledSquare(id, size, FillStyle::Solid(colour)); }

// A circle of radius r pixels about the origin, of eight quadratic curves
// (or, squashed, an ellipse of height r * squash), in one fill style.
inline EncodedTag CurvedShape(uint16_t id, int r, double squash, const FillStyle& fill) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  const double t = r * 20.0;
  const int32_t edge = int32_t(t * 1.1);
  shape.bounds = {-edge, edge, -edge, edge, -1};
  shape.styles.fills.push_back(fill);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  const auto point = [&](double angle, double radius) {
    return std::pair<int32_t, int32_t>{int32_t(std::lround(radius * std::cos(angle))),
                                       int32_t(std::lround(radius * squash * std::sin(angle)))};
  };
  auto at = point(0, t);
  records.StyleChange(ShapeRecords::Change{{at}, 1u, {}, {}, nullptr, -1});
  for (int k = 1; k <= 8; ++k) {
    const auto control = point((k - 0.5) * M_PI / 4, t / std::cos(M_PI / 8));
    const auto anchor = point(k * M_PI / 4, t);
    records.Curve(control.first - at.first, control.second - at.second, anchor.first - control.first,
                  anchor.second - control.second);
    at = anchor;
  }
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

}  // namespace vxm::tools
