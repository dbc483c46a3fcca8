// EdgeLanes: the active edges of the pass that steps a banded frame down to
// the bands' first rows, held by slot in arrays (columns, positions, slopes,
// row tables, last rows) that one kernel steps a row at a time, with the x
// order kept as a list of slots. Each row ends with the order, columns and
// positions a single pass has at that row.
#pragma once

#include <cstdint>
#include <vector>

#include "render/raster/raster_edge.h"

namespace vxm {

class RasterContext;

// The arrays a lane step reads and writes, by slot.
struct EdgeLaneArrays {
  int64_t* xPosition;
  const int64_t* dx;
  const int32_t** rowX;
  const int32_t* rowAdvance;
  int32_t* x;
  const int32_t* endY;
};

// Steps every slot in [0, count) whose edge goes on past nextY (endY >
// nextY) to nextY, as StepInline steps a line or a curve with a row table:
// its position by its slope, its column from the table when it has one.
// Other slots are left alone (their tables may end at this row).
using EdgeLaneStep = void (*)(const EdgeLaneArrays& lanes, int count, int nextY);
void StepEdgeLanes(const EdgeLaneArrays& lanes, int count, int nextY);
#if defined(__SSE2__)
// Four slots a vector, where the processor has AVX2 (x86-64 builds).
void StepEdgeLanesAvx2(const EdgeLaneArrays& lanes, int count, int nextY);
#endif

class EdgeLanes {
 public:
  // Takes over the context's active edges (in x order) and steps them, as
  // RasterContext::StepRows does, through rows [from, to), activating the
  // edges of each row's bucket on the way.
  void StepRows(RasterContext* context, int from, int to);
  // Writes the lanes back into the records and the context's list of
  // active edges, in x order.
  void WriteBack(RasterContext* context) const;
  void Clear();
  int size() const { return int(order_.size()); }

 private:
  void Load(RasterContext* context);
  int AddNewEdges(RasterContext* context, int y);
  int Place(ActiveEdge* edge);
  void StepRow(RasterContext* context, int y);

  std::vector<ActiveEdge*> records_;
  std::vector<int64_t> xPosition_, dx_;
  std::vector<const int32_t*> rowX_;
  std::vector<int32_t> rowAdvance_, x_, endY_;
  std::vector<int> freeSlots_;
  std::vector<int> stepped_;  // slots whose curves step by their differences
  std::vector<int> order_;    // slots in x order
  bool sorted_ = false;  // as the context's edgesSorted
  bool loaded_ = false;
};

}  // namespace vxm
