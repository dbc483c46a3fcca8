// Pools of one item size on 4 KB pages taken from the page heap. An item's
// page header is found by clearing the low 12 bits of its address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/heap_object.h"
#include "platform/system/spin_lock.h"

namespace vxm {

class PageHeap;
class FixedAllocator;

// Header at the start of every pool page; items follow it.
struct FixedBlock {
  void* freeList;      // most recently freed item; its first word links on
  uintptr_t bump;      // next never-used item; 0 once all were handed out
  FixedBlock* next;    // list of all blocks
  FixedBlock* prev;
  uint16_t liveCount;
  uint16_t itemSize;
  FixedBlock* prevFree;  // list of blocks with free items
  FixedBlock* nextFree;
  FixedAllocator* owner;

  static FixedBlock* Of(const void* item) {
    return reinterpret_cast<FixedBlock*>(uintptr_t(item) & ~uintptr_t(4095));
  }
};

constexpr size_t kFixedBlockHeader = sizeof(FixedBlock);
constexpr size_t kFixedBlockRoom = 4096 - kFixedBlockHeader;
static_assert(kFixedBlockHeader % 8 == 0, "items stay 8-byte aligned");

class FixedAllocator : public HeapObject {
 public:
  // item size at least 8 (the free-list link) and at most half a page's room.
  FixedAllocator(PageHeap* pageHeap, size_t itemSize);
  ~FixedAllocator() override;

  void* AllocItem();
  void FreeItem(void* item);

  size_t itemSize() const { return itemSize_; }
  size_t itemsPerBlock() const { return itemsPerBlock_; }
  size_t capacity() const { return capacity_; }
  FixedBlock* firstBlock() const { return first_; }
  FixedBlock* firstFreeBlock() const { return firstFree_; }
  size_t BlockCount() const;

 private:
  FixedBlock* NewBlock();
  void ReleasePage(FixedBlock* block);
  bool OnFreeList(FixedBlock* block) const { return block->prevFree || firstFree_ == block; }
  void PushFree(FixedBlock* block);
  void UnlinkFree(FixedBlock* block);

  PageHeap* pageHeap_;
  size_t itemsPerBlock_;
  size_t itemSize_;
  FixedBlock* first_ = nullptr;
  FixedBlock* last_ = nullptr;
  FixedBlock* firstFree_ = nullptr;
  size_t capacity_ = 0;
};

// A pool shared between threads: one spin lock around each item operation.
class LockedFixedAllocator : public FixedAllocator {
 public:
  using FixedAllocator::FixedAllocator;
  void* Alloc() {
    SpinLockGuard guard(&lock_);
    return AllocItem();
  }
  void Free(void* item) {
    SpinLockGuard guard(&lock_);
    FreeItem(item);
  }

 private:
  SpinLockWord lock_{0};
};

}  // namespace vxm
