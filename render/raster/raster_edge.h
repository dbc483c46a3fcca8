// Edges as the rasterizer receives them (RasterEdge) and as it steps them
// from scanline to scanline (ActiveEdge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/raster/raster_types.h"

namespace vxm {

// A line or quadratic curve in raster units, oriented so that y0 < y1, at
// most 256 rows tall, with the fills on its two sides.
struct RasterEdge {
  RasterEdge* next = nullptr;
  RasterEdge* bucketLink = nullptr;
  FillRecord* fill0 = nullptr;
  FillRecord* fill1 = nullptr;
  int16_t x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
  uint8_t straight = 1;
  uint8_t rule = 0;     // crossing rule 0, 1 or 2
  int8_t direction = 1; // +1 drawn downward, -1 reversed
  uint16_t edgeTag = 0;
};

// The kinds before kStepCurve step without a branch between them.
enum EdgeStepKind : uint8_t { kStepNothing, kStepLine, kStepRowTable, kStepCurve, kStepCurveExact };

// The table entry of edges without a row table (lines), which the inline
// step reads and does not use.
extern const int32_t kNoRowTable;

// Crossing, retiring, sorting and the inline step of a line or of a curve
// with a row table read the first cache line only; the second holds what
// the handlers and the steppers of curves by their differences use.
struct alignas(64) ActiveEdge {
  FillRecord* fill0;
  FillRecord* fill1;
  // A sampled curve's columns of the rows ahead, worked out when it became
  // active: rowX is the entry of the next row, rowAdvance 1 (lines: the
  // dummy entry, 0).
  const int32_t* rowX;
  int64_t xPosition;  // 16.16
  // Slope (lines, 16.16) or forward differences scaled by 2^24 (curves).
  // 64-bit so that short, wide curves cannot overflow. A line also steps
  // as a curve of one step a row: dy 1.0, no second differences, and a
  // shift of 0 where a curve's differences are shifted by 8.
  int64_t dx;
  int32_t x;     // current column in raster units
  int32_t endY;
  int32_t rowAdvance;
  int16_t direction;
  uint8_t rule;      // crossing rule 0, 1 or 2 (the handler's)
  uint8_t stepKind;  // the stepper's EdgeStepKind
  int32_t stepsLeft;  // curves
  uint8_t differenceShift;

  CrossingHandler handler;
  EdgeStepper stepper;
  int64_t yPosition;  // 16.16
  int64_t dy, ddx, ddy;

  // Sets the record up for the edge at scanline y; unsampled at factor 1.
  void Init(const RasterEdge& edge, int y, bool unsampled, CrossingHandler const* handlers);
};
static_assert(offsetof(ActiveEdge, handler) == 64, "the inline pass's fields fill the first cache line");

// Stands before the first active edge (RasterContext::activeEdges[-1]): no
// edge's x is below its own, so that the walk back of InsertByX stops there
// without a test of its own.
extern const ActiveEdge kLeftOfEveryEdge;

// Puts e at *last and moves it back past the edges before last whose x is
// greater: a stable insertion into active edges in x order, whose common
// case, nothing to pass, takes one test.
inline void InsertByX(ActiveEdge** last, ActiveEdge* e) {
  const int x = e->x;
  ActiveEdge** at = last;
  if (__builtin_expect(at[-1]->x > x, 0)) {
    --at;
    while (at[-1]->x > x) --at;
    std::memmove(at + 1, at, sizeof(ActiveEdge*) * size_t(last - at));
  }
  *at = e;
}

// The place among n edges in x order (xOf(i): the column of the i-th) at
// which a new edge of column x goes, walked to from the place of the edge
// put in before it (hint; -1 for a bucket's first edge, walked to from the
// head, or found by halves when the edges are known to be in order). Of
// equal x, a walk forward stops at the first equal edge, a walk back at the
// last; the new edge goes after the edge the walk stops on unless that edge
// lies right of it.
template <typename ColumnOf>
inline int HintedPlace(ColumnOf xOf, int n, int x, int hint, bool sorted) {
  if (n == 0) return 0;
  int h = hint < 0 ? 0 : hint;
  if (hint < 0 && sorted) {
    int low = 0, high = n;  // the first edge whose x is at least x
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (xOf(middle) < x) low = middle + 1;
      else high = middle;
    }
    h = low == n ? n - 1 : low;
  } else if (xOf(h) < x) {
    while (xOf(h) < x && h + 1 < n) ++h;
  } else {
    while (xOf(h) > x && h > 0) --h;
  }
  return xOf(h) <= x ? h + 1 : h;
}

void StepLine(ActiveEdge* edge, int y);
void StepCurve(ActiveEdge* edge, int y);
void StepCurveExact(ActiveEdge* edge, int y);
void StepNothing(ActiveEdge* edge, int y);
void StepRowTable(ActiveEdge* edge, int y);

// Fills table[0, rows) with the columns a sampled curve, in its state at
// row y, steps to on rows y + 1 to y + rows: exactly those StepCurve gives.
void FillRowTable(const ActiveEdge& edge, int y, int32_t* table, int rows);

}  // namespace vxm
