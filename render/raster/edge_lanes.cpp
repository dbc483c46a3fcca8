#include "render/raster/edge_lanes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "render/raster/edge_steppers.h"
#include "render/raster/raster_context.h"

namespace vxm {

void StepEdgeLanes(const EdgeLaneArrays& lanes, int count, int nextY) {
  for (int i = 0; i < count; ++i) {
    if (lanes.endY[i] <= nextY) continue;
    const int64_t xPosition = lanes.xPosition[i] + lanes.dx[i];
    lanes.xPosition[i] = xPosition;
    const int32_t* entry = lanes.rowX[i];
    const int32_t advance = lanes.rowAdvance[i];
    lanes.rowX[i] = entry + advance;
    lanes.x[i] = advance ? *entry : int32_t((xPosition + 0x8000) >> 16);
  }
}

namespace {

// The end of the run of edges order[from, n) (slots) that go on past nextY
// in x order after the column last: the first that ends by nextY or lies
// left of the edge before it (n: none).
int KeptInPlace(const int* order, int from, int n, const int32_t* x, const int32_t* endY, int nextY, int32_t last) {
  int i = from;
  for (; i < n; ++i) {
    const auto s = size_t(order[i]);
    if (endY[s] <= nextY || x[s] < last) break;
    last = x[s];
  }
  return i;
}

}  // namespace

void EdgeLanes::Clear() {
  records_.clear();
  xPosition_.clear();
  dx_.clear();
  rowX_.clear();
  rowAdvance_.clear();
  x_.clear();
  endY_.clear();
  freeSlots_.clear();
  stepped_.clear();
  order_.clear();
  loaded_ = false;
}

int EdgeLanes::Place(ActiveEdge* a) {
  int slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = int(records_.size());
    records_.push_back(nullptr);
    xPosition_.push_back(0);
    dx_.push_back(0);
    rowX_.push_back(&kNoRowTable);
    rowAdvance_.push_back(0);
    x_.push_back(0);
    endY_.push_back(INT32_MIN);
  }
  const auto s = size_t(slot);
  records_[s] = a;
  x_[s] = a->x;
  endY_[s] = a->endY;
  // Curves without a row table step through their records; their lanes
  // keep still.
  const bool inLanes = a->stepKind < kStepCurve;
  xPosition_[s] = inLanes ? a->xPosition : 0;
  dx_[s] = inLanes ? a->dx : 0;
  rowX_[s] = inLanes ? a->rowX : &kNoRowTable;
  rowAdvance_[s] = inLanes ? a->rowAdvance : 0;
  if (!inLanes) stepped_.push_back(slot);
  return slot;
}

void EdgeLanes::Load(RasterContext* c) {
  Clear();
  for (int i = 0; i < c->activeEdgeCount; ++i) order_.push_back(Place(c->activeEdges[i]));
  sorted_ = c->edgesSorted;
  loaded_ = true;
}

int EdgeLanes::AddNewEdges(RasterContext* c, int y) {
  const int index = y - c->rasterClip.ymin;
  if (index < 0 || index >= c->bucketCount || !c->buckets) return 0;
  c->PrefetchBucketsAhead(index);
  int hint = -1;
  int count = 0;
  int curve = c->curveTables ? c->curveTableStarts[index] : 0;
  for (RasterEdge* e = c->buckets[index]; e; e = e->bucketLink) {
    // Room in the context's list for the lanes written back.
    ActiveEdge* a = c->ActivateEdge(*e, y, size(), &curve);
    if (!a) break;
    ++count;
    const int at = HintedPlace([this](int i) { return x_[size_t(order_[size_t(i)])]; }, size(), a->x, hint, sorted_);
    order_.insert(order_.begin() + at, Place(a));
    hint = at;
  }
  return count;
}

void EdgeLanes::StepRow(RasterContext* c, int y) {
  const int nextY = y + 1;
  const EdgeLaneArrays lanes{xPosition_.data(), dx_.data(), rowX_.data(), rowAdvance_.data(), x_.data(), endY_.data()};
  c->tables->stepEdgeLanes(lanes, int(records_.size()), nextY);
  for (int slot : stepped_) {
    const auto s = size_t(slot);
    if (endY_[s] <= nextY) continue;
    StepByKind(records_[s], nextY);
    x_[s] = records_[s]->x;
  }
  // Retired after their last row, and moved back into order among the
  // edges kept so far, as the single pass's walk does.
  int* const order = order_.data();
  const int n = size();
  int kept = 0;
  int32_t last = INT32_MIN;  // the column of the last edge kept, the largest
  for (int i = 0; i < n; ++i) {
    // Most edges go on in place: a run of them is found without a store
    // and moved down past the edges retired before it in one copy.
    const int end = KeptInPlace(order, i, n, x_.data(), endY_.data(), nextY, last);
    if (end > i) {
      if (kept != i) std::memmove(order + kept, order + i, sizeof(int) * size_t(end - i));
      kept += end - i;
      i = end;
      last = x_[size_t(order[kept - 1])];
      if (i == n) break;
    }
    const int slot = order[i];
    const auto s = size_t(slot);
    if (endY_[s] <= nextY) {
      ActiveEdge* a = records_[s];
      if (a->stepKind >= kStepCurve) {
        auto it = std::find(stepped_.begin(), stepped_.end(), slot);
        *it = stepped_.back();
        stepped_.pop_back();
      }
      c->ReturnActiveEdge(a);
      records_[s] = nullptr;
      endY_[s] = INT32_MIN;
      rowX_[s] = &kNoRowTable;
      rowAdvance_[s] = 0;
      dx_[s] = 0;
      freeSlots_.push_back(slot);
      continue;
    }
    const int32_t x = x_[s];
    if (__builtin_expect(x < last, 0)) {
      int at = kept - 1;
      while (at > 0 && x_[size_t(order[at - 1])] > x) --at;
      std::memmove(order + at + 1, order + at, sizeof(int) * size_t(kept - at));
      order[at] = slot;
    } else {
      order[kept] = slot;
      last = x;
    }
    ++kept;
  }
  order_.resize(size_t(kept));
  sorted_ = true;
}

void EdgeLanes::StepRows(RasterContext* c, int from, int to) {
  if (!loaded_) Load(c);
  for (int y = from; y < to; ++y) {
    c->currentY = y;
    AddNewEdges(c, y);
    StepRow(c, y);
    if ((y & 31) == 0 && c->tables->serviceDuringScan) c->tables->serviceDuringScan(c->tables->serviceOwner);
  }
}

void EdgeLanes::WriteBack(RasterContext* c) const {
  for (int i = 0; i < size(); ++i) {
    const auto s = size_t(order_[size_t(i)]);
    ActiveEdge* a = records_[s];
    if (a->stepKind < kStepCurve) {
      a->xPosition = xPosition_[s];
      a->rowX = rowX_[s];
      a->x = x_[s];
    }
    c->activeEdges[i] = a;
  }
  c->activeEdgeCount = size();
  c->edgesSorted = sorted_;
}

}  // namespace vxm
