// Filing edges into scanline buckets, activating and stepping them, and
// keeping the active list sorted by x.
#include <algorithm>
#include <climits>
#include <cstring>

#include "render/raster/edge_steppers.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"

namespace vxm {

const int32_t kNoRowTable = 0;

const ActiveEdge kLeftOfEveryEdge = [] {
  ActiveEdge e{};
  e.x = INT32_MIN;
  return e;
}();

int RasterContext::InsertEdges(RasterEdge* chain) {
  if (!chain || !buckets) return 0;
  int count = 0;
  for (RasterEdge* e = chain; e; e = e->next) {
    if (e->y0 <= rasterClip.ymax && e->y1 > rasterClip.ymin) {
      int index = std::max(0, e->y0 - rasterClip.ymin);
      e->bucketLink = buckets[index];
      buckets[index] = e;
      edgeMinY = std::min<int>(edgeMinY, e->y0);
      edgeMaxY = std::max<int>(edgeMaxY, e->y1);
      ++count;
    }
  }
  edgesAdded = 1;
  nothingToPaint = 0;
  return count;
}

void ActiveEdge::Init(const RasterEdge& e, int y, bool unsampled, CrossingHandler const* handlers) {
  if (e.straight) {
    int rows = e.y1 - e.y0;
    dx = rows > 0 ? (int64_t(e.x1 - e.x0) * 65536) / rows : 0;
    xPosition = int64_t(e.x0) * 65536;
    if (y != e.y0) xPosition += dx * (y - e.y0);
    x = int32_t((xPosition + 0x8000) >> 16);
    stepper = dx == 0 ? StepNothing : StepLine;
    stepKind = dx == 0 ? kStepNothing : kStepLine;
    yPosition = int64_t(y) * 65536;
    dy = 65536;
    ddx = ddy = 0;
    stepsLeft = 0x7FFFFFFF;
    differenceShift = 0;
  } else {
    int n = 2 * (e.y1 - e.y0);
    int64_t r = gStepReciprocals[std::clamp(n, 0, 512)];
    int64_t r2 = (r * r + (int64_t(1) << 23)) >> 24;
    dx = int64_t(e.cx - e.x0) * r * 2;
    ddx = int64_t(e.x1 - 2 * e.cx + e.x0) * r2 * 2;
    dy = int64_t(e.cy - e.y0) * r * 2;
    ddy = int64_t(e.y1 - 2 * e.cy + e.y0) * r2 * 2;
    x = e.x0;
    xPosition = int64_t(e.x0) * 65536;
    yPosition = int64_t(e.y0) * 65536;
    stepsLeft = n;
    differenceShift = 8;
    stepper = unsampled ? StepCurveExact : StepCurve;
    stepKind = unsampled ? kStepCurveExact : kStepCurve;
    if (y > e.y0) stepper(this, y);
  }
  endY = e.y1;
  fill0 = e.fill0;
  fill1 = e.fill1;
  direction = e.direction;
  rule = e.rule < 3 ? e.rule : 0;
  handler = handlers[rule];
  rowAdvance = 0;
  rowX = &kNoRowTable;
}

// A row's column is that of the first step whose y is at least the row's
// (or of the curve's last step); one step may reach several rows. Each step
// writes its column to the first row not yet reached and moves past it when
// it reached it, without a branch; a step past two rows or more, rare, takes
// the loop. The curve's y is kept as its distance past the next row's.
void FillRowTable(const ActiveEdge& e, int y, int32_t* table, int rows) {
  int64_t xPosition = e.xPosition, dx = e.dx, dy = e.dy;
  const int64_t ddx = e.ddx, ddy = e.ddy;
  int32_t stepsLeft = e.stepsLeft;
  int32_t x = e.x;
  int32_t* out = table;  // the entry of the next row not reached
  int32_t* const end = table + std::max(rows, 0);
  int64_t ahead = e.yPosition - (int64_t(y) + 1) * 65536;  // at least 0: reached
  const auto fillReached = [&] {
    while (out < end && ahead >= 0) {
      *out++ = x;
      ahead -= 65536;
    }
  };
  fillReached();
  while (out < end && stepsLeft >= 0) {
    ahead += dy >> 8;
    dy += ddy;
    xPosition += dx >> 8;
    dx += ddx;
    stepsLeft -= 1;
    x = int32_t((xPosition + 0x8000) >> 16);
    *out = x;  // written again by a later step unless reached
    const int64_t shortOf = ahead >> 63;  // -1 short of the row, 0 reached
    out += 1 + shortOf;
    ahead -= (shortOf + 1) << 16;
    if (__builtin_expect(ahead >= 0, 0)) fillReached();
  }
  while (out < end) *out++ = x;
}

void StepRowTable(ActiveEdge* e, int) {
  e->x = *e->rowX;
  e->rowX += e->rowAdvance;
}

// A sampled curve takes the columns of its rows ahead from a table, in
// place of its differences; without one it keeps them.
void RasterContext::UseRowTable(ActiveEdge* a, const int32_t* table) {
  if (!table || a->stepKind != kStepCurve || plainScan) return;
  a->rowX = table;
  a->rowAdvance = 1;
  a->dx = 0;
  a->stepKind = kStepRowTable;
  a->stepper = StepRowTable;
}

void RasterContext::AttachRowTable(ActiveEdge* a, int y) {
  const int rows = a->endY - y - 1;
  if (rows <= 0) return;
  int32_t* table = rowTables.Take(rows);
  if (!table) return;
  FillRowTable(*a, y, table, rows);
  UseRowTable(a, table);
}

void StepLine(ActiveEdge* e, int y) { StepLineInline(e, y); }
void StepNothing(ActiveEdge*, int) {}
void StepCurve(ActiveEdge* e, int y) { StepCurveInline(e, y); }
void StepCurveExact(ActiveEdge* e, int y) { StepCurveExactInline(e, y); }

// The edges of the rows ahead were made long before the scan and are seldom
// in the first caches, and a bucket is a chain: each row fetches one more
// link of each bucket ahead (the head of the farthest, the k-th edge of the
// bucket k rows short of it), walking to it through the links fetched on
// the rows before.
void RasterContext::PrefetchBucketsAhead(int index) const {
  for (int links = 0; links < kBucketLookAhead; ++links) {
    const int ahead = index + kBucketLookAhead - links;
    if (ahead >= bucketCount) continue;
    const RasterEdge* e = buckets[ahead];
    for (int k = 0; e && k < links; ++k) e = e->bucketLink;
    if (e) __builtin_prefetch(e);
  }
}

ActiveEdge* RasterContext::ActivateEdge(const RasterEdge& e, int y, int count, int* curve) {
  if (!ReserveActiveEdges(count + 1)) return nullptr;
  ActiveEdge* a = TakeActiveEdge();
  if (!a) return nullptr;
  a->Init(e, y, factor == 1, tables->crossingHandlers);
  if (bandFillTable) {
    a->fill0 = BandFill(a->fill0);
    a->fill1 = BandFill(a->fill1);
  }
  if (curveTables) {
    if (!e.straight) UseRowTable(a, curveTables[(*curve)++]);
  } else if (a->stepKind == kStepCurve && !plainScan) {
    AttachRowTable(a, y);
  }
  return a;
}

int RasterContext::AddNewEdges(int y) {
  int index = y - rasterClip.ymin;
  if (index < 0 || index >= bucketCount || !buckets) return 0;
  PrefetchBucketsAhead(index);
  RasterEdge* e = buckets[index];
  if (!e) return 0;
  int hint = -1;
  int count = 0;
  int curve = curveTables ? curveTableStarts[index] : 0;
  for (; e; e = e->bucketLink) {
    ActiveEdge* a = ActivateEdge(*e, y, activeEdgeCount, &curve);
    if (!a) break;
    ++count;
    ActiveEdge** const order = activeEdges;
    const int n = activeEdgeCount;
    const int at = HintedPlace([order](int i) { return order[i]->x; }, n, a->x, hint, edgesSorted);
    std::memmove(order + at + 1, order + at, sizeof(ActiveEdge*) * size_t(n - at));
    order[at] = a;
    activeEdgeCount = n + 1;
    hint = at;
  }
  return count;
}

void RasterContext::SortActiveEdges() {
  // Stable insertion by x: equal x values keep their order, as adjacent
  // swaps of strictly greater neighbours would leave them. The crossing of
  // the previous scanline and the hinted insertion of new edges already
  // leave the edges in this order.
  if (edgesSorted) return;
  for (int i = 1; i < activeEdgeCount; ++i) InsertByX(activeEdges + i, activeEdges[i]);
}

}  // namespace vxm
