// The lanes through which a banded frame's edges are stepped to the bands'
// first rows: every form of the lane step steps as the plain one, and the
// lanes hold, row after row, the edges a single pass holds, in its order
// and at its columns, curves with row tables or stepped by differences,
// edges of equal x and fills of equal keys among them.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/system/cpu_features.h"
#include "render/raster/edge_lanes.h"
#include "tests/render/random_scenes.h"

namespace vxm {
namespace {

using namespace vxm::testing;

struct Lanes {
  std::vector<int64_t> xPosition, dx;
  std::vector<const int32_t*> rowX;
  std::vector<int32_t> rowAdvance, x, endY;
  EdgeLaneArrays Arrays() {
    return {xPosition.data(), dx.data(), rowX.data(), rowAdvance.data(), x.data(), endY.data()};
  }
};

// count slots: lines, vertical lines, curves with a table (some at its last
// entry), slots that end at this row or before (their tables end) and free
// slots.
Lanes RandomLanes(std::mt19937& rng, int count, int nextY, const std::vector<int32_t>& table) {
  Lanes l;
  for (int i = 0; i < count; ++i) {
    const int kind = int(rng() % 5);
    // Whole slopes keep the position's fraction, which is half a pixel or
    // next to it as often as not: the rounding shows there.
    const int64_t fractions[] = {0x8000, 0x7FFF, 0x8001, int64_t(rng() % 65536)};
    l.xPosition.push_back(int64_t(int32_t(rng())) / 4 * 65536 + fractions[rng() % 4]);
    const bool whole = rng() % 2 == 0;
    l.dx.push_back(kind == 1 ? 0 : whole ? int64_t(int32_t(rng()) % 64) * 65536 : int64_t(int32_t(rng())) / 64);
    const bool tabled = kind == 2 || kind == 3;
    // A table curve's last entry is its row before its end.
    l.rowX.push_back(tabled ? table.data() + (kind == 3 ? table.size() - 1 : rng() % (table.size() - 1)) : &kNoRowTable);
    l.rowAdvance.push_back(tabled ? 1 : 0);
    if (tabled) l.dx.back() = 0;
    l.x.push_back(int32_t(rng()));
    l.endY.push_back(kind == 4 ? (rng() % 2 ? INT32_MIN : nextY - int(rng() % 3)) : nextY + 1 + int(rng() % 9));
  }
  return l;
}

TEST(EdgeLanes, EveryFormStepsAsThePlainOne) {
#if defined(__SSE2__)
  if (!CpuSupportsAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(59);
  std::vector<int32_t> table(64);
  for (auto& v : table) v = int32_t(rng());
  for (int round = 0; round < 400; ++round) {
    const int count = int(rng() % 41);
    const int nextY = int(rng() % 5000) - 100;
    Lanes plain = RandomLanes(rng, count, nextY, table);
    Lanes wide = plain;
    StepEdgeLanes(plain.Arrays(), count, nextY);
    StepEdgeLanesAvx2(wide.Arrays(), count, nextY);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(plain.xPosition, wide.xPosition);
    EXPECT_EQ(plain.rowX, wide.rowX);
    EXPECT_EQ(plain.x, wide.x);
  }
#else
  GTEST_SKIP() << "no vector form here";
#endif
}

// What the walk sees of an active edge.
struct EdgeState {
  int32_t x, endY;
  int64_t fill0, fill1;  // keys (-1: none); each render makes its fills anew
  int16_t direction;
  uint8_t stepKind;
  int64_t xPosition;  // lines
  bool operator==(const EdgeState&) const = default;
};

void PrintTo(const EdgeState& e, std::ostream* out) {
  *out << "{x " << e.x << ", endY " << e.endY << ", fills " << e.fill0 << "/" << e.fill1 << ", direction "
       << e.direction << ", kind " << int(e.stepKind) << ", position " << e.xPosition << "}";
}

std::vector<EdgeState> ActiveEdgesOf(const RasterContext& c) {
  std::vector<EdgeState> out;
  for (int i = 0; i < c.activeEdgeCount; ++i) {
    const ActiveEdge* e = c.activeEdges[i];
    const auto key = [](const FillRecord* f) { return f ? int64_t(f->key) : -1; };
    out.push_back({e->x, e->endY, key(e->fill0), key(e->fill1), e->direction, e->stepKind,
                   e->stepKind <= kStepLine ? e->xPosition : 0});
  }
  return out;
}

// Rectangles side by side, each over rows of its own: their shared sides
// are edges of equal x that become active on different rows; some pairs
// are one object, whose two fills have one key.
std::vector<SceneShape> AbuttingRectangles(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<SceneShape> shapes;
  const int columns = 12;
  for (int i = 0; i < 60; ++i) {
    const int c = int(rng() % columns);
    const int32_t x0 = c * width * kSceneUnit / columns, x1 = (c + 1 + int(rng() % 2)) * width * kSceneUnit / columns;
    const int32_t y0 = int32_t(rng() % uint32_t(height * kSceneUnit)), y1 = y0 + 8 + int32_t(rng() % uint32_t(height * 2));
    SceneShape s;
    s.argb = (rng() % 3 == 0 ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
    s.sameObject = i % 7 == 3;
    s.subpaths.push_back({{x0, y0}, {{true, {}, {x1, y0}}, {true, {}, {x1, y1}}, {true, {}, {x0, y1}}}});
    shapes.push_back(s);
  }
  return shapes;
}

// The context's edges after each row stepped by StepRows, or by the lanes.
std::vector<std::vector<EdgeState>> StepEveryRow(SceneRenderer* renderer, const std::vector<SceneShape>& shapes,
                                                 PixelSurface* surface, bool lanes) {
  std::vector<std::vector<EdgeState>> rows;
  renderer->scanInstead = [&](RasterContext& c) {
    const int m = c.factor - 1;
    const int y0 = std::max(c.rasterClip.ymin, c.edgeMinY & ~m);
    const int y1 = std::min<int64_t>(c.rasterClip.ymax, (int64_t(c.edgeMaxY) + m) & ~int64_t(m));
    EdgeLanes stepper;
    for (int y = y0; y < y1; ++y) {
      if (lanes) {
        stepper.StepRows(&c, y, y + 1);
        stepper.WriteBack(&c);
      } else {
        c.StepRows(y, y + 1);
      }
      rows.push_back(ActiveEdgesOf(c));
    }
  };
  renderer->Render(shapes, surface);
  renderer->scanInstead = nullptr;
  return rows;
}

TEST(EdgeLanes, LanesHoldTheEdgesOfTheSinglePassOnEveryRow) {
  const struct Case {
    const char* name;
    std::vector<SceneShape> shapes;
    int factor;
    bool plainScan;  // curves without row tables step by their differences
  } cases[] = {
      {"random, tables", RandomScene(300, 200, 150, 5), 4, false},
      {"random, differences", RandomScene(300, 200, 150, 6), 4, true},
      {"random, factor 2", RandomScene(260, 180, 120, 7), 2, false},
      {"abutting rectangles", AbuttingRectangles(300, 200, 8), 4, false},
      {"abutting rectangles, factor 2", AbuttingRectangles(200, 300, 9), 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelSurface surface(300, 300, kFormat32Alpha);
    SceneRenderer renderer(c.factor);
    renderer.context().plainScan = c.plainScan;
    const auto single = StepEveryRow(&renderer, c.shapes, &surface, false);
    const auto lanes = StepEveryRow(&renderer, c.shapes, &surface, true);
    ASSERT_EQ(single.size(), lanes.size());
    size_t most = 0, ties = 0;
    for (size_t r = 0; r < single.size(); ++r) {
      ASSERT_EQ(single[r], lanes[r]) << "row " << r;
      most = std::max(most, single[r].size());
      for (size_t i = 1; i < single[r].size(); ++i) ties += single[r][i].x == single[r][i - 1].x;
    }
    EXPECT_GT(most, 20u);
    EXPECT_GT(ties, 0u) << "the case holds edges of equal x";
  }
}

}  // namespace
}  // namespace vxm
