// fuzz-links: vxm_builtins
// Shape and morph-shape definitions through the shape parser and the render
// build into a small raster context, then painted. Input: one byte choosing
// the defining tag, two bytes of morph ratio, one byte of anti-aliasing
// factor and matrix, then the tag body from its style group (shapes) or its
// end-shape offset (morphs).
#include <cstddef>
#include <cstdint>

#include "core/memory/fixed_allocator.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "player/movie/shape_parser.h"
#include "player/display/shape_render_build.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_painters.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

constexpr int kTagCodes[10] = {2, 22, 32, 67, 80, 83, 46, 68, 81, 84};

void Run(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int code = kTagCodes[data[0] % 10];
  const bool morph = data[0] % 10 >= 6;
  const uint16_t ratio = uint16_t(data[1] | data[2] << 8);
  static constexpr int kFactors[4] = {1, 2, 4, 4};
  const int factor = kFactors[data[3] & 3];
  static FixedAllocator* edgeAllocator = [] {
    InitMemory();
    return new FixedAllocator(ProcessPageHeap(), sizeof(RasterEdge));
  }();
  PixelSurface surface(48, 48, kFormat32Alpha);
  RasterContext context;
  InstallFillPainters(context.tables);
  context.BeginFrame(&surface, nullptr, factor);
  EdgeOwner owner;
  owner.rasterFactor = factor;
  owner.edgeAllocator = edgeAllocator;
  SMatrix matrix;
  const double scale = factor / 20.0 * ((data[3] >> 2) + 1) / 8.0;
  SMatrix::SetFromDoubles(&matrix, scale, (data[3] & 0x80) ? 0.3 : 0, 0, scale, 0, 0);
  ShapeParserSettings settings{8, (data[3] & 0x40) != 0, 8, factor, nullptr};
  const uint8_t* body = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4 > 1 << 20 ? 1 << 20 : size - 4);
  ShapeParser parser(settings, body, length, 0, matrix);
  parser.SetFormatForTag(code);
  parser.ratio = ratio;
  parser.raster = &context;
  RasterEdge* edges = nullptr;
  FillRecord* fills = nullptr;
  parser.target = &fills;
  bool corrupt = false;
  ShapeBuildTarget target{&owner, &edges, (data[3] & 0x20) != 0, &corrupt};
  if (morph) BuildMorph(&parser, target);
  else BuildShape(&parser, target, true, (data[3] & 0x10) != 0);
  context.ResetBuckets();
  context.AddObject(edges, fills, nullptr, nullptr);
  context.PaintBands();
  FreeEdgeChain(&owner, edges);
  FreeFillChain(fills);
}

}  // namespace
}  // namespace vxm

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::Run(data, size);
  return 0;
}
