// Scale9Mapper: the nine slice matrices of one scale-9 grid for one draw,
// mapping points of the grid owner's content so that corners keep their
// size, edges stretch one way and the centre both.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"

namespace vxm {

class Scale9Mapper {
 public:
  // Grid empty; slices and inner matrix identity (float under the version-8
  // rules); `outer` maps the owner's parent space to device sub-pixels.
  Scale9Mapper(bool version8Rules, const SMatrix& outer);

  // Makes the slices for `grid` over the owner's content bounds (own
  // coordinates) drawn with the owner's matrix. False when the grid is too
  // small, the matrix rotates or skews, the bounds are empty or a border is
  // not positive.
  bool Setup(const SRect& grid, const SRect& contentBounds, const SMatrix& ownerMatrix);

  // 0..8, row by row from the top left; points on a grid line belong to the
  // outer slice.
  int SliceIndex(const SPoint& point) const;
  SPoint MapPoint(const SPoint& point) const;
  // Line widths go through the inner and outer matrices only.
  int32_t TransformWidth(int32_t width) const;

  // A copy for a shape inside the owner: `objectMatrix` then the old inner.
  void ChainInner(const SMatrix& objectMatrix);

  SRect grid;
  SMatrix slices[9];
  SMatrix outer;
  SMatrix inner;
  bool version8Rules;
};

}  // namespace vxm
