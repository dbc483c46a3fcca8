// Sampled curves take their columns from a row table worked out when they
// become active: the table holds, row for row, the column the curve's own
// stepper reaches, and the arena that holds the tables keeps each one in
// place until it is reset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/raster/raster_edge.h"
#include "render/raster/raster_tables.h"
#include "render/raster/row_table_arena.h"
#include "tests/render/random_scenes.h"

namespace vxm {
namespace {

RasterEdge Curve(int x0, int y0, int cx, int cy, int x1, int y1) {
  RasterEdge e;
  e.x0 = int16_t(x0), e.y0 = int16_t(y0), e.cx = int16_t(cx), e.cy = int16_t(cy);
  e.x1 = int16_t(x1), e.y1 = int16_t(y1);
  e.straight = 0;
  return e;
}

// Rows a step passed over, and rows the curve reached without a step of its own.
struct RowKinds {
  int skipped = 0, withoutStep = 0;
};

// The columns StepCurve reaches on each row after `from`, and those of the table.
void ExpectTableMatchesStepper(const RasterEdge& edge, int from, RowKinds* kinds = nullptr) {
  RasterTables* tables = SharedRasterTables();
  if (!tables->built) BuildRasterTables(tables);  // the step reciprocals
  const CrossingHandler handlers[3] = {};
  ActiveEdge stepped;
  stepped.Init(edge, from, false, handlers);
  const ActiveEdge start = stepped;
  const int rows = edge.y1 - from - 1;
  if (rows <= 0) return;
  std::vector<int32_t> table(size_t(rows) + 1, 0x7EEEEEEE);
  FillRowTable(start, from, table.data(), rows);
  EXPECT_EQ(table[size_t(rows)], 0x7EEEEEEE) << "written past the table";
  for (int r = 0; r < rows; ++r) {
    const int64_t before = stepped.yPosition;
    StepCurve(&stepped, from + 1 + r);
    ASSERT_EQ(table[size_t(r)], stepped.x) << "row " << from + 1 + r;
    if (!kinds) continue;
    kinds->skipped += stepped.yPosition - before > 65536;
    kinds->withoutStep += stepped.yPosition == before;
  }
}

TEST(RowTable, HoldsTheColumnsTheCurveStepperReaches) {
  const struct Case {
    const char* name;
    RasterEdge edge;
  } cases[] = {
      {"gentle", Curve(0, 0, 40, 20, 80, 40)},
      {"steep, narrow", Curve(100, 10, 104, 140, 96, 266)},
      {"wide, one row", Curve(-3000, 5, 9000, 5, 2000, 6)},
      {"wide, two rows", Curve(30000, 5, -30000, 6, 32000, 7)},
      // y falls back near the start: the control point lies above it.
      {"y falls back", Curve(0, 50, 30, 20, 60, 120)},
      // Most rows reached at the end: many rows a step.
      {"rows at the end", Curve(0, 0, 10, 0, 200, 200)},
      {"one row", Curve(7, 3, 9, 3, 11, 4)},
  };
  RowKinds kinds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int from = c.edge.y0; from < c.edge.y1; from += 1 + (c.edge.y1 - c.edge.y0) / 5)
      ExpectTableMatchesStepper(c.edge, from, &kinds);
  }
  // The cases hold both sorts of row.
  EXPECT_GT(kinds.skipped, 0);
  EXPECT_GT(kinds.withoutStep, 0);
}

TEST(RowTable, RandomCurvesMatchTheStepper) {
  std::mt19937 random(2024);
  auto coordinate = [&](int range) { return int(random() % uint32_t(2 * range + 1)) - range; };
  for (int i = 0; i < 3000; ++i) {
    const int range = i % 3 == 0 ? 32000 : 2000;
    const int y0 = coordinate(1000);
    const int height = 1 + int(random() % 256);
    const int cy = i % 5 == 0 ? y0 + coordinate(300) : y0 + int(random() % uint32_t(height + 1));
    const RasterEdge edge = Curve(coordinate(range), y0, coordinate(range), cy, coordinate(range), y0 + height);
    SCOPED_TRACE("curve " + std::to_string(i));
    ExpectTableMatchesStepper(edge, y0 + (i % 4 == 0 ? int(random() % uint32_t(height)) : 0));
    if (HasFatalFailure()) return;
  }
}

// Where the arena has no room left, the curves activated after step by
// their differences in the inline pass: the pixels stay those of the plain
// pass.
TEST(RowTable, CurvesWithoutRoomForATableStepByTheirDifferences) {
  const int width = 400, height = 300;
  const auto shapes = testing::RandomScene(width, height, 300, 41);
  const auto draw = [&](bool plainScan, size_t blocks, size_t* blocksKept) {
    PixelSurface surface(width, height, kFormat32Alpha);
    testing::FillSurface(&surface, 0xFF808080);
    testing::SceneRenderer renderer(4);
    renderer.context().plainScan = plainScan;
    renderer.context().rowTables.LimitBlocks(blocks);
    renderer.Render(shapes, &surface);
    if (blocksKept) *blocksKept = renderer.context().rowTables.BlockCount();
    return std::vector<uint8_t>(surface.bits, surface.bits + size_t(surface.rowBytes) * size_t(height));
  };
  size_t blocksKept = 0;
  const auto plain = draw(true, RowTableArena::kMaxBlocks, nullptr);
  const auto withTables = draw(false, RowTableArena::kMaxBlocks, &blocksKept);
  const auto oneBlock = draw(false, 1, nullptr);
  ASSERT_GT(blocksKept, 1u) << "the scene's curves fit one block";
  EXPECT_TRUE(withTables == plain);
  EXPECT_TRUE(oneBlock == plain);
}

TEST(RowTableArena, TablesStayApartAndInPlaceUntilReset) {
  RowTableArena arena;
  EXPECT_EQ(arena.Take(0), nullptr);
  EXPECT_EQ(arena.Take(RowTableArena::kBlockEntries + 1), nullptr);
  // Tables over several blocks: each keeps what was written into it.
  std::vector<std::pair<int32_t*, int>> tables;
  for (int i = 0; i < 400; ++i) {
    const int count = 1 + (i * 37) % 300;
    int32_t* t = arena.Take(count);
    ASSERT_NE(t, nullptr);
    for (int k = 0; k < count; ++k) t[k] = i;
    tables.emplace_back(t, count);
  }
  for (size_t i = 0; i < tables.size(); ++i)
    for (int k = 0; k < tables[i].second; ++k) ASSERT_EQ(tables[i].first[k], int32_t(i)) << "table " << i;
  // A whole block fits; after a reset the first table is taken where it was.
  EXPECT_NE(arena.Take(RowTableArena::kBlockEntries), nullptr);
  arena.Reset();
  EXPECT_EQ(arena.Take(1), tables[0].first);
}

TEST(RowTableArena, APassTakesABoundedNumberOfBlocksAndKeepsFewer) {
  RowTableArena arena;
  for (size_t i = 0; i < RowTableArena::kMaxBlocks; ++i) ASSERT_NE(arena.Take(RowTableArena::kBlockEntries), nullptr);
  EXPECT_EQ(arena.Take(1), nullptr);
  arena.Reset();
  EXPECT_EQ(arena.BlockCount(), RowTableArena::kKeptBlocks);
  EXPECT_NE(arena.Take(1), nullptr);
}

}  // namespace
}  // namespace vxm
