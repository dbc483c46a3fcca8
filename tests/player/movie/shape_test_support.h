// Shape tags made with the test-movie builder, parsed and drawn through the
// rasterizer, for the shape parser and render build tests.
#pragma once

#include <memory>
#include <vector>

#include "core/memory/fixed_allocator.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "player/movie/movie_reader.h"
#include "player/movie/shape_parser.h"
#include "player/display/shape_render_build.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_painters.h"
#include "render/raster/raster_context.h"
#include "tools/lib/shape_tags.h"

namespace vxm::shapetest {

// Offset of the style group of a shape body, or of the end-shape offset
// field of a morph body.
inline int32_t StyleOffset(const tools::Bytes& body, int code, bool morph) {
  MovieReader r;
  r.SetBuffer(body.data(), static_cast<int32_t>(body.size()), 0, 8, -1);
  SRect rect;
  r.ReadU16();
  r.ReadRect(&rect);
  if (morph) {
    r.ReadRect(&rect);
    if (code != 46) {
      r.ReadRect(&rect);
      r.ReadRect(&rect);
    }
    if (code == 84) r.ReadU8();
  } else {
    if (code == 67 || code == 80 || code == 83) r.ReadRect(&rect);
    if (code == 83) r.ReadU8();
  }
  return r.position();
}

// A parser over an encoded shape or morph tag, standing at its styles.
inline std::unique_ptr<ShapeParser> ParserFor(const tools::EncodedTag& tag, const SMatrix& matrix,
                                              const ShapeParserSettings& settings = {8, true, 8, 1, nullptr}) {
  const bool morph = tag.code == 46 || tag.code == 68 || tag.code == 81 || tag.code == 84;
  auto p = std::make_unique<ShapeParser>(settings, tag.body.data(), static_cast<int32_t>(tag.body.size()),
                                         StyleOffset(tag.body, tag.code, morph), matrix);
  p->SetFormatForTag(tag.code);
  return p;
}
// The parser reads the tag's bytes in place: keep the tag alive.
std::unique_ptr<ShapeParser> ParserFor(tools::EncodedTag&& tag, const SMatrix& matrix,
                                       const ShapeParserSettings& settings = {}) = delete;

inline SMatrix Scale(double s, int32_t tx = 0, int32_t ty = 0) {
  SMatrix m;
  SMatrix::SetFromDoubles(&m, s, 0, 0, s, tx, ty);
  return m;
}

// A 32-bit surface with a raster context and the edge allocator of a
// display list.
class RenderFixture {
 public:
  RenderFixture(int width, int height, int factor)
      : surface_(width, height, kFormat32Alpha), factor_(factor) {
    InitMemory();
    InstallFillPainters(context_.tables);
    edges_ = std::make_unique<FixedAllocator>(ProcessPageHeap(), sizeof(RasterEdge));
    owner_.version = 8;
    owner_.rasterFactor = factor;
    owner_.edgeAllocator = edges_.get();
    Clear(0xFFFFFFFF);
    context_.BeginFrame(&surface_, nullptr, factor);
  }
  ~RenderFixture() {
    FreeEdgeChain(&owner_, edgeList_);
    FreeFillChain(fills_);
  }

  void Clear(uint32_t argb) {
    for (int y = 0; y < surface_.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(surface_.bits + size_t(y) * surface_.rowBytes);
      for (int x = 0; x < surface_.width; ++x) row[x] = argb;
    }
  }

  ShapeParserSettings Settings(ShapeBitmapLookup* bitmaps = nullptr) const {
    return {8, true, 8, factor_, bitmaps};
  }

  // Builds the tag's render data into this fixture's lists; true when built.
  bool Build(ShapeParser* parser, bool morph, bool isMask = false, bool* corrupt = nullptr) {
    parser->raster = &context_;
    parser->target = &fills_;
    ShapeBuildTarget target{&owner_, &edgeList_, isMask, corrupt};
    return morph ? BuildMorph(parser, target) : BuildShape(parser, target, true, false);
  }

  void Paint() {
    context_.ResetBuckets();
    context_.backgroundFromTarget = 1;
    context_.AddObject(edgeList_, fills_, nullptr, nullptr);
    context_.PaintBands();
  }

  uint32_t Pixel(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(surface_.bits + size_t(y) * surface_.rowBytes)[x];
  }
  RasterEdge* edges() const { return edgeList_; }
  FillRecord* fills() const { return fills_; }
  RasterContext& context() { return context_; }
  EdgeOwner& owner() { return owner_; }
  PixelSurface& surface() { return surface_; }

 private:
  PixelSurface surface_;
  int factor_;
  RasterContext context_;
  std::unique_ptr<FixedAllocator> edges_;
  EdgeOwner owner_;
  RasterEdge* edgeList_ = nullptr;
  FillRecord* fills_ = nullptr;
};

}  // namespace vxm::shapetest
