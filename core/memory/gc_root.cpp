/*
 * Keeps the collector's three linked lists: root ranges, sweep callbacks and weak references. A
 * new entry goes in at the head, and destroying it takes it out through prev_ and next_ without a
 * search. An entry made with a null collector joins no list. Only the root list has a lock, which
 * marking also holds while it reads the ranges.
 */
#include "core/memory/gc_root.h"

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"

namespace vxm {

// ---------------------------------------------------------------- GcRoot

GcRoot::GcRoot(GarbageCollector* gc) : gc_(gc), start_(uintptr_t(this)) {
  // MemAlloc returns page-aligned addresses only for whole page runs, as a pool item sits behind
  // its block's header. The range covers the full item: a 100-byte object in the 104-byte class
  // has 104 bytes scanned.
  if ((start_ & (kPageSize - 1)) != 0) {
    size_ = FixedBlock::Of(this)->itemSize;
  } else {
    size_ = size_t(ProcessPageHeap()->RunSize(start_)) * kPageSize;
  }
  Register();
}

GcRoot::GcRoot(GarbageCollector* gc, const void* start, size_t size)
    : gc_(gc), start_(uintptr_t(start)), size_(size) {
  Register();
}

void GcRoot::Register() {
  if (!gc_) return;
  SpinLockGuard guard(&gc_->rootLock_);
  prev_ = nullptr;
  next_ = gc_->roots_;
  if (next_) next_->prev_ = this;
  gc_->roots_ = this;
}

GcRoot::~GcRoot() { Clear(); }

void* GcRoot::operator new(size_t size) noexcept { return MemAlloc(size); }
void GcRoot::operator delete(void* pointer) { MemFree(pointer); }

void GcRoot::SetRange(const void* start, size_t size) {
  if (!gc_) {
    start_ = uintptr_t(start);
    size_ = size;
    return;
  }
  // The lock keeps marking from pairing the new start with the old size.
  SpinLockGuard guard(&gc_->rootLock_);
  start_ = uintptr_t(start);
  size_ = size;
}

// The collector pointer ends up null, so a second Clear, such as the destructor's, does nothing.
void GcRoot::Clear() {
  if (!gc_) return;
  {
    SpinLockGuard guard(&gc_->rootLock_);
    if (prev_) {
      prev_->next_ = next_;
    } else if (gc_->roots_ == this) {
      gc_->roots_ = next_;
    }
    if (next_) next_->prev_ = prev_;
    next_ = prev_ = nullptr;
    start_ = 0;
    size_ = 0;
  }
  gc_ = nullptr;
}

// ---------------------------------------------------------------- GcCallback

GcCallback::GcCallback(GarbageCollector* gc) : gc_(gc) {
  if (!gc_) return;
  next_ = gc_->callbacks_;
  if (next_) next_->prev_ = this;
  gc_->callbacks_ = this;
}

GcCallback::~GcCallback() { Detach(); }

void* GcCallback::operator new(size_t size) noexcept { return MemAlloc(size); }
void GcCallback::operator delete(void* pointer) { MemFree(pointer); }

void GcCallback::Detach() {
  if (!gc_) return;
  if (prev_) {
    prev_->next_ = next_;
  } else if (gc_->callbacks_ == this) {
    gc_->callbacks_ = next_;
  }
  if (next_) next_->prev_ = prev_;
  next_ = prev_ = nullptr;
  gc_ = nullptr;
}

// ---------------------------------------------------------------- GcWeakRef

GcWeakRef::GcWeakRef(GarbageCollector* gc, void* target) : target_(target), gc_(gc) {
  if (!gc_) return;
  // Never counted down, so destroyed references stay in the figure.
  ++gc_->weakRefsMade_;
  next_ = gc_->weakRefs_;
  if (next_) next_->prev_ = this;
  gc_->weakRefs_ = this;
}

GcWeakRef::~GcWeakRef() {
  if (!gc_) return;
  if (prev_) {
    prev_->next_ = next_;
  } else if (gc_->weakRefs_ == this) {
    gc_->weakRefs_ = next_;
  }
  if (next_) next_->prev_ = prev_;
}

uint32_t GcWeakRef::MadeFor(const GarbageCollector* gc) { return gc->weakRefsMade_; }

void* GcWeakRef::operator new(size_t size) noexcept { return MemAlloc(size); }
void GcWeakRef::operator delete(void* pointer) { MemFree(pointer); }

void* GcWeakRef::SetTarget(void* target) {
  void* old = target_;
  // The reference stays in its list, and ObjectDied is not called for the old target.
  target_ = target;
  return old;
}

}  // namespace vxm
