// Working data of one distance-field build, shared by the steps of the
// builder: edges in field units with their runs and corners, the box
// hierarchy over the edges, the sample grid and the row-crossing cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/mem_alloc.h"
#include "text/antialias/distance_field_outline.h"

namespace vxm {

constexpr uint16_t kNoFeature = 0xFFFF;
// Outlines with more edges than this get no field: the grid search and the
// row crossings grow with the edge count, and no real glyph comes near.
constexpr uint32_t kMaxFieldEdges = 4096;
constexpr uint32_t kSpecialAreaWords = 16384;

struct FieldEdge {
  bool curve;
  bool flipped;  // orientation flag of its contour
  uint16_t run;
  uint16_t startFeature, endFeature;
  float minX, minY, maxX, maxY;
  float x0, y0, x1, y1;  // start and end
  float cx, cy;          // control point (curves)
  // Lines: unit direction and length.
  float ux, uy, length;
  // Curves: B = c - p0, c - p1, A = p0 + p1 - 2c, 2|B|^2, 3 A.B, |A|^2.
  float bx, by, cpx, cpy, ax, ay, twoBB, threeAB, aa;
};

struct FieldCorner {
  uint16_t first, second;  // run ids beside t1 and t2, kNoFeature for none
  float x, y;              // joint
  float t1x, t1y, t2x, t2y;
  uint8_t type;  // 0 smooth, 1 or 2
};

struct FieldRun {
  uint32_t firstEdge, edgeCount;
};

struct FieldContour {
  uint32_t firstEdge, edgeCount;
  float startY;  // the move's point
};

struct FieldBox {
  float minX, minY, maxX, maxY;
  int32_t edge;        // -1 for a group
  int32_t firstChild;  // groups
  int32_t nextSibling;
};

struct FieldHeapItem {
  float distance;  // squared
  int32_t box;
};

// A quadtree cell in visiting order.
struct FieldCell {
  uint8_t type;      // 0 split, else the leaf's cell type
  uint32_t wordAt;   // byte offset of its node word
  uint32_t block;    // split cells: index of the child block
  uint32_t i0, j0;   // lower corner in grid steps
  uint32_t spacing;  // sample spacing in grid steps
  uint32_t special;  // special cells: first word in the special area
};

struct RowCrossings {
  int32_t count;  // -1 until computed
  float* xs;
  int8_t* directions;
};

// Arrays from the untraced allocator, freed with the work.
template <class T>
T* AllocWorkArray(size_t n) {
  if (n == 0) n = 1;
  if (n > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(MemAlloc(n * sizeof(T)));
}

struct FieldWork {
  FieldWork() = default;
  FieldWork(const FieldWork&) = delete;
  FieldWork& operator=(const FieldWork&) = delete;
  ~FieldWork();

  uint32_t level = 0;
  uint32_t steps = 0;  // N = 2^(level + 1) grid steps per unit
  float tolerance = 0, band = 0;

  FieldEdge* edges = nullptr;
  uint32_t edgeCount = 0;
  FieldContour* contours = nullptr;
  uint32_t contourCount = 0;
  FieldRun* runs = nullptr;  // run id 2k is runs[k]
  FieldCorner* corners = nullptr;  // corner record k ends run k
  uint32_t runCount = 0;

  FieldBox* boxes = nullptr;
  uint32_t boxCount = 0;
  int32_t* topBoxes = nullptr;
  uint32_t topCount = 0;
  FieldHeapItem* heap = nullptr;

  float* grid = nullptr;  // (N + 1)^2, -1 until computed
  uint16_t* nearest = nullptr;
  RowCrossings* rows = nullptr;  // N + 1
  float* crossingX = nullptr;    // scratch, 2 per edge
  int8_t* crossingDir = nullptr;
  float* sortX = nullptr;
  int8_t* sortDir = nullptr;

  float* special = nullptr;
  uint32_t specialUsed = 0;

  FieldCell* cells = nullptr;
  uint32_t cellCount = 0, cellCapacity = 0;
  uint32_t blockCount = 0;
  uint32_t sampleWords = 0;
};

// Edges, contour orientation, runs and corners from the outline. False on
// failure (no drawing segment, too many edges, no memory).
bool MakeFieldEdges(const GlyphOutline& outline, const FieldFrame& frame, FieldWork& work);

// Up to two crossings of the horizontal line at y with one edge.
int EdgeCrossings(const FieldEdge& edge, float y, float xs[2], int8_t directions[2]);
// Sorts crossings by x, keeping the order of equal ones.
void SortCrossings(float* xs, int8_t* directions, uint32_t n, float* scratchX, int8_t* scratchDir);
// The winding number at (x, y), y on row `row` of the grid; -1 without memory.
bool WindingAt(FieldWork& work, uint32_t row, float x, float y, int32_t* winding);

bool MakeFieldBoxes(FieldWork& work);
// Unsigned distance to the nearest edge and the feature it lies on.
float NearestEdgeDistance(FieldWork& work, float x, float y, uint16_t* feature);
// Signed distance to one run, positive on the glyph's side of it.
float RunSignedDistance(const FieldWork& work, uint16_t run, float x, float y);

// The signed distance at grid point (i, j), computed once; false without
// memory.
bool GridSample(FieldWork& work, uint32_t i, uint32_t j, float* value);
inline uint32_t GridIndex(const FieldWork& work, uint32_t i, uint32_t j) { return j * (work.steps + 1) + i; }

// Tries a two-field or corner cell for the cell at (i0, j0) with the given
// spacing and samples; fills the cell's type and special words when it
// works. False means split (or a failure of memory, reported in *failed).
bool TrySpecialCell(FieldWork& work, FieldCell& cell, const float samples[9], bool* failed);

// The field block of the finished tree; null when it would be too large or
// memory fails.
void* WriteFieldBlock(const FieldWork& work, const GlyphOutline& outline, const FieldFrame& frame);

}  // namespace vxm
