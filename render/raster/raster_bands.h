// The state of banded rendering: one raster context per band, its copies of
// the frame's fills, the table from a frame's fill to its copies, and the
// gate through which the pass that steps the edges hands each band the
// active edges of its first row.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/raster/edge_lanes.h"
#include "render/raster/row_table_arena.h"

#include "render/raster/fill_record.h"

namespace vxm {

class RasterContext;
struct BitmapFillRecord;
struct RasterEdge;

// Open-addressed table from the fills of a frame to their indices.
class BandFillTable {
 public:
  void Clear();
  // False when the fill is one a band cannot draw from a copy.
  bool Add(FillRecord* fill);
  // -1 when absent.
  int IndexOf(const FillRecord* fill) const;
  FillRecord* At(int index) const { return fills_[size_t(index)]; }
  int size() const { return int(fills_.size()); }

 private:
  size_t Slot(const FillRecord* fill) const;
  void Grow();
  std::vector<FillRecord*> keys_;
  std::vector<int> values_;
  std::vector<FillRecord*> fills_;
};

struct RasterBands {
  RasterBands();
  ~RasterBands();

  // The row tables of the pass's curves in bucket order, worked out on all
  // the threads before the bands start, each task in an arena of its own
  // (RasterContext::curveTables).
  std::vector<const RasterEdge*> curves;
  std::vector<int32_t> curveRows;  // the scanline each becomes active at
  std::vector<const int32_t*> curveTables;
  std::vector<int> curveTableStarts;  // by bucket
  std::vector<std::unique_ptr<RowTableArena>> tableArenas;
  int tableTasks = 0;
  std::atomic<int> nextTableTask{0};
  std::atomic<int> tableTasksDone{0};
  // The calling thread's active edges while it steps them to the bands' starts.
  EdgeLanes lanes;

  BandFillTable table;
  std::vector<std::unique_ptr<RasterContext>> contexts;
  // Copies of the table's fills, by band, bound to that band's context.
  std::vector<std::vector<std::unique_ptr<FillRecord>>> clones;
  std::vector<std::vector<FillRecord*>> clonePointers;
  // A bitmap copy's own record: its sampler reads the copy's context and
  // transparency (null where the fill is no bitmap).
  std::vector<std::vector<std::unique_ptr<BitmapFillRecord>>> bitmapCopies;
  std::vector<int> starts;  // band k draws rows [starts[k], starts[k + 1])
  int count = 0;
  RasterContext* owner = nullptr;
  std::thread::id callerThread;

  // The glyph fills of the pass, and the first pixel row of each band.
  std::vector<FillRecord*> glyphFills;
  std::vector<int32_t> bandRows;

  std::mutex lock;
  std::condition_variable ready;
  int readyCount = 0;           // bands whose first row's edges are in place
  std::vector<uint8_t> finished;  // by band, under the lock
  bool finishedBefore(int band) const {
    for (int k = 0; k < band; ++k)
      if (!finished[size_t(k)]) return false;
    return true;
  }
};

}  // namespace vxm
