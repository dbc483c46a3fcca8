// Small helpers for rasterizer tests: edges of polygons built by hand and a
// context bound to an in-memory surface.
#pragma once

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"

namespace vxm::testing {

// A corner in raster units; the coordinates must fit 16 bits, as edges store them as int16_t.
struct Pt {
  int x, y;
};

// Owns edges and fills of one test scene.
class Scene {
 public:
  // Adds the closed polygon's edges (raster units) with rule and fills.
  RasterEdge* Polygon(const std::vector<Pt>& points, FillRecord* fill0, FillRecord* fill1 = nullptr,
                      uint8_t rule = 1, RasterEdge* chain = nullptr) {
    for (size_t i = 0; i < points.size(); ++i) {
      Pt a = points[i], b = points[(i + 1) % points.size()];
      // A horizontal side crosses no row, so it makes no edge. Rect(2, 3, 6, 8) yields two: x 6
      // running down with direction 1, and x 2 running up with direction -1.
      if (a.y == b.y) continue;
      RasterEdge& e = edges_.emplace_back();
      int8_t dir = 1;
      if (a.y > b.y) {
        // Edges are stored top to bottom, and the direction keeps the original sense for the
        // winding rule.
        std::swap(a, b);
        dir = -1;
      }
      e.x0 = int16_t(a.x), e.y0 = int16_t(a.y), e.x1 = int16_t(b.x), e.y1 = int16_t(b.y);
      e.straight = 1;
      e.rule = rule;
      e.direction = dir;
      e.fill0 = fill0;
      e.fill1 = fill1;
      e.next = chain;
      chain = &e;
    }
    // The head is the last edge made, or the chain passed in when no side produced one.
    return chain;
  }
  // One straight edge from (x0, y0) to (x1, y1).
  RasterEdge* Line(int x0, int y0, int x1, int y1, FillRecord* fill0, FillRecord* fill1, uint8_t rule,
                   RasterEdge* chain = nullptr) {
    RasterEdge& e = edges_.emplace_back();
    e.direction = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      e.direction = -1;
    }
    e.x0 = int16_t(x0), e.y0 = int16_t(y0), e.x1 = int16_t(x1), e.y1 = int16_t(y1);
    e.rule = rule;
    e.fill0 = fill0;
    e.fill1 = fill1;
    e.next = chain;
    return &e;
  }
  RasterEdge* Rect(int x0, int y0, int x1, int y1, FillRecord* fill, uint8_t rule = 1, RasterEdge* chain = nullptr) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, fill, nullptr, rule, chain);
  }
  // Takes a premultiplied colour. The context needs a surface by now, since Prepare does nothing
  // without one; it runs last because it works from the kind and colour set above it. Scene keeps
  // ownership of the returned fill.
  FillRecord* Solid(RasterContext* c, LaneColor colour, uint16_t depth) {
    auto& f = fills_.emplace_back(std::make_unique<FillRecord>(c));
    f->kind = kFillSolid;
    f->AllocKindData(kFillSolid);
    f->colour = colour;
    f->transparent = colour.Alpha() < 255;
    f->key = depth;
    f->Prepare();
    return f.get();
  }
  std::deque<RasterEdge>& edges() { return edges_; }

 private:
  // A deque keeps its elements in place as it grows, which the raw next pointers between edges
  // rely on.
  std::deque<RasterEdge> edges_;
  std::vector<std::unique_ptr<FillRecord>> fills_;
};

// Suits surfaces of four bytes a pixel; x and y must lie inside the surface.
inline uint32_t PixelAt(const PixelSurface& s, int x, int y) {
  uint32_t w;
  std::memcpy(&w, s.bits + size_t(y) * s.rowBytes + 4 * x, 4);
  return w;
}

inline LaneColor Premul(uint32_t argb) {
  uint32_t a = argb >> 24;
  // Adding 127 before dividing rounds to nearest: 255 at alpha 128 gives 32767 / 255 = 128.
  auto ch = [a](uint32_t v) { return (v * a + 127) / 255; };
  return LaneColor::Make(ch(argb & 0xFF), ch((argb >> 8) & 0xFF), ch((argb >> 16) & 0xFF), a);
}

}  // namespace vxm::testing
