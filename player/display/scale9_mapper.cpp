/*
 * Builds the slice matrices for one draw and maps points through them. Setup places four lines per
 * axis in source and destination space and makes one matrix for each of the nine cells between
 * them. MapPoint applies the inner matrix, then the slice chosen from that result, then the outer
 * matrix, so the slices stay identity until Setup has succeeded. ChainInner puts a nested object's
 * matrix in front of the inner one.
 */
#include "player/display/scale9_mapper.h"

#include "core/base/fixed_math.h"

namespace vxm {

Scale9Mapper::Scale9Mapper(bool version8Rules_, const SMatrix& outer_)
    : outer(outer_), version8Rules(version8Rules_) {
  grid.SetEmpty();
  for (SMatrix& s : slices) SMatrix::SetIdentity(&s, version8Rules);
  SMatrix::SetIdentity(&inner, version8Rules);
}

bool Scale9Mapper::Setup(const SRect& gridRect, const SRect& b, const SMatrix& ownerMatrix) {
  grid = gridRect;
  // The sum is made in 64 bits, as adding 1 to a coordinate at the int32 limit would overflow.
  if (int64_t{grid.xmax} < int64_t{grid.xmin} + 1 || int64_t{grid.ymax} < int64_t{grid.ymin} + 1) return false;
  if (!ownerMatrix.IsSimpleScale()) return false;
  if (b.IsEmpty()) return false;
  SMatrix m = ownerMatrix;
  m.b = 0;
  m.c = 0;
  const int64_t left = int64_t{grid.xmin} - b.xmin, right = int64_t{b.xmax} - grid.xmax;
  const int64_t top = int64_t{grid.ymin} - b.ymin, bottom = int64_t{b.ymax} - grid.ymax;
  if (left <= 0 || right <= 0 || top <= 0 || bottom <= 0) return false;
  SPoint p0, p1;
  SMatrix::TransformPoint(m, {b.xmin, b.ymin}, &p0);
  SMatrix::TransformPoint(m, {b.xmax, b.ymax}, &p1);
  // Destination lines of one axis; borders that do not fit shrink in
  // proportion.
  auto lines = [](int32_t v0, int32_t v1, int64_t low, int64_t high, int32_t out[4]) {
    out[0] = v0;
    out[3] = v1;
    int64_t inner0 = int64_t{v0} + low, inner1 = int64_t{v1} - high;
    if (inner1 < inner0 + 1) {
      const int32_t f = FixedDiv(SaturateInt32(int64_t{v1} - v0), SaturateInt32(low + high + 1));
      inner0 = int64_t{v0} + FixedMul(f, SaturateInt32(low));
      inner1 = int64_t{v1} - FixedMul(f, SaturateInt32(high));
    }
    out[1] = SaturateInt32(inner0);
    out[2] = SaturateInt32(inner1);
  };
  int32_t dx[4], dy[4];
  lines(p0.x, p1.x, left, right, dx);
  lines(p0.y, p1.y, top, bottom, dy);
  const int32_t sx[4] = {b.xmin, grid.xmin, grid.xmax, b.xmax};
  const int32_t sy[4] = {b.ymin, grid.ymin, grid.ymax, b.ymax};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      SRect source, destination;
      source.xmin = sx[c], source.xmax = sx[c + 1], source.ymin = sy[r], source.ymax = sy[r + 1];
      destination.xmin = dx[c], destination.xmax = dx[c + 1], destination.ymin = dy[r], destination.ymax = dy[r + 1];
      SMatrix::MapRectToRect(source, destination, &slices[r * 3 + c], version8Rules);
    }
  }
  return true;
}

int Scale9Mapper::SliceIndex(const SPoint& p) const {
  const int row = p.y <= grid.ymin ? 0 : p.y < grid.ymax ? 1 : 2;
  const int column = p.x <= grid.xmin ? 0 : p.x < grid.xmax ? 1 : 2;
  return row * 3 + column;
}

SPoint Scale9Mapper::MapPoint(const SPoint& point) const {
  SPoint q, s, out;
  SMatrix::TransformPoint(inner, point, &q);
  SMatrix::TransformPoint(slices[SliceIndex(q)], q, &s);
  SMatrix::TransformPoint(outer, s, &out);
  return out;
}

int32_t Scale9Mapper::TransformWidth(int32_t width) const {
  return SMatrix::TransformWidth(outer, SMatrix::TransformWidth(inner, width));
}

void Scale9Mapper::ChainInner(const SMatrix& objectMatrix) {
  // The inner matrix is both an input and the result, so Concat works on copies.
  SMatrix first = objectMatrix, second = inner;
  SMatrix::Concat(&first, &second, &inner);
}

}  // namespace vxm
