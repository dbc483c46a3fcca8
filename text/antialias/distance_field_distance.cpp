// Exact distances from a point to the outline: a box hierarchy over the
// edges searched best first, lines by projection and curves through the
// roots of the cubic whose solutions are the curve's nearest points.
#include <cmath>

#include "text/antialias/distance_field_roots.h"
#include "text/antialias/distance_field_work.h"

namespace vxm {
namespace {

constexpr float kStartBound = 4.0f;  // squared; beyond anything in the square

// Squared distance to the box, 0 inside it. Nothing the box contains can be nearer, and the search
// below depends on that lower bound.
float BoxDistance(const FieldBox& b, float x, float y) {
  const float dx = x < b.minX ? b.minX - x : x > b.maxX ? x - b.maxX : 0.0f;
  const float dy = y < b.minY ? b.minY - y : y > b.maxY ? y - b.maxY : 0.0f;
  return dx * dx + dy * dy;
}

float EdgeBoxDistance(const FieldEdge& e, float x, float y) {
  const float dx = x < e.minX ? e.minX - x : x > e.maxX ? x - e.maxX : 0.0f;
  const float dy = y < e.minY ? e.minY - y : y > e.maxY ? y - e.maxY : 0.0f;
  return dx * dx + dy * dy;
}

void Grow(FieldBox& into, const FieldBox& b) {
  into.minX = std::fmin(into.minX, b.minX), into.minY = std::fmin(into.minY, b.minY);
  into.maxX = std::fmax(into.maxX, b.maxX), into.maxY = std::fmax(into.maxY, b.maxY);
}

// Puts the child at the head of the group's sibling chain and widens the group to cover it. A box
// has one nextSibling link, so it can belong to one group only.
void AddChild(FieldBox& group, int32_t child, FieldBox* boxes) {
  boxes[child].nextSibling = group.firstChild;
  group.firstChild = child;
  Grow(group, boxes[child]);
}

// One clustering pass over the top-level boxes; false without memory.
bool ClusterPass(FieldWork& work, float threshold) {
  const uint32_t n = work.topCount;
  bool* removed = AllocWorkArray<bool>(n);
  if (removed == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) removed[i] = false;
  FieldBox* boxes = work.boxes;
  for (uint32_t i = 0; i < n; ++i) {
    if (removed[i]) continue;
    // This reference stays valid while groups are added, because the box array is allocated at
    // full size and never moves.
    const FieldBox& x = boxes[work.topBoxes[i]];
    const float cx = (x.minX + x.maxX) * 0.5f, cy = (x.minY + x.maxY) * 0.5f;
    int64_t nearest = -1;
    float best = 0.0f;
    // Finds the remaining top-level box whose centre is closest. Groups made earlier in the pass
    // sit in topBoxes too, so they can be found and joined.
    for (uint32_t j = 0; j < n; ++j) {
      if (j == i || removed[j]) continue;
      const FieldBox& y = boxes[work.topBoxes[j]];
      const float dx = (y.minX + y.maxX) * 0.5f - cx, dy = (y.minY + y.maxY) * 0.5f - cy;
      const float d = dx * dx + dy * dy;
      if (nearest < 0 || d < best) nearest = j, best = d;
    }
    if (nearest < 0 || !(best < threshold)) continue;
    const int32_t other = work.topBoxes[nearest];
    // A box with an edge is a leaf and can't take children, so both go into a new group that
    // replaces entry i. Otherwise the neighbour is already a group, and box i joins it and leaves
    // the top level. Either way the top level shrinks by one.
    if (boxes[other].edge >= 0) {
      const auto group = static_cast<int32_t>(work.boxCount++);
      boxes[group] = FieldBox{boxes[other].minX, boxes[other].minY, boxes[other].maxX, boxes[other].maxY, -1, -1, -1};
      AddChild(boxes[group], other, boxes);
      AddChild(boxes[group], work.topBoxes[i], boxes);
      work.topBoxes[i] = group;
      removed[nearest] = true;
    } else {
      AddChild(boxes[other], work.topBoxes[i], boxes);
      removed[i] = true;
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!removed[i]) work.topBoxes[kept++] = work.topBoxes[i];
  }
  work.topCount = kept;
  MemFree(removed);
  return true;
}

// Moves larger parents down into the gap and stores the item once, at its final place. The
// smallest distance stays at index 0.
void HeapPush(FieldHeapItem* heap, uint32_t& size, FieldHeapItem item) {
  uint32_t i = size++;
  while (i > 0) {
    const uint32_t parent = (i - 1) / 2;
    if (!(item.distance < heap[parent].distance)) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = item;
}

// The heap must not be empty. The last item fills the gap left by the top, sinking below smaller
// children; when it was the only one, nothing is written back.
FieldHeapItem HeapPop(FieldHeapItem* heap, uint32_t& size) {
  const FieldHeapItem top = heap[0];
  const FieldHeapItem last = heap[--size];
  uint32_t i = 0;
  for (;;) {
    uint32_t child = 2 * i + 1;
    if (child >= size) break;
    if (child + 1 < size && heap[child + 1].distance < heap[child].distance) ++child;
    if (!(heap[child].distance < last.distance)) break;
    heap[i] = heap[child];
    i = child;
  }
  if (size > 0) heap[i] = last;
  return top;
}

// Squared distance from (x, y) to the edge, its feature, the nearest point
// and the edge's direction there.
struct EdgePoint {
  float distance;
  uint16_t feature;
  float qx, qy, dx, dy;
};

EdgePoint NearestOnEdge(const FieldEdge& e, float x, float y) {
  if (!e.curve) {
    const float vx = x - e.x0, vy = y - e.y0;
    // Position along the edge, measured from its start. For an edge from (0, 0) to (0.5, 0) and
    // the point (0.2, 0.3), t is 0.2, the perpendicular -0.3 and the squared distance 0.09. Beyond
    // either end, the end point and its own feature are reported instead.
    const float t = vx * e.ux + vy * e.uy;
    if (t < 0.0f) return {vx * vx + vy * vy, e.startFeature, e.x0, e.y0, e.ux, e.uy};
    if (t > e.length) {
      const float wx = x - e.x1, wy = y - e.y1;
      return {wx * wx + wy * wy, e.endFeature, e.x1, e.y1, e.ux, e.uy};
    }
    const float perpendicular = vx * e.uy - vy * e.ux;
    return {perpendicular * perpendicular, e.run, e.x0 + t * e.ux, e.y0 + t * e.uy, e.ux, e.uy};
  }
  const float vx = x - e.x0, vy = y - e.y0;
  const float wx = x - e.x1, wy = y - e.y1;
  const float d0 = vx * vx + vy * vy, d1 = wx * wx + wy * wy;
  // The ends of a curve are tried first, and an equal distance goes to the start. Interior points
  // must be strictly nearer to replace an end, so a tie keeps the end's feature.
  const bool startSide = d0 <= d1;
  const float chordX = e.x1 - e.x0, chordY = e.y1 - e.y0;
  EdgePoint best = startSide ? EdgePoint{d0, e.startFeature, e.x0, e.y0, e.bx, e.by}
                             : EdgePoint{d1, e.endFeature, e.x1, e.y1, -e.cpx, -e.cpy};
  // A zero direction at the end would leave the side test in RunSignedDistance without a sign, so
  // the chord stands in for it.
  if (best.dx == 0.0f && best.dy == 0.0f) best.dx = chordX, best.dy = chordY;
  // p0 - P is (-vx, -vy).
  const float a1 = e.twoBB + (e.ax * -vx + e.ay * -vy);
  const float a0 = e.bx * -vx + e.by * -vy;
  double roots[3];
  // With D = p0 - P and the curve p0 + 2tb + t²a, the nearest points satisfy (D + 2tb + t²a) · (b
  // + ta) = 0. Multiplied out, the terms from the constant up are D·b, 2b·b + D·a, 3a·b and a·a;
  // only the first two depend on the point, the others are kept in the edge.
  const int n = SolveCubic(a0, a1, e.threeAB, e.aa, roots);
  for (int k = 0; k < n; ++k) {
    if (!(roots[k] > 0.0 && roots[k] < 1.0)) continue;
    const auto t = static_cast<float>(roots[k]);
    const float qx = e.x0 + 2.0f * t * e.bx + t * t * e.ax;
    const float qy = e.y0 + 2.0f * t * e.by + t * t * e.ay;
    const float ex = x - qx, ey = y - qy;
    const float d = ex * ex + ey * ey;
    // The direction is half the curve's derivative. Its length doesn't matter, as callers use only
    // the sign of a cross product with it.
    if (d < best.distance) best = {d, e.run, qx, qy, e.bx + t * e.ax, e.by + t * e.ay};
  }
  return best;
}

}  // namespace

bool MakeFieldBoxes(FieldWork& work) {
  const uint32_t n = work.edgeCount;
  // Each new group takes one entry off the top level, so n edges yield at most n - 1 groups and 2n
  // + 1 boxes suffice. A box has one parent or none and enters the heap at most once per query, so
  // the same size serves there.
  work.boxes = AllocWorkArray<FieldBox>(2 * size_t{n} + 1);
  work.topBoxes = AllocWorkArray<int32_t>(n);
  work.heap = AllocWorkArray<FieldHeapItem>(2 * size_t{n} + 1);
  if (work.boxes == nullptr || work.topBoxes == nullptr || work.heap == nullptr) return false;
  float spread = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const FieldEdge& e = work.edges[i];
    // Box i is the leaf of edge i; groups are numbered from n upwards.
    work.boxes[i] = FieldBox{e.minX, e.minY, e.maxX, e.maxY, static_cast<int32_t>(i), -1, -1};
    work.topBoxes[i] = static_cast<int32_t>(i);
    spread += (e.maxX - e.minX) + (e.maxY - e.minY);
  }
  work.boxCount = n;
  work.topCount = n;
  if (n < 7) return true;
  // One third of the average width plus height of the edge boxes: 10 edges with a spread of 3 give
  // 0.1. The second pass doubles it and can nest groups inside groups.
  const float threshold = spread / (3.0f * static_cast<float>(n));
  if (!ClusterPass(work, threshold)) return false;
  if (work.topCount >= 7 && !ClusterPass(work, 2.0f * threshold)) return false;
  return true;
}

float NearestEdgeDistance(FieldWork& work, float x, float y, uint16_t* feature) {
  float best = kStartBound;
  uint16_t bestFeature = kNoFeature;
  uint32_t size = 0;
  for (uint32_t i = 0; i < work.topCount; ++i) {
    const float d = BoxDistance(work.boxes[work.topBoxes[i]], x, y);
    // Boxes that can't beat the starting bound are not queued. If none can, the result is 2, the
    // root of that bound, with kNoFeature.
    if (d < best) HeapPush(work.heap, size, {d, work.topBoxes[i]});
  }
  while (size > 0) {
    const FieldHeapItem item = HeapPop(work.heap, size);
    // Items come out nearest first, so once one is no closer than the best edge, the rest can't be
    // either and the search ends.
    if (!(item.distance < best)) break;
    const FieldBox& box = work.boxes[item.box];
    if (box.edge >= 0) {
      const EdgePoint p = NearestOnEdge(work.edges[box.edge], x, y);
      if (p.distance < best) best = p.distance, bestFeature = p.feature;
      continue;
    }
    for (int32_t child = box.firstChild; child >= 0; child = work.boxes[child].nextSibling) {
      const float d = BoxDistance(work.boxes[child], x, y);
      if (d < best) HeapPush(work.heap, size, {d, child});
    }
  }
  *feature = bestFeature;
  return std::sqrt(best);
}

float RunSignedDistance(const FieldWork& work, uint16_t run, float x, float y) {
  // Two consecutive numbers share a run: 6 and 7 both give index 3. An index out of range returns
  // -4, a distance larger than any in the square.
  const uint32_t index = run / 2u;
  if (index >= work.runCount) return -kStartBound;
  const FieldRun& r = work.runs[index];
  float best = INFINITY;
  float sign = -1.0f;
  for (uint32_t i = r.firstEdge; i < r.firstEdge + r.edgeCount; ++i) {
    const FieldEdge& e = work.edges[i];
    if (!(EdgeBoxDistance(e, x, y) < best)) continue;
    const EdgePoint p = NearestOnEdge(e, x, y);
    if (!(p.distance < best)) continue;
    best = p.distance;
    // Cross product of the edge's direction and the vector from the point to its nearest point.
    // For direction (1, 0), nearest point (0.5, 0.5) and the point (0.5, 0.4) it is 0.1, so the
    // result is +0.1, or -0.1 when the edge is flipped.
    const float side = p.dx * (p.qy - y) - p.dy * (p.qx - x);
    sign = (side > 0.0f) != e.flipped ? 1.0f : -1.0f;
  }
  // best is still infinite when no edge of the run was measured, as with a run of no edges.
  return std::isinf(best) ? -kStartBound : sign * std::sqrt(best);
}

}  // namespace vxm
