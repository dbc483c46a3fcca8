// The outline of one printed object (or of a mask) sent to the printer as
// paths: the edges are followed into contours fill by fill, in paint order,
// and each fill is painted (solid colour, stroke, or a rendered image of a
// bitmap or gradient fill clipped to its path) or, for a mask, everything
// becomes one clip path.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/geometry.h"

namespace vxm {

class PrintDevice;
struct FillRecord;
struct RasterEdge;

// One edge in printer pixels with the fills on its two sides.
struct PathSegment {
  int32_t x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
  bool straight = true;
  FillRecord* fill0 = nullptr;
  FillRecord* fill1 = nullptr;
  int32_t strokeWidth = 0;  // 0 for the edge of a fill
  int32_t rule = 0;         // 2 nonzero winding, else even-odd
};

// The colour of four 16-bit lanes un-premultiplied and made opaque: alpha 0
// gives all zero, alpha below 255 scales the colour lanes by 255 / alpha.
struct PrintColor {
  uint32_t blue = 0, green = 0, red = 0, alpha = 0;
};
PrintColor UnpremultiplyColor(PrintColor colour);

// The inner points of the cubic that draws the quadratic p0, c, p1: two
// thirds of the way from each end towards the control point.
void QuadToCubic(SPoint p0, SPoint c, SPoint p1, SPoint* c1, SPoint* c2);

class PathPrinter {
 public:
  // Paints a bitmap or gradient fill over the box (printer pixels) inside the
  // printer's current path; the colour is the fill's, made opaque.
  using ImageFillPainter = std::function<void(FillRecord* fill, const SRect& box, bool nonZero, PrintColor colour)>;

  explicit PathPrinter(PrintDevice* printer) : printer_(printer) {}

  // Every edge of the chain. Fill edges keep their fills and crossing rule;
  // edges with a tag are the centre lines of strokes that wide.
  void AddEdges(const RasterEdge* chain);
  void AddSegment(const PathSegment& segment);
  // Paint mode: one path a fill, painted. Clip mode: all fills in one path
  // that is intersected with the printer's clip. The segments are used up.
  void EmitPaths(bool clipMode);

  ImageFillPainter imageFillPainter;

 private:
  static constexpr int32_t kNone = -1;
  struct Entry {
    PathSegment segment;
    int32_t nextPending = kNone;
  };
  // The pending segment that continues a contour of `fill` (any non-null
  // fill when null) at `point` (anywhere when null), turned to start there
  // and with the traced fill as fill 0; kNone when there is none.
  int32_t NextSegment(FillRecord* fill, const SPoint* point);
  void Unlink(int32_t previous, int32_t index);
  // The pending segment and side of the fill painted first; kNone when none.
  int32_t FirstFillToEmit();
  void TraceFill(int32_t first, SRect* box);
  void Paint(FillRecord* fill, const PathSegment& first, bool nonZero, const SRect& box);

  PrintDevice* printer_;
  std::vector<Entry> entries_;
  int32_t pending_ = kNone;
  bool keepDirection_ = false;
};

}  // namespace vxm
