/*
 * Hands out integer tables by advancing through fixed-size blocks, which Reset keeps for reuse up
 * to a limit.
 */
#include "render/raster/row_table_arena.h"

#include "render/raster/raster_memory.h"

namespace vxm {

RowTableArena::~RowTableArena() {
  for (int32_t* block : blocks_) RasterFree(block);
}

int32_t* RowTableArena::Take(int count) {
  if (count <= 0 || count > kBlockEntries) return nullptr;
  if (!current_ || used_ + count > kBlockEntries) {
    // Kept blocks are reopened before a new one is allocated; the unused tail of the block left
    // behind is skipped.
    if (opened_ == blocks_.size()) {
      if (opened_ >= maxBlocks_) return nullptr;
      auto* block = static_cast<int32_t*>(RasterAlloc(sizeof(int32_t) * kBlockEntries));
      if (!block) return nullptr;
      blocks_.push_back(block);
    }
    current_ = blocks_[opened_++];
    used_ = 0;
  }
  int32_t* table = current_ + used_;
  used_ += count;
  return table;
}

void RowTableArena::Reset(size_t keep) {
  while (blocks_.size() > keep) {
    RasterFree(blocks_.back());
    blocks_.pop_back();
  }
  // used_ may stay stale, as a null current_ makes Take open a block and zero it.
  current_ = nullptr;
  opened_ = 0;
}

}  // namespace vxm
