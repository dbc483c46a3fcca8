/*
 * Hands out and reclaims the memory of collected objects: small ones from one-page blocks of a
 * single size class, large ones from page runs of their own. In a cycle ClearMarks comes first,
 * marking then sets bits in the block bitmaps or large headers, Finalize runs the destructors of
 * unmarked objects, and Sweep frees their memory. Sweep only flags blocks that still have room;
 * Alloc sweeps them when it reaches them, and ClearMarks catches the rest before their marks are
 * lost. Pages come from the collector, whose AllocPages may itself run a sweep, so block lists can
 * change during a request.
 */
#include "core/memory/gc_heap.h"

#include <cstring>

#include "core/memory/block_lists.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/page_heap.h"

namespace vxm {

// 8-byte steps to 128; above, the largest multiple of 8 that fits a given
// number of objects into a block (2000 holds 2, 1336 holds 3, ... 144 holds 27).
constexpr uint16_t kGcClassSizes[kGcSizeClasses] = {
    8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112,
    120, 128, 144, 160, 168, 176, 184, 200, 208, 216, 232, 248, 264, 280,
    304, 328, 360, 400, 440, 496, 568, 664, 800, 1000, 1336, 2000};

namespace {
// An 88-byte header leaves 4008 bytes, exactly three objects of 1336. Any growth of GcBlock would
// drop that class to two per block.
static_assert(kGcBlockHeader == 88, "class table assumes an 88-byte block header");

// Maps each 8-byte step to the first class large enough, computed at compile time. One forward
// pass is enough because the sizes ascend, and it stays in range because the last class equals
// kGcLargestSmall. A request of 190 rounds to 192, reads entry 23 and gets class 21, which is 200
// bytes.
struct GcClassTable {
  uint8_t byEighths[kGcLargestSmall / 8] = {};  // index size / 8 - 1
  constexpr GcClassTable(const uint16_t* sizes) {
    int c = 0;
    for (size_t i = 0; i < kGcLargestSmall / 8; ++i) {
      while (sizes[c] < (i + 1) * 8) ++c;
      byEighths[i] = uint8_t(c);
    }
  }
};
constexpr GcClassTable g_gcClassTable(kGcClassSizes);

// A recycled bitmap stores a link pointer in its first word, so bitmaps must be pointer-aligned
// and at least 8 bytes long.
constexpr size_t kBitmapAlign = 8;

using RoomList = BlockList<GcBlock, &GcBlock::prevRoom, &GcBlock::nextRoom>;
using AllBlocks = BlockList<GcBlock, &GcBlock::prev, &GcBlock::next>;
}  // namespace

int GcSizeClass(size_t size) {
  size_t rounded = size == 0 ? 8 : (size + 7) & ~size_t(7);
  return g_gcClassTable.byEighths[rounded / 8 - 1];
}

// ---------------------------------------------------------------- small objects

GcSizeClassAllocator::GcSizeClassAllocator(GarbageCollector* gc, size_t size, bool traced)
    : gc_(gc),
      perBlock_(kGcBlockRoom / size),
      size_(size),
      bitmapBytes_(((perBlock_ + 1) / 2 + kBitmapAlign - 1) & ~(kBitmapAlign - 1)),
      multiplier_((uint64_t(1) << 32) / size + 1),
      traced_(traced) {}

GcSizeClassAllocator::~GcSizeClassAllocator() {
  while (first_) {
    GcBlock* b = first_;
    first_ = b->next;
    gc_->ReleasePages(uintptr_t(b), 1);
  }
  while (bitmapPages_) {
    uintptr_t page = bitmapPages_;
    bitmapPages_ = *reinterpret_cast<uintptr_t*>(page);
    gc_->ReleasePages(page, 1);
  }
}

size_t GcSizeClassAllocator::BlockCount() const {
  size_t n = 0;
  for (GcBlock* b = first_; b; b = b->next) ++n;
  return n;
}

void GcSizeClassAllocator::PushRoom(GcBlock* block) {
  RoomList::PushFront(firstRoom_, block);
  block->onRoomList = 1;
}

void GcSizeClassAllocator::UnlinkRoom(GcBlock* block) {
  if (!block->onRoomList) return;
  RoomList::Unlink(firstRoom_, block);
  block->onRoomList = 0;
}

uint8_t* GcSizeClassAllocator::TakeBitmap() {
  if (recycled_) {
    uint8_t* bitmap = recycled_;
    recycled_ = *reinterpret_cast<uint8_t**>(bitmap);
    std::memset(bitmap, 0, bitmapBytes_);
    return bitmap;
  }
  // The last test catches a bitmap that ended exactly at the page end: the position then lies on
  // the next page, which is not ours, though its offset of 0 looks like an empty page.
  if (bitmapPos_ == 0 || (bitmapPos_ & 4095) + bitmapBytes_ > 4096 || (bitmapPos_ & 4095) == 0) {
    uintptr_t page = gc_->AllocPages(1, kGcPageNone, true);
    if (!page) return nullptr;
    // The first word of a bitmap page links the pages of this allocator.
    *reinterpret_cast<uintptr_t*>(page) = bitmapPages_;
    bitmapPages_ = page;
    bitmapPos_ = page + kBitmapAlign;
  }
  uint8_t* bitmap = reinterpret_cast<uint8_t*>(bitmapPos_);
  bitmapPos_ += bitmapBytes_;
  return bitmap;
}

GcBlock* GcSizeClassAllocator::NewBlock() {
  uint8_t* bitmap = TakeBitmap();
  if (!bitmap) return nullptr;
  uintptr_t page = gc_->AllocPages(1, kGcPageSmall, true);
  // The bitmap was taken first, so it goes back on the recycled list when no page can be had.
  if (!page) {
    *reinterpret_cast<uint8_t**>(bitmap) = recycled_;
    recycled_ = bitmap;
    return nullptr;
  }
  totalSlots_ += perBlock_;
  GcBlock* block = reinterpret_cast<GcBlock*>(page);
  block->collector = gc_;
  block->owner = this;
  // Objects are packed against the page end: two of 2000 bytes start at offset 96. Alloc relies on
  // this when it sets bump to 0 as soon as the next object would start at the page end.
  block->first = page + 4096 - perBlock_ * size_;
  block->bump = block->first;
  block->freeList = nullptr;
  AllBlocks::Append(first_, last_, block);
  block->bitmap = bitmap;
  block->size = uint16_t(size_);
  block->lazySweep = 0;
  block->count = uint32_t(perBlock_);
  block->onRoomList = 0;
  PushRoom(block);
  return block;
}

void* GcSizeClassAllocator::Alloc(uint32_t flags) {
  GcBlock* block;
  for (;;) {
    block = firstRoom_;
    if (!block) {
      block = NewBlock();
      if (!block) return nullptr;
      // A page request may have run a sweep: take the head again.
      block = firstRoom_;
    }
    if (!block->lazySweep) break;
    // SweepBlock returns true when it freed the block, which must not be touched again; the loop
    // then takes the new head.
    if (!SweepBlock(block) && block->HasRoom()) break;
  }
  uintptr_t object;
  if (block->freeList) {
    object = uintptr_t(block->freeList);
    block->freeList = *reinterpret_cast<void**>(object);
    *reinterpret_cast<void**>(object) = nullptr;
  } else {
    object = block->bump;
    uintptr_t next = object + size_;
    block->bump = next < uintptr_t(block) + 4096 ? next : 0;
  }
  // IndexOf divides by multiplying with a rounded-up reciprocal. For size 24 the multiplier is
  // 178956971, and offset 48 gives 8589934608, which shifted right by 32 is 2; without the added 1
  // it would come out as 1.
  block->SetNibble(IndexOf(block, object), (flags & kGcFinalize) ? kGcFinalizeBit : 0);
  if (!block->HasRoom()) UnlinkRoom(block);
  return reinterpret_cast<void*>(object);
}

void GcSizeClassAllocator::Free(void* object) {
  uintptr_t address = uintptr_t(object);
  GcBlock* block = GcBlock::Of(address);
  // Must be read before the slot is linked in, since the block has room from then on.
  bool wasFull = !block->HasRoom();
  // While marking, a freed slot counts as marked so that the verifier and the
  // sweep leave it alone; the next cycle's mark clearing makes it white.
  block->SetNibble(IndexOf(block, address), gc_->marking() ? kGcMarked : 0);
  std::memset(object, 0, size_);
  *reinterpret_cast<void**>(object) = block->freeList;
  block->freeList = object;
  if (wasFull && !block->onRoomList) PushRoom(block);
}

void GcSizeClassAllocator::FreeBlock(GcBlock* block) {
  totalSlots_ -= perBlock_;
  UnlinkRoom(block);
  AllBlocks::Remove(first_, last_, block);
  *reinterpret_cast<uint8_t**>(block->bitmap) = recycled_;
  recycled_ = block->bitmap;
  gc_->ReleasePages(uintptr_t(block), 1);
}

bool GcSizeClassAllocator::SweepBlock(GcBlock* block) {
  size_t handedOut = block->HandedOut();
  bool anyMarked = false;
  for (size_t i = 0; i < handedOut && !anyMarked; ++i) anyMarked = (block->Nibble(i) & kGcMarked) != 0;
  if (!anyMarked) {
    FreeBlock(block);
    return true;
  }
  bool wasFull = !block->HasRoom();
  // Slots already on the free list are marked so that the loop below does not link them a second
  // time.
  for (void* f = block->freeList; f; f = *static_cast<void**>(f)) {
    block->OrNibble(IndexOf(block, uintptr_t(f)), kGcMarked);
  }
  for (size_t i = 0; i < handedOut; ++i) {
    if (block->Nibble(i) & kGcMarked) continue;
    block->SetNibble(i, 0);
    void* object = reinterpret_cast<void*>(block->first + i * size_);
    std::memset(object, 0, size_);
    *static_cast<void**>(object) = block->freeList;
    block->freeList = object;
  }
  block->lazySweep = 0;
  if (wasFull && block->HasRoom() && !block->onRoomList) PushRoom(block);
  return false;
}

void GcSizeClassAllocator::Sweep(bool full) {
  GcBlock* next;
  for (GcBlock* b = first_; b; b = next) {
    next = b->next;
    // A full block is off the room list, so Alloc would never reach it to sweep it later. Blocks
    // with room can wait: their dead objects are already finalized and only memory is left to
    // reclaim.
    if (full || !b->HasRoom()) {
      SweepBlock(b);
    } else {
      b->lazySweep = 1;
    }
  }
}

void GcSizeClassAllocator::ClearMarks() {
  GcBlock* next;
  for (GcBlock* b = first_; b; b = next) {
    next = b->next;
    // A postponed sweep still needs the old marks, so it has to happen before they are wiped.
    if (b->lazySweep && SweepBlock(b)) continue;
    uint8_t* bits = b->bitmap;
    // Each byte holds two nibbles, and the mask 0xCC clears the marked and queued bits of both:
    // 0x57 becomes 0x44, keeping the finalize bits.
    for (size_t i = 0; i < bitmapBytes_; ++i) bits[i] &= uint8_t(~((kGcMarked | kGcQueued) * 0x11));
  }
}

void GcSizeClassAllocator::Finalize() {
  for (GcBlock* b = first_; b; b = b->next) {
    size_t handedOut = b->HandedOut();
    for (size_t i = 0; i < handedOut; ++i) {
      // Read the nibble at each visit: an earlier destructor may have freed this one.
      if ((b->Nibble(i) & (kGcFinalizeBit | kGcMarked)) != kGcFinalizeBit) continue;
      b->SetNibble(i, b->Nibble(i) & ~kGcFinalizeBit);  // each destructor runs once
      GcObject* object = reinterpret_cast<GcObject*>(b->first + i * size_);
      // The first word of a constructed object is its vtable pointer; while it is null there is no
      // destructor to call.
      if (*reinterpret_cast<void**>(object) != nullptr) object->~GcObject();  // not yet constructed: skip
    }
  }
}

// ---------------------------------------------------------------- large objects

GcLargeAllocator::~GcLargeAllocator() {
  while (list_) {
    GcLargeHeader* h = list_;
    list_ = h->next;
    gc_->ReleasePages(uintptr_t(h), h->pages);
  }
}

void* GcLargeAllocator::Alloc(size_t size, uint32_t flags) {
  // The bound keeps the rounding below from overflowing. With the 32-byte header, 5000 bytes take
  // 2 pages, of which 8160 bytes are usable.
  if (size > (size_t(1) << 40)) return nullptr;
  size_t pages = (size + kGcLargeHeader + 4095) / 4096;
  uintptr_t page = gc_->AllocPages(pages, kGcPageLargeFirst, (flags & kGcZero) != 0);
  if (!page) return nullptr;
  GcLargeHeader* h = reinterpret_cast<GcLargeHeader*>(page);
  h->collector = gc_;
  h->flags = ((flags & kGcTraced) ? kGcLargeTraced : 0) | ((flags & kGcFinalize) ? kGcFinalizeBit : 0);
  h->pages = pages;
  h->next = list_;
  list_ = h;
  return reinterpret_cast<void*>(h->Object());
}

void GcLargeAllocator::Free(void* object) {
  GcLargeHeader* target = GcLargeHeader::Of(uintptr_t(object));
  // The list is singly linked, so the search costs time in proportion to the number of large
  // objects. A pointer that is not on it is ignored.
  for (GcLargeHeader** link = &list_; *link; link = &(*link)->next) {
    if (*link == target) {
      *link = target->next;
      gc_->ReleasePages(uintptr_t(target), target->pages);
      return;
    }
  }
}

void GcLargeAllocator::ClearMarks() {
  for (GcLargeHeader* h = list_; h; h = h->next) h->flags &= ~uint64_t(kGcMarked | kGcQueued);
}

void GcLargeAllocator::Finalize() {
  for (GcLargeHeader* h = list_; h; h = h->next) {
    if ((h->flags & (kGcFinalizeBit | kGcMarked)) != kGcFinalizeBit) continue;
    h->flags &= ~uint64_t(kGcFinalizeBit);
    GcObject* object = reinterpret_cast<GcObject*>(h->Object());
    if (*reinterpret_cast<void**>(object) != nullptr) object->~GcObject();
  }
}

void GcLargeAllocator::Sweep() {
  // The link advances only past survivors; after a removal it already points at the next header.
  // Large objects are released at once, with no lazy pass.
  for (GcLargeHeader** link = &list_; *link;) {
    GcLargeHeader* h = *link;
    if (h->flags & kGcMarked) {
      link = &h->next;
      continue;
    }
    *link = h->next;
    gc_->ReleasePages(uintptr_t(h), h->pages);
  }
}

}  // namespace vxm
