// Layout of the collected heap: small objects in 4 KB blocks of one size class
// with a mark nibble per object in a side bitmap, large objects on page runs
// behind a short header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/heap_object.h"

namespace vxm {

class GarbageCollector;
class GcSizeClassAllocator;

constexpr int kGcSizeClasses = 40;
constexpr size_t kGcLargestSmall = 2000;

// Object sizes of the classes, class 0 first.
extern const uint16_t kGcClassSizes[kGcSizeClasses];
// Class of a request (rounded up to 8; 0 counts as 8), for sizes up to kGcLargestSmall.
int GcSizeClass(size_t size);

// Mark nibble bits of a small object; the same bits in a large object's flag word.
enum GcMarkBits : uint8_t {
  kGcMarked = 1,
  kGcQueued = 2,
  kGcFinalizeBit = 4,
  kGcLargeTraced = 8,  // large objects only
};

// Header at the start of every small-object block; the objects fill the end
// of the page. The collector is the first word of every collector object page.
struct GcBlock {
  GarbageCollector* collector;
  GcSizeClassAllocator* owner;
  uintptr_t bump;  // next never-used object; 0 once all were handed out
  void* freeList;  // a free object's first word links to the next
  GcBlock* next;   // list of all blocks
  GcBlock* prev;
  GcBlock* prevRoom;  // list of blocks with room
  GcBlock* nextRoom;
  uint8_t* bitmap;
  uint16_t size;
  uint8_t lazySweep;
  uint8_t onRoomList;
  uint32_t count;  // objects in the block
  uintptr_t first;

  static GcBlock* Of(uintptr_t address) { return reinterpret_cast<GcBlock*>(address & ~uintptr_t(4095)); }
  uint8_t Nibble(size_t i) const { return (bitmap[i >> 1] >> ((i & 1) * 4)) & 0xF; }
  void SetNibble(size_t i, uint8_t v) {
    uint8_t& b = bitmap[i >> 1];
    unsigned shift = (i & 1) * 4;
    b = uint8_t((b & ~(0xF << shift)) | (v << shift));
  }
  void OrNibble(size_t i, uint8_t v) { bitmap[i >> 1] |= uint8_t(v << ((i & 1) * 4)); }
  // Objects handed out so far: below the bump pointer, or all of them.
  size_t HandedOut() const { return bump ? (bump - first) / size : count; }
  bool HasRoom() const { return freeList != nullptr || bump != 0; }
};

constexpr size_t kGcBlockHeader = sizeof(GcBlock);
constexpr size_t kGcBlockRoom = 4096 - kGcBlockHeader;

// Header of a large object's first page; the object follows it.
struct GcLargeHeader {
  GarbageCollector* collector;
  uint64_t flags;  // GcMarkBits
  GcLargeHeader* next;
  uint64_t pages;
  static GcLargeHeader* Of(uintptr_t object) { return reinterpret_cast<GcLargeHeader*>(object - sizeof(GcLargeHeader)); }
  uintptr_t Object() const { return uintptr_t(this) + sizeof(GcLargeHeader); }
  size_t UsableSize() const { return pages * 4096 - sizeof(GcLargeHeader); }
};
constexpr size_t kGcLargeHeader = sizeof(GcLargeHeader);

class GcSizeClassAllocator : public HeapObject {
 public:
  GcSizeClassAllocator(GarbageCollector* gc, size_t size, bool traced);
  ~GcSizeClassAllocator() override;

  void* Alloc(uint32_t flags);
  void Free(void* object);
  // Returns whether the block was freed.
  bool SweepBlock(GcBlock* block);
  void Sweep(bool full);
  void ClearMarks();
  void Finalize();
  // Marks every object still waiting to be scanned (queued, not marked) by calling visit.
  template <class Visit> void ForEachQueued(Visit visit);

  size_t IndexOf(const GcBlock* block, uintptr_t address) const {
    return size_t((uint64_t(address - block->first) * multiplier_) >> 32);
  }
  size_t size() const { return size_; }
  bool traced() const { return traced_; }
  size_t objectsPerBlock() const { return perBlock_; }
  size_t totalSlots() const { return totalSlots_; }
  GcBlock* firstBlock() const { return first_; }
  GcBlock* firstRoom() const { return firstRoom_; }
  size_t BlockCount() const;

 private:
  GcBlock* NewBlock();
  void FreeBlock(GcBlock* block);
  uint8_t* TakeBitmap();
  void PushRoom(GcBlock* block);
  void UnlinkRoom(GcBlock* block);

  GarbageCollector* gc_;
  GcBlock* first_ = nullptr;
  GcBlock* last_ = nullptr;
  GcBlock* firstRoom_ = nullptr;
  size_t perBlock_;
  size_t size_;
  size_t bitmapBytes_;
  uintptr_t bitmapPos_ = 0;  // next bitmap in the current bitmap page (0: none)
  uintptr_t bitmapPages_ = 0;  // list of bitmap pages, linked through their first word
  uint8_t* recycled_ = nullptr;  // bitmaps of freed blocks, linked through their first word
  size_t totalSlots_ = 0;
  uint64_t multiplier_;
  bool traced_;
};

class GcLargeAllocator : public HeapObject {
 public:
  explicit GcLargeAllocator(GarbageCollector* gc) : gc_(gc) {}
  ~GcLargeAllocator() override;

  void* Alloc(size_t size, uint32_t flags);
  void Free(void* object);
  void ClearMarks();
  void Finalize();
  void Sweep();
  static size_t ObjectSize(const void* object) { return GcLargeHeader::Of(uintptr_t(object))->UsableSize(); }
  template <class Visit> void ForEachQueued(Visit visit) {
    for (GcLargeHeader* h = list_; h; h = h->next) {
      if ((h->flags & (kGcMarked | kGcQueued)) == kGcQueued) visit(h->Object(), h->UsableSize());
    }
  }
  template <class Visit> void ForEach(Visit visit) {
    for (GcLargeHeader* h = list_; h; h = h->next) visit(h);
  }

 private:
  GarbageCollector* gc_;
  GcLargeHeader* list_ = nullptr;  // newest first
};

template <class Visit> void GcSizeClassAllocator::ForEachQueued(Visit visit) {
  for (GcBlock* b = first_; b; b = b->next) {
    size_t n = b->HandedOut();
    for (size_t i = 0; i < n; ++i) {
      if ((b->Nibble(i) & (kGcMarked | kGcQueued)) == kGcQueued) visit(b->first + i * size_, size_);
    }
  }
}

}  // namespace vxm
