// Random outlines with hostile coordinates, widths and styles through the
// edge builder, the stroker and the scan at every factor: nothing may read
// or write outside the surface (checked by the sanitizer build) and pixels
// outside the clip stay untouched.
#include <gtest/gtest.h>

#include <random>

#include "shape_scene.h"

namespace vxm {
namespace {

using namespace vxm::testing;

// Each of 400 rounds fills a small surface with the byte 0xA5, draws six random shapes through one
// raster context and then looks for that byte everywhere outside the clip. Strokes and filled
// outlines take turns, and their edge chains stay alive until the bands are painted. The
// generator's seed is fixed, so a failing round number can be reproduced.
TEST(RasterStress, RandomOutlinesStayInsideTheClip) {
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int paintedRounds = 0;
  for (int round = 0; round < 400; ++round) {
    const int factor = 1 << pick(0, 2);
    PixelSurface surface(37, 23, round % 2 ? kFormat32Alpha : kFormat565);
    std::memset(surface.bits, 0xA5, size_t(surface.rowBytes) * surface.height);
    SRect clip;
    // The clip may reach past the surface on any side: x from -5 to 45 over a width of 37 leaves
    // columns 0 to 36.
    SRect::FromPoints(pick(-5, 10), pick(-5, 8), pick(15, 45), pick(12, 30), &clip);
    InitMemory();
    FixedAllocator edges(ProcessPageHeap(), sizeof(RasterEdge));
    EdgeOwner owner{8, false, factor, &edges};
    RasterContext ctx;
    ctx.BeginFrame(&surface, &clip, factor);
    ctx.ResetBuckets();
    // Held by pointer because edges and objects keep raw fill addresses, which must survive the
    // vector's growth.
    std::vector<std::unique_ptr<FillRecord>> fills;
    std::vector<RasterEdge*> chains;
    for (int shape = 0; shape < 6; ++shape) {
      auto& fill = fills.emplace_back(std::make_unique<FillRecord>(&ctx));
      // Odd shapes are forced opaque, even ones keep a random alpha, so both kinds of fill
      // overlap.
      fill->colour = PremultipliedLanes(uint32_t(rng()) | (shape % 2 ? 0xFF000000u : 0));
      fill->transparent = fill->colour.Alpha() < 255;
      fill->key = uint16_t(shape);
      fill->Prepare();
      // The wide range goes beyond what 16 bits hold (32767), the narrow one keeps shapes near the
      // surface.
      const int range = pick(0, 1) ? 200 : 40000;
      auto point = [&]() { return SPoint{pick(-range, range), pick(-range, range)}; };
      RasterEdge* list = nullptr;
      if (shape % 3 == 0) {
        Stroker stroker(&owner, &list, uint16_t(pick(0, 0x7FF)), uint16_t(pick(0, 4000)));
        stroker.SetWidth(pick(0, 300), fill.get());
        SPoint at = point();
        for (int s = 0; s < 5; ++s) {
          // One time in five the segment ends where it starts, giving a line of no length or a
          // curve that returns to its start.
          SPoint to = pick(0, 4) ? point() : at;
          stroker.AddCurve(pick(0, 1) ? Curve::MakeLine(at, to) : Curve::Make(at, point(), to));
          at = to;
        }
        stroker.EndStroke();
      } else {
        EdgeBuilder builder(&owner, &list);
        builder.fill0 = fill.get();
        // Even-odd or winding; rule 0 is left out because it needs a second fill.
        builder.ruleByte = uint8_t(pick(1, 2));
        SPoint start = point(), at = start;
        for (int s = 0; s < 6; ++s) {
          // The sixth segment returns to the start, so the outline is closed.
          SPoint to = s == 5 ? start : point();
          builder.AddCurve(pick(0, 1) ? Curve::MakeLine(at, to) : Curve::Make(at, point(), to));
          at = to;
        }
      }
      chains.push_back(list);
      LayerStack stack;
      stack.Clear();
      stack.Push(uint8_t(pick(0, 14)));
      ctx.AddObject(list, fill.get(), nullptr, shape == 4 ? &stack : nullptr);
      stack.FreeBuffers();
    }
    ctx.PaintBands();
    SRect bounds;
    SRect::FromPoints(0, 0, surface.width, surface.height, &bounds);
    SRect::Intersect(bounds, clip, &bounds);
    const int bpp = BytesPerPixel(surface);
    bool painted = false;
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x) {
        bool inside = !bounds.IsEmpty() && x >= bounds.xmin && x < bounds.xmax && y >= bounds.ymin && y < bounds.ymax;
        const uint8_t* p = surface.bits + size_t(y) * surface.rowBytes + size_t(x) * bpp;
        for (int b = 0; b < bpp; ++b) {
          if (inside) {
            // A painted byte that happens to equal 0xA5 is missed, which can only lower the count.
            painted |= p[b] != 0xA5;
          } else {
            ASSERT_EQ(p[b], 0xA5) << "round " << round << " at " << x << "," << y;
          }
        }
      }
    paintedRounds += painted;
    // Only after painting, since the scan walks these edges.
    for (RasterEdge* chain : chains) FreeEdgeChain(&owner, chain);
  }
  // Without this, a scan that drew nothing would pass.
  EXPECT_GT(paintedRounds, 100);
}

}  // namespace
}  // namespace vxm
