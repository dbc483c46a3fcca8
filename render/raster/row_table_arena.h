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
  // A pass takes at most kMaxBlocks blocks unless limited to fewer (past
  // them its curves step by their differences), and at most kKeptBlocks
  // stay for the next pass.
  static constexpr size_t kMaxBlocks = 256;
  static constexpr size_t kKeptBlocks = 16;

  RowTableArena() = default;
  ~RowTableArena();
  RowTableArena(const RowTableArena&) = delete;
  RowTableArena& operator=(const RowTableArena&) = delete;

  // Room for count entries, which stay where they are until Reset; null
  // when count is more than a block holds, the pass has taken its last
  // block or memory runs out.
  int32_t* Take(int count);
  // Gives every table back; at most keep blocks stay.
  void Reset(size_t keep = kKeptBlocks);
  size_t BlockCount() const { return blocks_.size(); }
  void LimitBlocks(size_t count) { maxBlocks_ = count < kMaxBlocks ? count : kMaxBlocks; }

 private:
  std::vector<int32_t*> blocks_;
  size_t opened_ = 0;            // blocks of this pass begun
  int32_t* current_ = nullptr;  // the last of them
  int used_ = 0;                // its entries taken
  size_t maxBlocks_ = kMaxBlocks;
};

}  // namespace vxm
