#include "render/raster/row_table_arena.h"

#include "render/raster/raster_memory.h"

namespace vxm {

RowTableArena::~RowTableArena() {
  for (int32_t* block : blocks_) RasterFree(block);
}

int32_t* RowTableArena::Take(int count) {
  if (count <= 0 || count > kBlockEntries) return nullptr;
  if (used_ + count > kBlockEntries) {
    const size_t next = blocks_.empty() ? 0 : block_ + 1;
    if (next == blocks_.size()) {
      if (next >= maxBlocks_) return nullptr;
      auto* block = static_cast<int32_t*>(RasterAlloc(sizeof(int32_t) * kBlockEntries));
      if (!block) return nullptr;
      blocks_.push_back(block);
    }
    block_ = next;
    used_ = 0;
  }
  int32_t* table = blocks_[block_] + used_;
  used_ += count;
  return table;
}

void RowTableArena::Reset() {
  while (blocks_.size() > kKeptBlocks) {
    RasterFree(blocks_.back());
    blocks_.pop_back();
  }
  block_ = 0;
  used_ = blocks_.empty() ? kBlockEntries : 0;
}

}  // namespace vxm
