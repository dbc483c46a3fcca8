// EdgeBuilder: turns the transformed outline of one display object, segment
// by segment, into rasterizer edges: monotonic in y, at most 256 rows tall,
// within 16-bit coordinates, with the fills on their two sides.
#pragma once

#include <cstdint>

#include "core/memory/fixed_allocator.h"
#include "core/base/matrix.h"
#include "render/display/curve.h"
#include "render/raster/raster_edge.h"

namespace vxm {

// What a builder needs of the display list that owns it: the movie version,
// the vector-output mode of the printing path, the raster factor and the
// allocator of edge records.
struct EdgeOwner {
  int version = 8;
  bool vectorOutput = false;
  int rasterFactor = 1;
  FixedAllocator* edgeAllocator = nullptr;
};

// Returns every edge of a chain to the owner's allocator.
void FreeEdgeChain(EdgeOwner* owner, RasterEdge* chain);

// The two vertical sides of a rectangle (raster units), the fill between
// them: a background or a bitmap drawn 1:1. Null when no edge could be had.
RasterEdge* BuildRectSides(EdgeOwner* owner, FillRecord* fill, const SRect& rect);
// The four sides of a quadrilateral (corners in order, raster units), the
// fill inside: an opaque background or a scroll clip, turned with its
// object. Null when no edge could be had.
RasterEdge* BuildQuadEdges(EdgeOwner* owner, FillRecord* fill, const SPoint corners[4]);

class EdgeBuilder {
 public:
  static constexpr uint32_t kBoundsOnly = 1;
  static constexpr uint32_t kBoundsSecond = 2;
  static constexpr uint32_t kBoundsFirst = 4;

  EdgeBuilder(EdgeOwner* owner, RasterEdge** edgeList);

  void AddCurve(const Curve& curve);

  int version;
  uint32_t boundsFlags = 0;
  SMatrix boundsMatrix{};
  uint8_t transformBounds = 0;
  EdgeOwner* owner;
  FillRecord* fill0 = nullptr;
  FillRecord* fill1 = nullptr;
  uint8_t ruleByte = 0;
  uint16_t edgeTag = 0;
  RasterEdge** edgeList;
  int depth = 0;

 private:
  void SplitAndAdd(const Curve& first, const Curve& second);
  void AccumulateBounds(const Curve& piece);
  void Emit(const Curve& piece, bool straight, int direction);
};

}  // namespace vxm
