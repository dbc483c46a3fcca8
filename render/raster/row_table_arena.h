// RowTableArena: the per-row columns of curve edges, taken for the edges of
// one render pass and given back all at once when the pass ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxm {

class RowTableArena {
 public:
  static constexpr int kBlockEntries = 16384;

  RowTableArena() = default;
  ~RowTableArena();
  RowTableArena(const RowTableArena&) = delete;
  RowTableArena& operator=(const RowTableArena&) = delete;

  // Room for count entries, which stay where they are until Reset; null
  // when count is more than a block holds or memory runs out.
  int32_t* Take(int count);
  // Gives every table back; the blocks are kept for the next pass.
  void Reset() {
    block_ = 0;
    used_ = blocks_.empty() ? kBlockEntries : 0;
  }

 private:
  std::vector<int32_t*> blocks_;
  size_t block_ = 0;         // the block tables are taken from
  int used_ = kBlockEntries;  // entries of that block taken
};

}  // namespace vxm
