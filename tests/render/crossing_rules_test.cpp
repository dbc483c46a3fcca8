// Crossing rules, active fills, clip masks, span emission and the
// anti-aliased row resolution, checked on small scenes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "raster_fixture.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_run.h"

namespace vxm {
namespace {

using testing::PixelAt;
using testing::Pt;
using testing::Scene;

constexpr uint32_t kRed = 0xFFFF0000u;

class Scan : public ::testing::Test {
 protected:
  void Begin(int factor, int w = 16, int h = 16) {
    surface = std::make_unique<PixelSurface>(w, h, kFormat32Alpha);
    ctx.BeginFrame(surface.get(), nullptr, factor);
    ctx.ResetBuckets();
  }
  FillRecord* Red(uint16_t depth = 1) { return scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), depth); }
  int CountPixels(uint32_t value) {
    int n = 0;
    for (int y = 0; y < surface->height; ++y)
      for (int x = 0; x < surface->width; ++x) n += PixelAt(*surface, x, y) == value;
    return n;
  }
  RasterContext ctx;
  std::unique_ptr<PixelSurface> surface;
  Scene scene;
};

// Two 8x8 squares overlapping in a 4x4 square; the second drawn clockwise
// or counter-clockwise.
RasterEdge* TwoSquares(Scene& scene, FillRecord* f, uint8_t rule, bool sameDirection) {
  RasterEdge* chain = scene.Polygon({{0, 0}, {8, 0}, {8, 8}, {0, 8}}, f, nullptr, rule);
  std::vector<Pt> second = {{4, 4}, {12, 4}, {12, 12}, {4, 12}};
  if (!sameDirection) std::reverse(second.begin(), second.end());
  return scene.Polygon(second, f, nullptr, rule, chain);
}

TEST_F(Scan, FillRulesOfOverlappingContours) {
  struct Case {
    uint8_t rule;
    bool sameDirection;
    bool overlapFilled;
  } cases[] = {{1, true, false}, {1, false, false}, {2, true, true}, {2, false, false}};
  for (const Case& c : cases) {
    Begin(1);
    FillRecord* f = Red();
    ctx.AddObject(TwoSquares(scene, f, c.rule, c.sameDirection), f, nullptr, nullptr);
    ctx.PaintBands();
    EXPECT_EQ(PixelAt(*surface, 6, 6), c.overlapFilled ? kRed : 0u) << int(c.rule) << c.sameDirection;
    EXPECT_EQ(PixelAt(*surface, 2, 2), kRed);
    EXPECT_EQ(PixelAt(*surface, 10, 10), kRed);
    EXPECT_EQ(CountPixels(kRed), c.overlapFilled ? 112 : 96);
  }
}

TEST_F(Scan, WindingCountDoesNotWrapAfterManyContours) {
  Begin(1);
  FillRecord* f = Red();
  RasterEdge* chain = nullptr;
  for (int i = 0; i < 256; ++i) chain = scene.Rect(0, 0, 4, 4, f, 2, chain);
  ctx.AddObject(chain, f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 1, 1), kRed);
}

TEST_F(Scan, RuleZeroWithOneFillOnBothSidesChangesNothing) {
  Begin(1);
  FillRecord* f = Red();
  RasterEdge* chain = scene.Rect(0, 0, 10, 10, f, 1);
  RasterEdge* middle = scene.Line(5, 0, 5, 10, f, f, 0, chain);
  ctx.AddObject(middle, f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(CountPixels(kRed), 100);
}

TEST_F(Scan, RuleZeroSwitchesTheFillsOnItsTwoSides) {
  Begin(1);
  FillRecord* left = Red(1);
  FillRecord* right = scene.Solid(&ctx, LaneColor::Make(255, 0, 0, 255), 2);
  left->chain = right;
  // Edges carrying fill0 on their right and fill1 on their left, as shape
  // records do: x = 2 switches `left` on, x = 6 swaps to `right`, x = 9 ends.
  RasterEdge* chain = scene.Line(2, 0, 2, 4, left, nullptr, 0);
  chain = scene.Line(6, 0, 6, 4, left, right, 0, chain);
  chain = scene.Line(9, 0, 9, 4, right, nullptr, 0, chain);
  ctx.AddObject(chain, left, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 1, 1), 0u);
  EXPECT_EQ(PixelAt(*surface, 2, 1), kRed);
  EXPECT_EQ(PixelAt(*surface, 5, 1), kRed);
  EXPECT_EQ(PixelAt(*surface, 6, 1), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*surface, 8, 1), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*surface, 9, 1), 0u);
}

TEST_F(Scan, HigherKeyPaintsOnTopAndEqualKeysPutTheLaterBelow) {
  Begin(1);
  FillRecord* low = Red(1);
  FillRecord* high = scene.Solid(&ctx, LaneColor::Make(255, 0, 0, 255), 2);
  ctx.AddObject(scene.Rect(0, 0, 8, 8, high), high, nullptr, nullptr);
  ctx.AddObject(scene.Rect(4, 0, 12, 8, low), low, nullptr, nullptr);
  ctx.PaintBands();
  // The later object gets the higher layer number and lies on top.
  EXPECT_EQ(PixelAt(*surface, 6, 2), kRed);
  // Within one object, fills of equal keys: the one switched on later lies below.
  Begin(1);
  FillRecord* a = Red(5);
  FillRecord* b = scene.Solid(&ctx, LaneColor::Make(255, 0, 0, 255), 5);
  a->chain = b;
  RasterEdge* chain = scene.Rect(0, 0, 8, 8, a);
  chain = scene.Rect(4, 0, 12, 8, b, 1, chain);
  ctx.AddObject(chain, a, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 6, 2), kRed);
}

std::vector<std::pair<int, int>>* gPainted;
void RecordPaint(FillRecord*, int x1, int x2) { gPainted->push_back({x1, x2}); }

TEST_F(Scan, FillSwitchedBelowAnOpaqueFillEmitsNoSpan) {
  Begin(1, 16, 1);
  FillRecord* top = Red(9);
  FillRecord* below = scene.Solid(&ctx, LaneColor::Make(0, 64, 0, 128), 1);
  top->chain = below;
  RasterEdge* chain = scene.Rect(0, 0, 16, 1, top);
  chain = scene.Rect(4, 0, 8, 1, below, 1, chain);
  ctx.AddObject(chain, top, nullptr, nullptr);
  std::vector<std::pair<int, int>> painted;
  gPainted = &painted;
  top->paint = RecordPaint;
  ctx.PaintBands();
  EXPECT_EQ(painted, (std::vector<std::pair<int, int>>{{0, 16}}));
}

TEST_F(Scan, NestedClipMasksShowOnlyWhereEveryMaskIsInside) {
  Begin(1);
  FillRecord* outer = scene.Solid(&ctx, LaneColor::Make(0, 0, 0, 255), 1);
  outer->kind = kFillClipMask;
  FillRecord* inner = scene.Solid(&ctx, LaneColor::Make(0, 0, 0, 255), 2);
  inner->kind = kFillClipMask;
  FillRecord* f = Red(3);
  ctx.AddObject(scene.Rect(0, 0, 10, 10, outer), outer, kClipMaskChainEnd, nullptr);
  ctx.AddObject(scene.Rect(5, 5, 15, 15, inner), inner, outer, nullptr);
  ctx.AddObject(scene.Rect(0, 0, 16, 16, f), f, inner, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(CountPixels(kRed), 25);
  EXPECT_EQ(PixelAt(*surface, 5, 5), kRed);
  EXPECT_EQ(PixelAt(*surface, 9, 9), kRed);
  EXPECT_EQ(PixelAt(*surface, 10, 9), 0u);
  EXPECT_EQ(PixelAt(*surface, 4, 7), 0u);
}

TEST_F(Scan, SpansAreCutAtTheDeviceClip) {
  surface = std::make_unique<PixelSurface>(16, 16, kFormat32Alpha);
  SRect clip;
  SRect::FromPoints(4, 0, 12, 16, &clip);
  ctx.BeginFrame(surface.get(), &clip, 1);
  ctx.ResetBuckets();
  FillRecord* f = Red();
  ctx.AddObject(scene.Rect(-20, 0, 8, 2, f), f, nullptr, nullptr);
  ctx.AddObject(scene.Rect(20, 4, 30, 6, f), f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 3, 0), 0u);
  EXPECT_EQ(PixelAt(*surface, 4, 0), kRed);
  EXPECT_EQ(PixelAt(*surface, 7, 1), kRed);
  EXPECT_EQ(CountPixels(kRed), 8);
}

std::vector<int>* gSpanWidths;
void RecordSpan(RasterContext*, int x0, int x1, const LaneColor*) { gSpanWidths->push_back(x1 - x0); }

TEST_F(Scan, WideTransparentSpanIsPaintedInChunksOf224) {
  Begin(1, 600, 4);
  FillRecord* glass = scene.Solid(&ctx, LaneColor::Make(0, 0, 64, 128), 1);
  ctx.AddObject(scene.Rect(10, 0, 510, 1, glass), glass, nullptr, nullptr);
  std::vector<int> widths;
  gSpanWidths = &widths;
  ctx.spanWriter = RecordSpan;
  ctx.PaintBands();
  EXPECT_EQ(widths, (std::vector<int>{224, 224, 52}));
}

TEST_F(Scan, NewEdgeWithEqualXGoesAfterItsHintAndSortKeepsEqualOrder) {
  Begin(1);
  FillRecord* a = Red(1);
  FillRecord* b = Red(2);
  RasterEdge ea{}, eb{};
  ea.x0 = ea.x1 = 5, ea.y0 = 0, ea.y1 = 4, ea.fill0 = a, ea.rule = 1;
  eb = ea;
  eb.fill0 = b;
  ea.next = &eb;
  ctx.InsertEdges(&ea);  // bucket order: eb, ea
  ASSERT_EQ(ctx.AddNewEdges(0), 2);
  ASSERT_EQ(ctx.activeEdgeCount, 2);
  EXPECT_EQ(ctx.activeEdges[0]->fill0, b);
  EXPECT_EQ(ctx.activeEdges[1]->fill0, a);
  ctx.SortActiveEdges();
  EXPECT_EQ(ctx.activeEdges[0]->fill0, b);
  EXPECT_EQ(ctx.activeEdges[0]->stepper, StepNothing);
}

// Fills of equal keys stack in the order they are switched on, the first
// on top; at one x, that is the order in which activation placed their
// edges: a new edge walked to from the left goes after the first edge of
// its x, one walked to from the right after the last. The same shapes with
// depths in the intended stacking order give the expected pixels.
TEST_F(Scan, PlacementAmongEdgesOfEqualXStacksFillsOfEqualKeys) {
  for (const int factor : {1, 4}) {
    for (const bool plain : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "factor " << factor << (plain ? " plain" : " inline"));
      std::vector<uint32_t> pixels[2];
      for (const bool equalKeys : {true, false}) {
        Begin(factor);
        ctx.plainScan = plain;
        // t, translucent, over n over q over m (their depths when not equal).
        FillRecord* p = scene.Solid(&ctx, LaneColor::Make(0, 0, 128, 255), 5);
        FillRecord* t = scene.Solid(&ctx, LaneColor::Make(0, 64, 96, 128), equalKeys ? 5 : 9);
        FillRecord* n = scene.Solid(&ctx, LaneColor::Make(128, 0, 0, 255), equalKeys ? 5 : 8);
        FillRecord* q = scene.Solid(&ctx, LaneColor::Make(0, 128, 0, 255), equalKeys ? 5 : 7);
        FillRecord* m = scene.Solid(&ctx, LaneColor::Make(128, 128, 0, 255), equalKeys ? 5 : 6);
        p->chain = t, t->chain = n, n->chain = q, q->chain = m;
        const int f = factor;
        const auto line = [&](int x, int y0, FillRecord* fill, RasterEdge* chain) {
          return scene.Line(x * f, y0 * f, x * f, 8 * f, fill, nullptr, 1, chain);
        };
        // Each bucket takes its edges in the order they are made here.
        RasterEdge* chain = nullptr;
        // Rows 0..8: p on [0, 2); t on [4, 16) and q on [4, 10), t's edge first.
        chain = line(0, 0, p, chain);
        chain = line(2, 0, p, chain);
        chain = line(4, 0, t, chain);
        chain = line(4, 0, q, chain);
        chain = line(10, 0, q, chain);
        chain = line(16, 0, t, chain);
        // From row 2, n on [4, 12): its left edge, walked to from p's at 0,
        // goes between those of t and q.
        chain = line(4, 2, n, chain);
        chain = line(12, 2, n, chain);
        // From row 4, m on [4, 14): its left edge, walked to back from its
        // right edge at 14, goes after the last edge at 4.
        chain = line(14, 4, m, chain);
        chain = line(4, 4, m, chain);
        ctx.AddObject(chain, p, nullptr, nullptr);
        ctx.PaintBands();
        for (int y = 0; y < 10; ++y)
          for (int x = 0; x < 16; ++x) pixels[equalKeys].push_back(PixelAt(*surface, x, y));
      }
      EXPECT_EQ(pixels[true], pixels[false]);
      // The stacking shows: t over q, t over n, t over m, t alone.
      const std::vector<uint32_t>& expected = pixels[false];
      const auto at = [&](int x, int y) { return expected[size_t(y * 16 + x)]; };
      EXPECT_EQ(at(1, 1), 0xFF800000u);
      EXPECT_NE(at(5, 1), at(5, 3));
      EXPECT_NE(at(13, 5), at(13, 3));
      EXPECT_NE(at(15, 5), at(5, 5));
      EXPECT_EQ(at(5, 9), 0u);
    }
  }
}

TEST_F(Scan, SortOrdersByXStably) {
  Begin(1);
  const struct Case {
    int xs[6];
    int order[6];  // of the edges, by x
  } cases[] = {
      {{9, 3, 7, 3, 1, 9}, {4, 1, 3, 2, 0, 5}},
      // Left of the surface, down to the least column of a raster edge:
      // edges walk back to the first place.
      {{9, -32768, 0, -1, -32768, 3}, {1, 4, 3, 2, 5, 0}},
  };
  FillRecord* fills[6];
  for (int i = 0; i < 6; ++i) fills[i] = Red(uint16_t(i));
  ASSERT_TRUE(ctx.ReserveActiveEdges(6));
  for (const Case& c : cases) {
    ActiveEdge edges[6]{};
    for (int i = 0; i < 6; ++i) {
      edges[i].x = c.xs[i];
      edges[i].fill0 = fills[i];
      ctx.activeEdges[i] = &edges[i];
    }
    ctx.activeEdgeCount = 6;
    ctx.edgesSorted = false;
    ctx.SortActiveEdges();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ctx.activeEdges[i]->fill0, fills[c.order[i]]) << i;
    ctx.activeEdgeCount = 0;  // the records are not the allocator's
  }
}

TEST_F(Scan, CoverageOfTwelveSixteenthsGivesAlpha191) {
  Begin(4);
  FillRecord* f = Red();
  // Left edge at raster x 9: sub-column 1 of pixel 2 on all four sub-scanlines.
  ctx.AddObject(scene.Rect(9, 0, 40, 16, f), f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 2, 1) >> 24, 191u);
  EXPECT_EQ(PixelAt(*surface, 2, 1), 0xBFFF4040u);
  EXPECT_EQ(PixelAt(*surface, 3, 1), kRed);
  EXPECT_EQ(PixelAt(*surface, 1, 1), 0u);
}

TEST_F(Scan, FactorTwoBandOnOneSubScanline) {
  Begin(2);
  FillRecord* f = Red();
  ctx.AddObject(scene.Rect(1, 0, 9, 1, f), f, nullptr, nullptr);
  ctx.PaintBands();
  // Inner pixels: one of two sub-scanlines; edge pixels: one of four samples.
  EXPECT_EQ(PixelAt(*surface, 2, 0) >> 24, 127u);
  EXPECT_EQ(PixelAt(*surface, 0, 0) >> 24, 63u);
  EXPECT_EQ(PixelAt(*surface, 4, 0) >> 24, 63u);
  EXPECT_EQ(PixelAt(*surface, 5, 0), 0u);
  EXPECT_EQ(PixelAt(*surface, 2, 1), 0u);
}

TEST_F(Scan, RowWithNothingDrawnIsLeftUntouched) {
  Begin(4);
  for (int i = 0; i < 16 * 16; ++i) reinterpret_cast<uint32_t*>(surface->bits)[i] = 0x12345678u;
  FillRecord* f = Red();
  ctx.AddObject(scene.Rect(0, 0, 64, 8, f), f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 5, 1), kRed);
  EXPECT_EQ(PixelAt(*surface, 5, 2), 0x12345678u);
}

TEST_F(Scan, AntiAliasedRowsMatchAtEveryFactorForPixelAlignedShapes) {
  for (int f : {1, 2, 4}) {
    Begin(f);
    FillRecord* red = Red();
    ctx.AddObject(scene.Rect(2 * f, 3 * f, 9 * f, 11 * f, red), red, nullptr, nullptr);
    ctx.PaintBands();
    EXPECT_EQ(CountPixels(kRed), 56) << f;
  }
}

TEST(RecordStack, FillStackLimitsByVersion) {
  struct Case {
    int version, fills, depth;
  } cases[] = {{7, 12, 12}, {7, 13, 12}, {8, 13, 13}, {8, 24, 24}, {8, 25, 24}};
  for (const Case& c : cases) {
    RasterContext ctx;
    ctx.movieVersion = c.version;
    std::vector<std::unique_ptr<FillRecord>> fills;
    FillRecord* head = nullptr;
    FillRecord* tail = nullptr;
    for (int i = 0; i < c.fills; ++i) {
      auto& f = fills.emplace_back(std::make_unique<FillRecord>(&ctx));
      f->transparent = 1;
      f->colour = LaneColor::Make(1, 1, 1, 1);
      f->prev = tail;
      if (tail) {
        tail->next = f.get();
      } else {
        head = f.get();
      }
      tail = f.get();
    }
    RasterRun run;
    run.ClearHeader(0, 16);
    run.RecordStack(&ctx, head);
    EXPECT_EQ(run.depths[0], c.depth) << c.version << " " << c.fills;
    EXPECT_EQ(run.At(0, c.depth - 1), fills.back().get());
    EXPECT_EQ(run.count, 1);
    EXPECT_EQ(run.transparent, 1);
  }
}

// A later sub-scanline's stack is recorded whole, and differs from the
// first one's when any entry or the depth differs, also in a run split off
// after the first stack.
TEST(RecordStack, LaterStackIsRecordedWholeAndDiffersWhereAnyEntryDiffers) {
  struct Case {
    std::vector<int> first, later;  // fill numbers, top first; negative: transparent
  } cases[] = {
      {{0}, {0}},         {{0}, {1}},           {{-1, 2}, {-1, 2}},     {{-1, 2}, {-1, 3}},
      {{-1, 2}, {-1}},    {{-1}, {-1, 2}},      {{-1, -4, 2}, {-1, -4, 2}}, {{-1, -4, 2}, {-1, -4, 3}},
      {{-1, -5, 2}, {-1, -4, 2}}, {{-4, 2}, {-1, 2}}, {{0}, {-1, 0}},
      {{-1, -2, -3, -4, 5}, {-1, -2, -3, -4, 5}}, {{-1, -2, -3, -4, 5}, {-1, -2, -3, -4, 0}},
      {{-1, -2, -3, 4}, {-1, -2, -3, -4, 5}},
  };
  RasterContext ctx;
  std::vector<std::unique_ptr<FillRecord>> fills;
  for (int i = 0; i < 6; ++i) fills.push_back(std::make_unique<FillRecord>(&ctx));
  auto list = [&](const std::vector<int>& numbers) {
    FillRecord* previous = nullptr;
    for (int n : numbers) {
      FillRecord* f = fills[size_t(n < 0 ? -n : n)].get();
      f->transparent = n < 0;
      f->prev = previous;
      f->next = nullptr;
      if (previous) previous->next = f;
      previous = f;
    }
    return fills[size_t(numbers[0] < 0 ? -numbers[0] : numbers[0])].get();
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      RasterRun run;
      run.ClearHeader(0, 16);
      run.RecordStack(&ctx, list(c.first));
      RasterRun* later = split ? run.Split(&ctx, 8) : &run;
      ASSERT_NE(later, nullptr);
      later->RecordStack(&ctx, list(c.later));
      EXPECT_EQ(later->differs != 0, c.first != c.later) << ::testing::PrintToString(c.first) << " then "
                                                           << ::testing::PrintToString(c.later) << " split " << split;
      EXPECT_EQ(later->count, 2);
      ASSERT_EQ(later->depths[1], c.later.size());
      for (size_t j = 0; j < c.later.size(); ++j)
        EXPECT_EQ(later->At(1, int(j)), fills[size_t(std::abs(c.later[j]))].get()) << "entry " << j;
    }
  }
}

TEST(ActiveEdgeArray, GrowsKeepingItsEdgesAndRefusesPastTheLimit) {
  RasterContext ctx;
  std::vector<ActiveEdge> edges(600);
  ASSERT_TRUE(ctx.ReserveActiveEdges(3));
  for (int i = 0; i < 3; ++i) ctx.activeEdges[ctx.activeEdgeCount++] = &edges[size_t(i)];
  ASSERT_TRUE(ctx.ReserveActiveEdges(600));
  ASSERT_GE(ctx.activeEdgeCapacity, 600);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ctx.activeEdges[i], &edges[size_t(i)]);
  ActiveEdge** const kept = ctx.activeEdges;
  const int capacity = ctx.activeEdgeCapacity;
  EXPECT_FALSE(ctx.ReserveActiveEdges(RasterContext::kActiveEdgeLimit + 1));
  EXPECT_EQ(ctx.activeEdges, kept);
  EXPECT_EQ(ctx.activeEdgeCapacity, capacity);
  EXPECT_EQ(ctx.activeEdgeCount, 3);
  ctx.activeEdgeCount = 0;  // the records are not the allocator's
}

TEST(RunAllocator, RefusesBeyondTheBlockTableAndAfterFailure) {
  RasterContext ctx;
  int n = 0;
  while (ctx.AllocRun()) ++n;
  EXPECT_EQ(n, RasterContext::kRunBlockCount * RasterContext::kRunsPerBlock);
  EXPECT_EQ(ctx.AllocRun(), nullptr);
}

}  // namespace
}  // namespace vxm
