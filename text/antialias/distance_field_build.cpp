// The adaptive quadtree of a distance field: each cell takes nine exact
// samples from the grid and is kept as a leaf where its biquadratic patch
// matches the true distance at four test points, else tried as a special
// cell, else split.
#include "text/antialias/distance_field_build.h"

#include <cmath>

#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_work.h"

namespace vxm {
namespace {

// The square root of two: multiplied by half a cell's side, it gives the distance from the cell's
// centre to its corners.
constexpr float kHalfDiagonal = 1.4142137f;

// Cells of a full tree of the given depth: (4^(level + 1) - 1) / 3.
uint32_t MaxCells(uint32_t level) { return ((1u << (2 * (level + 1))) - 1) / 3; }

bool FillSamples(FieldWork& work, uint32_t i0, uint32_t j0, uint32_t spacing, float samples[9]) {
  for (uint32_t j = 0; j < 3; ++j) {
    for (uint32_t i = 0; i < 3; ++i) {
      if (!GridSample(work, i0 + i * spacing, j0 + j * spacing, &samples[3 * j + i])) return false;
    }
  }
  return true;
}

// The largest miss of the cell's patch at its four test points.
bool PatchError(FieldWork& work, uint32_t i0, uint32_t j0, uint32_t spacing, const float samples[9],
                float* error) {
  // Test points sit midway between samples. With i0 = 0 and spacing 4 the samples are at steps 0,
  // 4 and 8 and the tests at 2 and 6, matching u = 0.25 and 0.75. The spacing must be at least 2,
  // which holds because cells of the finest level never get here.
  const uint32_t quarter = spacing / 2;
  float worst = 0.0f;
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t a = 0; a < 2; ++a) {
      float exact;
      if (!GridSample(work, i0 + quarter + a * 2 * quarter, j0 + quarter + b * 2 * quarter, &exact)) return false;
      const float patch = EvaluateCell(samples, a == 0 ? 0.25f : 0.75f, b == 0 ? 0.25f : 0.75f);
      worst = std::fmax(worst, std::fabs(patch - exact));
    }
  }
  *error = worst;
  return true;
}

// Visits one cell and, when it splits, its children; false on a failure.
bool VisitCell(FieldWork& work, uint32_t level, uint32_t i0, uint32_t j0, uint32_t wordAt) {
  // The array holds a full tree of the chosen depth, so its size bounds the recursion as well.
  if (work.cellCount == work.cellCapacity) return false;
  const uint32_t index = work.cellCount++;
  const uint32_t spacing = 1u << (work.level - level);  // grid steps
  work.cells[index] = FieldCell{kCellPlain, wordAt, 0, i0, j0, spacing, 0};
  float samples[9];
  if (!FillSamples(work, i0, j0, spacing, samples)) return false;
  const float spacingUnits = 0.5f / static_cast<float>(1u << level);
  // samples[4] is the distance at the centre. Distance changes by no more than the length moved,
  // so when it exceeds the half diagonal plus the band, the outline can't enter the cell and a
  // plain leaf will do. At level 2 with band 0 the limit is 0.125 * 1.414, about 0.177.
  if (level >= work.level || !(std::fabs(samples[4]) <= spacingUnits * kHalfDiagonal + work.band)) {
    work.sampleWords += 9;
    return true;
  }
  float error;
  if (!PatchError(work, i0, j0, spacing, samples, &error)) return false;
  if (error < work.tolerance) {
    work.sampleWords += 9;
    return true;
  }
  // A special cell may need 24 words. Once the area can't hold that many, cells that miss the
  // tolerance are split instead, which is no failure.
  if (work.specialUsed + 24 <= kSpecialAreaWords) {
    bool failed = false;
    if (TrySpecialCell(work, work.cells[index], samples, &failed)) {
      // Counted in 16-bit values, as the reader expects them: 18 for two patches, 24 with the
      // corner data, 9 for a plain leaf.
      work.sampleWords += work.cells[index].type == kCellTwoField ? 18 : 24;
      return true;
    }
    if (failed) return false;
  }
  work.cells[index].type = 0;
  // Child blocks are numbered in the order cells split and follow the root word, 16 bytes each:
  // block 0 starts at 72 + 4 = 76, block 2 at 108. Each child is told where its own node word
  // goes.
  const uint32_t block = work.blockCount++;
  work.cells[index].block = block;
  const uint32_t blockAt = kFieldHeaderSize + 4 + 16 * block;
  const uint32_t half = spacing;  // a child's side in grid steps is the parent's spacing
  for (uint32_t child = 0; child < 4; ++child) {
    const uint32_t ci = i0 + (child & 1) * half, cj = j0 + (child >> 1) * half;
    if (!VisitCell(work, level + 1, ci, cj, blockAt + 4 * child)) return false;
  }
  return true;
}

}  // namespace

FieldWork::~FieldWork() {
  MemFree(edges);
  MemFree(contours);
  MemFree(runs);
  MemFree(corners);
  MemFree(boxes);
  MemFree(topBoxes);
  MemFree(heap);
  MemFree(grid);
  MemFree(nearest);
  if (rows != nullptr) {
    // The arrays of each row go before the rows array that points to them. The loop relies on
    // steps still having the value used for the allocation.
    for (uint32_t r = 0; r <= steps; ++r) MemFree(rows[r].xs), MemFree(rows[r].directions);
  }
  MemFree(rows);
  MemFree(crossingX);
  MemFree(crossingDir);
  MemFree(sortX);
  MemFree(sortDir);
  MemFree(special);
  MemFree(cells);
}

bool GridSample(FieldWork& work, uint32_t i, uint32_t j, float* value) {
  const uint32_t at = GridIndex(work, i, j);
  // -1 marks a point not computed yet. Neighbouring cells and deeper levels share grid points, so
  // most of the cost is paid once per point.
  if (work.grid[at] != -1.0f) {
    *value = work.grid[at];
    return true;
  }
  const float unit = 1.0f / static_cast<float>(work.steps);
  const float x = static_cast<float>(i) * unit, y = static_cast<float>(j) * unit;
  uint16_t feature;
  const float d = NearestEdgeDistance(work, x, y, &feature);
  int32_t winding;
  if (!WindingAt(work, j, x, y, &winding)) return false;
  // Distance comes from the nearest edge and the sign from the winding number: any nonzero winding
  // counts as inside and is positive.
  work.grid[at] = winding != 0 ? d : -d;
  work.nearest[at] = feature;
  *value = work.grid[at];
  return true;
}

void* BuildDistanceField(uint32_t /*handle*/, const GlyphOutline* outline, const FieldBuildParams& params) {
  if (outline == nullptr) return nullptr;
  FieldWork work;
  uint32_t level = params.maxLevel & 0xFF;
  if (level > kFieldMaxBuildLevel) level = kFieldMaxBuildLevel;
  work.level = level;
  // Two steps per finest cell, because a cell has three samples a side: level 3 gives 16 steps and
  // a 17 x 17 grid.
  work.steps = 2u << level;
  work.tolerance = params.tolerance;
  work.band = params.band;
  const FieldFrame frame = FrameOf(*outline);
  if (!std::isfinite(frame.scale) || !std::isfinite(frame.xOffset) || !std::isfinite(frame.yOffset)) return nullptr;
  if (!MakeFieldEdges(*outline, frame, work) || !MakeFieldBoxes(work)) return nullptr;

  const size_t points = size_t{work.steps + 1} * (work.steps + 1);
  work.grid = AllocWorkArray<float>(points);
  work.nearest = AllocWorkArray<uint16_t>(points);
  work.rows = AllocWorkArray<RowCrossings>(work.steps + 1);
  if (work.rows != nullptr) {
    // Must come before the null checks below. If another allocation failed, the destructor would
    // walk these rows and free their pointers, so they have to be null by then.
    for (uint32_t r = 0; r <= work.steps; ++r) work.rows[r] = RowCrossings{-1, nullptr, nullptr};
  }
  // A quadratic meets a horizontal line at most twice, hence two slots per edge.
  work.crossingX = AllocWorkArray<float>(2 * size_t{work.edgeCount});
  work.crossingDir = AllocWorkArray<int8_t>(2 * size_t{work.edgeCount});
  work.sortX = AllocWorkArray<float>(2 * size_t{work.edgeCount});
  work.sortDir = AllocWorkArray<int8_t>(2 * size_t{work.edgeCount});
  work.special = AllocWorkArray<float>(kSpecialAreaWords);
  work.cellCapacity = MaxCells(level);
  work.cells = AllocWorkArray<FieldCell>(work.cellCapacity);
  if (work.grid == nullptr || work.nearest == nullptr || work.rows == nullptr || work.crossingX == nullptr ||
      work.crossingDir == nullptr || work.sortX == nullptr || work.sortDir == nullptr || work.special == nullptr ||
      work.cells == nullptr) {
    return nullptr;
  }
  for (size_t k = 0; k < points; ++k) work.grid[k] = -1.0f, work.nearest[k] = kNoFeature;

  // The root's node word sits right after the header. The block is written only once the whole
  // tree is known, since its size depends on the cell, block and sample counts gathered here.
  if (!VisitCell(work, 0, 0, 0, kFieldHeaderSize)) return nullptr;
  return WriteFieldBlock(work, *outline, frame);
}

}  // namespace vxm
