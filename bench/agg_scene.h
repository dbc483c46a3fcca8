// The benchmark scenes drawn by AGG, a second independent anti-aliasing
// scan converter the rasterizer is timed against (benchmarks only).
#pragma once

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cstdint>
#include <vector>

#include "tests/render/shape_scene.h"

namespace vxm::testing {

// A premultiplied 32-bit BGRA target over caller-owned pixels.
struct AggTarget {
  using PixelFormat = agg::pixfmt_bgra32_pre;
  agg::rendering_buffer buffer;
  PixelFormat pixels;
  agg::renderer_base<PixelFormat> base;
  agg::rasterizer_scanline_aa<> rasterizer;
  agg::scanline_u8 scanline;

  AggTarget(uint8_t* bits, int width, int height, int stride)
      : buffer(bits, unsigned(width), unsigned(height), stride), pixels(buffer), base(pixels) {}
};

inline agg::rgba8 AggPremultiplied(uint32_t argb) {
  agg::rgba8 c(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
  return c.premultiply();
}

// Filled shapes only (the benchmark scene has no strokes or blend modes).
inline void AggRender(const std::vector<SceneShape>& shapes, AggTarget* t) {
  const double k = 1.0 / kSceneUnit;
  agg::renderer_scanline_aa_solid<agg::renderer_base<AggTarget::PixelFormat>> solid(t->base);
  for (const SceneShape& shape : shapes) {
    agg::path_storage path;
    for (const Subpath& sp : shape.subpaths) {
      path.move_to(sp.start.x * k, sp.start.y * k);
      for (const PathSegment& seg : sp.segments) {
        if (seg.line) path.line_to(seg.end.x * k, seg.end.y * k);
        else path.curve3(seg.control.x * k, seg.control.y * k, seg.end.x * k, seg.end.y * k);
      }
      path.close_polygon();
    }
    agg::conv_curve<agg::path_storage> curves(path);
    t->rasterizer.reset();
    t->rasterizer.filling_rule(shape.evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    t->rasterizer.add_path(curves);
    solid.color(AggPremultiplied(shape.argb));
    agg::render_scanlines(t->rasterizer, t->scanline, solid);
  }
}

}  // namespace vxm::testing
