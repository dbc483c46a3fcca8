/*
 * Hands out items of one size from 4 KB pages and returns a page to the page heap as soon as its
 * last item is freed. Each page is on the list of all pages, and on a second list while it has
 * room; allocation looks only at the head of that second list. Nothing here takes a lock, so
 * callers on several threads must serialize their calls.
 */
#include "core/memory/fixed_allocator.h"

#include "core/memory/block_lists.h"
#include "core/memory/page_heap.h"
#include "platform/system/sanitizer.h"

namespace vxm {

// The division rounds down. With 8-byte pointers the header takes 64 bytes, leaving 4032, so
// 40-byte items give 100 per page and 32 bytes stay unused.
FixedAllocator::FixedAllocator(PageHeap* pageHeap, size_t itemSize)
    : pageHeap_(pageHeap), itemsPerBlock_(kFixedBlockRoom / itemSize), itemSize_(itemSize) {}

FixedAllocator::~FixedAllocator() {
  while (first_) ReleasePage(first_);
}

size_t FixedAllocator::BlockCount() const {
  size_t n = 0;
  for (FixedBlock* b = first_; b; b = b->next) ++n;
  return n;
}

namespace {
using FreeList = BlockList<FixedBlock, &FixedBlock::prevFree, &FixedBlock::nextFree>;
using AllBlocks = BlockList<FixedBlock, &FixedBlock::prev, &FixedBlock::next>;
}  // namespace

void FixedAllocator::PushFree(FixedBlock* block) { FreeList::PushFront(firstFree_, block); }

void FixedAllocator::UnlinkFree(FixedBlock* block) { FreeList::Unlink(firstFree_, block); }

FixedBlock* FixedAllocator::NewBlock() {
  uintptr_t page = pageHeap_->AllocPages(1, true, false);
  if (page == 0) return nullptr;
  capacity_ += itemsPerBlock_;
  FixedBlock* block = reinterpret_cast<FixedBlock*>(page);
  block->freeList = nullptr;
  block->bump = page + kFixedBlockHeader;
  AllBlocks::Append(first_, last_, block);
  block->liveCount = 0;
  block->itemSize = uint16_t(itemSize_);
  block->owner = this;
  PushFree(block);
  return block;
}

void* FixedAllocator::AllocItem() {
  if (!firstFree_ && !NewBlock()) return nullptr;
  FixedBlock* block = firstFree_;
  ++block->liveCount;
  void* item;
  if (block->freeList) {
    item = block->freeList;
    // The item was poisoned when freed, so it must be unpoisoned before its link word is read.
    UnpoisonMemory(item, itemSize_);
    block->freeList = *static_cast<void**>(item);
  } else {
    item = reinterpret_cast<void*>(block->bump);
    uintptr_t next = block->bump + itemSize_;
    size_t used = (next - (uintptr_t(block) + kFixedBlockHeader)) / itemSize_;
    // A bump of 0 is not handed out: the page is then full and off the free list, and it returns
    // only with a freed item to reuse first.
    block->bump = used < itemsPerBlock_ ? next : 0;
  }
  if (block->liveCount == itemsPerBlock_) {
    UnlinkFree(block);
    // Prepare the next block now, so that the next request finds room.
    if (!firstFree_) NewBlock();
  }
  return item;
}

void FixedAllocator::FreeItem(void* item) {
  FixedBlock* block = FixedBlock::Of(item);
  // Only full pages are off the free list, so this must be asked before the page is relisted.
  bool wasFull = !OnFreeList(block);
  UnpoisonMemory(item, itemSize_);
  *static_cast<void**>(item) = block->freeList;
  block->freeList = item;
  PoisonMemory(item, itemSize_);  // sanitizer builds catch a use after free
  --block->liveCount;
  if (block->liveCount == 0) {
    ReleasePage(block);
  } else if (wasFull) {
    PushFree(block);
  }
}

void FixedAllocator::ReleasePage(FixedBlock* block) {
  capacity_ -= itemsPerBlock_;
  // Both unlinkings come before FreePages because the links lie in the page itself.
  if (OnFreeList(block)) UnlinkFree(block);
  AllBlocks::Remove(first_, last_, block);
  pageHeap_->FreePages(uintptr_t(block));
}

}  // namespace vxm
