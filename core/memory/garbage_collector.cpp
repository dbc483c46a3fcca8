/*
 * Allocates and frees collected memory, finds the object an address belongs to, and keeps
 * incremental marking correct when pointers are stored. Requests go by size to a size-class
 * allocator or to the large one; lookups ask for the page kind first, then read a block's nibbles
 * or a large header's flags. An object with neither mark nor queued bit is white, a queued one is
 * grey and a marked one is done. Allocation, Free and the barrier act on these bits according to
 * marking_ and collecting_. Switches and fault counters are shared by the process, the rest
 * belongs to one collector.
 */
#include "core/memory/garbage_collector.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "core/memory/rc_object.h"
#include "platform/system/clock.h"

namespace vxm {

namespace {
std::atomic<bool> g_incremental{true};

GcStressMode ReadStressSettings() {
  GcStressMode mode;
#if defined(VXM_GC_STRESS)
  mode.on = true;
#endif
  if (const char* env = std::getenv("VXM_GC_STRESS")) {
    long n = std::strtol(env, nullptr, 10);
    // The variable overrides the build setting both ways: "0" turns stress off even in a stress
    // build, "10" turns it on with a final phase every 10 allocations, and "yes" turns it on with
    // the default of 64.
    mode.on = env[0] != '\0' && std::strcmp(env, "0") != 0;
    if (n > 0) mode.finalEvery = uint32_t(n);
  }
  return mode;
}
}  // namespace

void SetIncrementalCollection(bool on) { g_incremental.store(on, std::memory_order_relaxed); }
bool IncrementalCollection() { return g_incremental.load(std::memory_order_relaxed); }

GcStressMode GcStressSettings() {
  // The environment is read once, at the first call; later changes to it have no effect.
  static const GcStressMode mode = ReadStressSettings();
  return mode;
}

namespace {
// An unset variable and one without a leading number both give 0.
uint64_t EnvironmentNumber(const char* name) {
  const char* env = std::getenv(name);
  return env != nullptr ? std::strtoull(env, nullptr, 10) : 0;
}

std::atomic<uint64_t> g_allocationsMade{0};
// Allocations left before the first failure (0: none planned), and how
// many fail from there.
std::atomic<uint64_t> g_allocationsBeforeFailure{EnvironmentNumber("VXM_GC_FAIL_AT")};
// At least 1, so that setting only VXM_GC_FAIL_AT still fails one allocation.
std::atomic<uint64_t> g_failuresLeft{std::max<uint64_t>(EnvironmentNumber("VXM_GC_FAIL_COUNT"), 1)};
}  // namespace

void FailCollectedAllocationsForTesting(uint64_t nth, uint64_t count) {
  g_failuresLeft.store(count, std::memory_order_relaxed);
  g_allocationsBeforeFailure.store(nth, std::memory_order_relaxed);
}

uint64_t CollectedAllocationsMade() { return g_allocationsMade.load(std::memory_order_relaxed); }

// With nth 3 and count 2, the first two calls lower the countdown from 3 to 1, the third and
// fourth fail, and the fourth also sets the countdown to 0, so the fifth succeeds. Failed requests
// are counted as made too.
bool GarbageCollector::InjectedFailure() {
  // A plain increment: counts of players on other threads may interleave.
  g_allocationsMade.store(g_allocationsMade.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  uint64_t before = g_allocationsBeforeFailure.load(std::memory_order_relaxed);
  if (before == 0) return false;
  if (before > 1) {
    g_allocationsBeforeFailure.store(before - 1, std::memory_order_relaxed);
    return false;
  }
  if (g_failuresLeft.fetch_sub(1, std::memory_order_relaxed) <= 1) {
    g_allocationsBeforeFailure.store(0, std::memory_order_relaxed);
  }
  ReportHeapLimit();
  return true;
}

// ---------------------------------------------------------------- pause timer

GarbageCollector::TickSource GarbageCollector::tickSource_ = &ReadPerformanceCounter;

void GarbageCollector::SetTickSourceForTesting(TickSource source) {
  tickSource_ = source != nullptr ? source : &ReadPerformanceCounter;
}

GcPauseTimer::GcPauseTimer(GarbageCollector* gc, uint32_t phase)
    : start_(GarbageCollector::Ticks()), gc_(gc), phase_(phase) {}

uint64_t GcPauseTimer::Elapsed() const { return GarbageCollector::Ticks() - start_; }

GcPauseTimer::~GcPauseTimer() { gc_->RecordPause(Elapsed(), phase_); }

void GarbageCollector::RecordPause(uint64_t ticks, uint32_t phase) {
  // On a tie the earlier pause and its phase stay.
  if (ticks > stats_.longestPause) {
    stats_.longestPause = ticks;
    stats_.longestPausePhase = phase;
  }
}

// ---------------------------------------------------------------- life

GarbageCollector::GarbageCollector(PageHeap* pageHeap) : pageHeap_(pageHeap), stress_(GcStressSettings()) {
  if (!pageHeap_ && InitMemory()) pageHeap_ = ProcessPageHeap();
  // Every early return leaves valid_ false, so callers must check valid() after construction. The
  // destructor copes with a partly built collector.
  if (!pageHeap_ || !pageMap_.valid() || markStack_.capacity() == 0) return;
  for (int c = 0; c < kGcSizeClasses; ++c) {
    traced_[c] = new GcSizeClassAllocator(this, kGcClassSizes[c], true);
    untraced_[c] = new GcSizeClassAllocator(this, kGcClassSizes[c], false);
    if (!traced_[c] || !untraced_[c]) return;
  }
  large_ = new GcLargeAllocator(this);
  if (!large_) return;
  // With 8-byte pointers, 2048 entries take 16384 bytes, which is 4 pages of 4 KB.
  constexpr size_t kZctPages = kZeroCountEntries * sizeof(RcObject*) / kPageSize;
  zctFirst_ = reinterpret_cast<RcObject**>(pageHeap_->AllocPages(kZctPages, true, true));
  if (!zctFirst_) return;
  zctTop_ = zctFirst_;
  reapStack_ = static_cast<RcObject**>(MemAlloc(1000 * sizeof(RcObject*)));
  if (!reapStack_) return;
  reapCapacity_ = 1000;
  valid_ = true;
}

GarbageCollector::~GarbageCollector() {
  // The allocators are created in class order and the large one last, so these three pointers
  // prove that all of them exist for the sweep.
  if (large_ && traced_[kGcSizeClasses - 1] && untraced_[kGcSizeClasses - 1]) {
    // Everything dies: finalizers run, weak references and callbacks hear of it.
    marking_ = false;
    markStack_.Clear();
    // While this is set, a Free called from a finalizer clears only the finalize flag instead of
    // releasing memory under the sweep.
    collecting_ = true;
    ClearAllMarks();
    Sweep(true);
    collecting_ = false;
  }
  // Whatever is still registered forgets this collector.
  {
    // Only the root list is guarded by a lock here; callbacks and weak references are detached
    // without one.
    SpinLockGuard guard(&rootLock_);
    for (GcRoot* r = roots_; r;) {
      // The successor is saved first because the node's links are cleared in this pass.
      GcRoot* next = r->next_;
      r->gc_ = nullptr;
      r->next_ = r->prev_ = nullptr;
      r = next;
    }
    roots_ = nullptr;
  }
  for (GcCallback* c = callbacks_; c;) {
    GcCallback* next = c->next_;
    c->gc_ = nullptr;
    c->next_ = c->prev_ = nullptr;
    c = next;
  }
  callbacks_ = nullptr;
  for (GcWeakRef* w = weakRefs_; w;) {
    GcWeakRef* next = w->next_;
    w->gc_ = nullptr;
    w->next_ = w->prev_ = nullptr;
    w = next;
  }
  weakRefs_ = nullptr;
  collecting_ = true;  // releasing pages below is no allocation progress
  for (int c = 0; c < kGcSizeClasses; ++c) {
    delete traced_[c];
    delete untraced_[c];
  }
  delete large_;
  // The table's pages came straight from the page heap, not through AllocPages of the collector,
  // so they go back the same way.
  if (zctFirst_) pageHeap_->FreePages(uintptr_t(zctFirst_));
  MemFree(reapStack_);
}

// ---------------------------------------------------------------- allocation

void* GarbageCollector::Alloc(size_t size, uint32_t flags) {
  if (InjectedFailure()) return nullptr;
  // The stress step runs before the object exists, so it cannot collect the memory about to be
  // returned. The two flags keep it from starting inside a collection or inside itself.
  if (stress_.on && !collecting_ && !inStress_) StressStep();
  if (size > kGcLargestSmall) {
    void* object = large_->Alloc(size, flags);
    // Marked at birth, or the sweep under way could take the new object for a dead one.
    if (object && collecting_) GcLargeHeader::Of(uintptr_t(object))->flags |= kGcMarked;
    return object;
  }
  // An object with a finalizer goes to the traced allocator even when kGcTraced is not set.
  bool traced = (flags & (kGcTraced | kGcFinalize)) != 0;
  void* object = SizeClassAllocator(GcSizeClass(size), traced)->Alloc(flags);
  if (object && collecting_) SetMarkBit(uintptr_t(object));  // the running sweep keeps it
  return object;
}

void* GarbageCollector::AllocArray(size_t count, size_t elementSize, uint32_t flags) {
  // Dividing avoids the overflow that multiplying could cause. For 4-byte elements the limit is
  // 0x3FFFFFFC, so a count of 0x40000000 gives null. An element size of 0 skips the division.
  if (elementSize != 0 && count > size_t(0xFFFFFFF0u) / elementSize) return nullptr;
  return Alloc(count * elementSize, flags);
}

void GarbageCollector::Free(void* object) {
  if (!object) return;
  uintptr_t address = uintptr_t(object);
  uint8_t kind = PageKind(address);
  if (kind != kGcPageSmall && kind != kGcPageLargeFirst) return;
  // Interior pointers are ignored. ExactObject drops the low 3 bits, so comparing with the full
  // address also turns away a tagged pointer.
  if (ExactObject(address) != address) return;
  if (collecting_) {
    // A finalizer destroyed it: its destructor has run, so it must not run
    // again in this sweep. The memory is left to a later sweep.
    if (kind == kGcPageSmall) {
      GcBlock* b = GcBlock::Of(address);
      size_t i = b->owner->IndexOf(b, address);
      b->SetNibble(i, b->Nibble(i) & ~kGcFinalizeBit);
    } else {
      GcLargeHeader::Of(address)->flags &= ~uint64_t(kGcFinalizeBit);
    }
    return;
  }
  FreeObjectMemory(address);
}

void GarbageCollector::FreeObjectMemory(uintptr_t address) {
  // Neither marked nor white means grey, so the object may still be waiting on the mark stack. It
  // must leave the stack before its memory is released, or marking would scan freed memory.
  if (marking_ && !IsMarked(reinterpret_cast<void*>(address)) && !IsWhite(address)) DropFromMarkStack(address);
  if (PageKind(address) == kGcPageLargeFirst) {
    large_->Free(reinterpret_cast<void*>(address));
  } else {
    GcBlock::Of(address)->owner->Free(reinterpret_cast<void*>(address));
  }
}

void GarbageCollector::DropFromMarkStack(uintptr_t object) { markStack_.Drop(object); }

// ---------------------------------------------------------------- queries

uintptr_t GarbageCollector::FindObjectStart(uintptr_t address) const {
  switch (PageKind(address)) {
    case kGcPageSmall: {
      GcBlock* b = GcBlock::Of(address);
      if (address < b->first) return address;
      // The index rounds down to the slot. In a block of 48-byte slots, first + 100 has index 2
      // and yields first + 96. An address in the block header is returned as it came.
      return b->first + b->owner->IndexOf(b, address) * b->size;
    }
    case kGcPageLargeRest: {
      // Later pages of a large object have no header, so the walk goes back a page at a time to
      // the one that does.
      uintptr_t page = address & ~uintptr_t(4095);
      while (PageKind(page) == kGcPageLargeRest) page -= 4096;
      return page + kGcLargeHeader;
    }
    case kGcPageLargeFirst:
      return (address & ~uintptr_t(4095)) + kGcLargeHeader;
    default:
      return address;
  }
}

// Unlike FindObjectStart, this accepts only a start: in 48-byte slots first + 96 is returned as it
// is, while first + 104 gives 0.
uintptr_t GarbageCollector::ExactObject(uintptr_t word) const {
  uintptr_t address = word & ~uintptr_t(7);
  switch (PageKind(address)) {
    case kGcPageSmall: {
      GcBlock* b = GcBlock::Of(address);
      if (address < b->first) return 0;
      size_t i = b->owner->IndexOf(b, address);
      return b->first + i * b->size == address ? address : 0;
    }
    case kGcPageLargeFirst:
      return (address & 4095) == kGcLargeHeader ? address : 0;
    default:
      return 0;
  }
}

size_t GarbageCollector::ObjectSize(uintptr_t object) const {
  uint8_t kind = PageKind(object);
  // This is the slot size of the block, which can exceed the size that was requested.
  if (kind == kGcPageSmall) return GcBlock::Of(object)->size;
  if (kind == kGcPageLargeFirst) return GcLargeAllocator::ObjectSize(reinterpret_cast<void*>(object));
  return 0;
}

// An address inside a small object answers for that object; block headers and addresses outside
// the heap count as unmarked.
bool GarbageCollector::IsMarked(const void* object) const {
  uintptr_t address = uintptr_t(object);
  switch (PageKind(address)) {
    case kGcPageSmall: {
      GcBlock* b = GcBlock::Of(address);
      if (address < b->first) return false;
      return (b->Nibble(b->owner->IndexOf(b, address)) & kGcMarked) != 0;
    }
    case kGcPageLargeFirst:
      return (GcLargeHeader::Of(address)->flags & kGcMarked) != 0;
    default:
      return false;
  }
}

bool GarbageCollector::IsWhiteSmall(uintptr_t address) const {
  GcBlock* b = GcBlock::Of(address);
  if (address < b->first) return false;
  size_t i = b->owner->IndexOf(b, address);
  // An interior address is not white, although IsMarked accepts it. IsGrey combines the two, so it
  // is meaningful only for exact object starts.
  if (b->first + i * b->size != address) return false;
  return (b->Nibble(i) & (kGcMarked | kGcQueued)) == 0;
}

bool GarbageCollector::IsWhite(uintptr_t address) const {
  switch (PageKind(address)) {
    case kGcPageSmall:
      return IsWhiteSmall(address);
    case kGcPageLargeFirst:
      return (address & 4095) == kGcLargeHeader &&
             (GcLargeHeader::Of(address)->flags & (kGcMarked | kGcQueued)) == 0;
    default:
      return false;
  }
}

// Returns whether the object was already marked, so a caller can tell a first visit from a
// repeated one.
bool GarbageCollector::SetMarkBit(uintptr_t object) {
  if (PageKind(object) == kGcPageSmall) {
    GcBlock* b = GcBlock::Of(object);
    size_t i = b->owner->IndexOf(b, object);
    bool was = (b->Nibble(i) & kGcMarked) != 0;
    b->OrNibble(i, kGcMarked);
    return was;
  }
  GcLargeHeader* h = GcLargeHeader::Of(object);
  bool was = (h->flags & kGcMarked) != 0;
  h->flags = (h->flags | kGcMarked) & ~uint64_t(kGcQueued);
  return was;
}

void GarbageCollector::SetQueuedBit(uintptr_t object) {
  if (PageKind(object) == kGcPageSmall) {
    GcBlock* b = GcBlock::Of(object);
    b->OrNibble(b->owner->IndexOf(b, object), kGcQueued);
  } else {
    GcLargeHeader::Of(object)->flags |= kGcQueued;
  }
}

bool GarbageCollector::MarkObject(uintptr_t object) {
  // Null counts as already marked, which leaves the caller nothing to do.
  if (object == 0) return true;
  return SetMarkBit(object);
}

// ---------------------------------------------------------------- barrier

void GarbageCollector::WriteBarrierSlow(const void* container, uintptr_t value) {
  uintptr_t object = value & ~uintptr_t(7);
  // Only a marked container matters, because its fields may not be scanned again. A white or grey
  // container still has its scan ahead if it is reached, and a value that is not white is already
  // accounted for.
  if (object == 0 || !IsMarked(container) || !IsWhite(object)) return;
  Shade(object);
}

void GarbageCollector::Shade(uintptr_t object) {
  if (PageKind(object) == kGcPageSmall) {
    GcBlock* b = GcBlock::Of(object);
    // Untraced objects are not scanned for pointers, so they are marked at once and skip the mark
    // stack.
    if (!b->owner->traced()) {
      SetMarkBit(object);
      return;
    }
    // With the queued bit set the object is no longer white, so a second store of the same pointer
    // does not push it again.
    SetQueuedBit(object);
    PushOrOverflow(&markStack_, object, b->size);
    return;
  }
  GcLargeHeader* h = GcLargeHeader::Of(object);
  if (!(h->flags & kGcLargeTraced)) {
    SetMarkBit(object);
    return;
  }
  h->flags |= kGcQueued;
  // A large object is queued with its own usable size, where a small one uses the size of its
  // block's slots.
  PushOrOverflow(&markStack_, object, h->UsableSize());
}

}  // namespace vxm
