// The sign of a sample: the winding number of the outline around it, from
// the crossings of the sample's grid row with the edges. Each row's
// crossings are found once, at the height of the first sample that needs
// them, and kept sorted by x for the rest of the build.
#include <cmath>
#include <cstring>
#include <utility>

#include "text/antialias/distance_field_roots.h"
#include "text/antialias/distance_field_work.h"

namespace vxm {

int EdgeCrossings(const FieldEdge& e, float y, float xs[2], int8_t directions[2]) {
  if (!e.curve) {
    if (y < e.minY || y > e.maxY) return 0;
    const float dy = e.y1 - e.y0;
    if (dy == 0.0f) return 0;
    xs[0] = e.x0 + (y - e.y0) * (e.x1 - e.x0) / dy;
    directions[0] = dy > 0.0f ? 1 : -1;
    return 1;
  }
  if (y < e.minY || y > e.maxY) return 0;
  double roots[2];
  const int n = SolveQuadratic(static_cast<double>(e.y0) - y, 2.0 * e.by, e.ay, roots);
  int found = 0;
  for (int k = 0; k < n; ++k) {
    const double t = roots[k];
    if (!(t >= 0.0 && t < 1.0)) continue;
    const double slope = 2.0 * (1.0 - t) * e.by + 2.0 * t * (static_cast<double>(e.y1) - e.cy);
    if (slope == 0.0) continue;
    xs[found] = static_cast<float>(e.x0 + 2.0 * t * e.bx + t * t * e.ax);
    directions[found] = slope > 0.0 ? 1 : -1;
    ++found;
  }
  return found;
}

void SortCrossings(float* xs, int8_t* directions, uint32_t n, float* scratchX, int8_t* scratchDir) {
  if (n < 2) return;
  if (n <= 16) {  // insertion: the usual few crossings of a glyph row
    for (uint32_t i = 1; i < n; ++i) {
      const float x = xs[i];
      const int8_t d = directions[i];
      uint32_t j = i;
      for (; j > 0 && xs[j - 1] > x; --j) xs[j] = xs[j - 1], directions[j] = directions[j - 1];
      xs[j] = x, directions[j] = d;
    }
    return;
  }
  // Bottom-up merge, stable like the insertion above.
  float* fromX = xs;
  int8_t* fromDir = directions;
  float* toX = scratchX;
  int8_t* toDir = scratchDir;
  for (uint32_t width = 1; width < n; width *= 2) {
    for (uint32_t lo = 0; lo < n; lo += 2 * width) {
      const uint32_t mid = lo + width < n ? lo + width : n;
      const uint32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      uint32_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        if (fromX[b] < fromX[a]) {
          toX[out] = fromX[b], toDir[out++] = fromDir[b++];
        } else {
          toX[out] = fromX[a], toDir[out++] = fromDir[a++];
        }
      }
      while (a < mid) toX[out] = fromX[a], toDir[out++] = fromDir[a++];
      while (b < hi) toX[out] = fromX[b], toDir[out++] = fromDir[b++];
    }
    std::swap(fromX, toX);
    std::swap(fromDir, toDir);
  }
  if (fromX != xs) {
    std::memcpy(xs, fromX, n * sizeof(float));
    std::memcpy(directions, fromDir, n);
  }
}

bool WindingAt(FieldWork& work, uint32_t row, float x, float y, int32_t* winding) {
  if (row > work.steps) row = work.steps;
  RowCrossings& r = work.rows[row];
  if (r.count < 0) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < work.edgeCount; ++i) {
      n += EdgeCrossings(work.edges[i], y, work.crossingX + n, work.crossingDir + n);
    }
    SortCrossings(work.crossingX, work.crossingDir, n, work.sortX, work.sortDir);
    r.xs = AllocWorkArray<float>(n);
    r.directions = AllocWorkArray<int8_t>(n);
    if (r.xs == nullptr || r.directions == nullptr) {
      MemFree(r.xs), MemFree(r.directions);
      r.xs = nullptr, r.directions = nullptr;
      return false;
    }
    std::memcpy(r.xs, work.crossingX, n * sizeof(float));
    std::memcpy(r.directions, work.crossingDir, n);
    r.count = static_cast<int32_t>(n);
  }
  int32_t w = 0;
  for (int32_t k = 0; k < r.count && r.xs[k] <= x; ++k) w += r.directions[k];
  *winding = w;
  return true;
}

}  // namespace vxm
