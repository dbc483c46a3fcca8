// The player's conservative, non-moving mark-and-sweep collector: incremental
// marking in bounded steps driven by page requests, a write barrier, a short
// final phase that rescans roots and the machine stack, then a (lazy) sweep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/gc_heap.h"
#include "core/memory/gc_object.h"
#include "core/memory/gc_page_map.h"
#include "core/memory/heap_object.h"
#include "core/memory/mark_stack.h"
#include "platform/system/spin_lock.h"

namespace vxm {

class PageHeap;
class GcRoot;
class GcCallback;
class GcWeakRef;
class RcObject;

// Process switch: incremental collection is on unless the administrator
// configuration disables it.
void SetIncrementalCollection(bool on);
bool IncrementalCollection();

// Collector stress mode: an incremental step at every collected allocation
// and a final phase every `finalEvery` allocations, with the post-mark
// verifier after every marking. On when built with VXM_GC_STRESS or when the
// environment sets VXM_GC_STRESS (its value, when a number, is finalEvery).
struct GcStressMode {
  bool on = false;
  uint32_t finalEvery = 64;
};
GcStressMode GcStressSettings();

// Allocation faults, for tests: the nth collected allocation made in the
// process from now on, and the count - 1 after it, fail as requests refused
// at the heap's ceiling do (the callbacks hear of each); 0 turns it off.
// VXM_GC_FAIL_AT=N (and VXM_GC_FAIL_COUNT=K) in the environment sets it at
// start-up. The count of collected allocations the process has made tells
// a sweep how far to go.
void FailCollectedAllocationsForTesting(uint64_t nth, uint64_t count = 1);
uint64_t CollectedAllocationsMade();

class GarbageCollector : public HeapObject {
 public:
  static constexpr uint32_t kStepBudgetMs = 25;

  // The collector's clock (the performance counter); tests give it another.
  using TickSource = uint64_t (*)();
  static uint64_t Ticks() { return tickSource_(); }
  static void SetTickSourceForTesting(TickSource source);
  static constexpr size_t kZeroCountEntries = 2048;

  // Without a page heap, the process page heap (memory is set up on demand).
  explicit GarbageCollector(PageHeap* pageHeap = nullptr);
  ~GarbageCollector() override;
  bool valid() const { return valid_; }

  // --- allocation (collected heap) ---
  void* Alloc(size_t size, uint32_t flags);
  // Null when count x size overflows or exceeds 0xFFFFFFF0 bytes.
  void* AllocArray(size_t count, size_t elementSize, uint32_t flags);
  // Explicit free (GcDelete). While collecting, only the finalize flag is
  // cleared; the memory is left to a later sweep.
  void Free(void* object);

  // --- queries ---
  uintptr_t FindObjectStart(uintptr_t address) const;
  bool IsMarked(const void* object) const;
  bool IsWhite(uintptr_t address) const;
  bool IsGrey(uintptr_t address) const { return !IsMarked(reinterpret_cast<void*>(address)) && !IsWhite(address); }
  bool OwnsAddress(uintptr_t address) const {
    return address >= heapLow_ && address < heapHigh_ && pageMap_.Kind(address) != kGcPageNone;
  }
  uint8_t PageKind(uintptr_t address) const {
    return address >= heapLow_ && address < heapHigh_ ? pageMap_.Kind(address) : uint8_t(kGcPageNone);
  }
  // The exact start of an object of this collector (low 3 bits of word ignored), or 0.
  uintptr_t ExactObject(uintptr_t word) const;
  static GarbageCollector* Of(const void* object) { return *reinterpret_cast<GarbageCollector* const*>(uintptr_t(object) & ~uintptr_t(4095)); }
  size_t ObjectSize(uintptr_t object) const;

  // --- collection ---
  void Collect();
  // Starts a cycle: clears the marks and scans the roots, then marks for
  // what is left of one step's budget (the start counts in the step).
  void StartIncrementalMark();
  void IncrementalMark(uint32_t budgetMs);
  void FinishIncrementalMark();
  void CleanStack();
  bool marking() const { return marking_; }
  bool collecting() const { return collecting_; }

  // Called before a pointer is stored into a collectable object (container
  // is its start). Prefer GcStore / StoreWithBarrier below.
  void WriteBarrier(const void* container, uintptr_t value) {
    if (marking_) WriteBarrierSlow(container, value);
  }
  void Shade(uintptr_t object);

  // --- counted objects: the zero count table ---
  void AddToZeroCountTable(RcObject* object);
  void ReconcileZeroCountTable();
  void ReapZeroCountTable();
  size_t ZeroCountEntries() const { return size_t(zctTop_ - zctFirst_); }
  bool reaping() const { return reaping_; }
  // Whether the reap spares the objects the machine stack refers to (on).
  // Tests turn it off to see exactly which objects a reap frees.
  void SetReapSparesMachineStack(bool on) { reapSparesStack_ = on; }

  // --- post-mark verifier: marked objects pointing to unmarked ones ---
  size_t VerifyMarks(bool report) const;

  // --- page requests (policy, then bookkeeping) ---
  uintptr_t AllocPages(size_t n, uint8_t kind, bool zero);
  void ReleasePages(uintptr_t first, size_t n);
  // The ceiling of the collected heap in pages (0: none). A page request
  // that would pass it runs a full collection first (unless nothing was
  // handed out since the last sweep); when that frees too little, the
  // request fails and the callbacks hear of it. The mark stack then takes
  // at most a thirty-second of that (marking goes on past a full stack by
  // rescanning the heap).
  void SetPageLimit(size_t pages);
  size_t pageLimit() const { return pageLimit_; }

  // --- statistics ---
  struct Stats {
    uint64_t bytesScanned = 0;
    uint64_t markTicks = 0;
    uint32_t markSteps = 0;
    uint32_t rangesScanned = 0;
    uint32_t sweeps = 0;
    uint64_t longestPause = 0;
    uint32_t longestPausePhase = 0;  // 0 mark, 1 sweep
  };
  const Stats& stats() const { return stats_; }
  size_t pagesHeld() const { return pagesHeld_; }
  size_t pagesSinceSweep() const { return pagesSinceSweep_; }
  PageHeap* pageHeap() const { return pageHeap_; }
  GcSizeClassAllocator* SizeClassAllocator(int sizeClass, bool traced) const {
    return traced ? traced_[sizeClass] : untraced_[sizeClass];
  }
  MarkStack& markStack() { return markStack_; }
  void* player = nullptr;  // the owning player, stored by it; never read here

  // For tests: overrides the stress setting of the process.
  void SetStress(GcStressMode mode) { stress_ = mode; }
  // For tests: a fault of the mark stack (overflow) was met and recovered from.
  uint32_t markStackOverflows() const { return overflows_; }

 private:
  static TickSource tickSource_;
  friend class GcRoot;
  friend class GcCallback;
  friend class GcWeakRef;
  friend class GcSizeClassAllocator;
  friend class GcLargeAllocator;
  friend class GcPauseTimer;

  void WriteBarrierSlow(const void* container, uintptr_t value);
  void MarkRegion(uintptr_t start, size_t size, MarkStack* stack, bool interior);
  void ScanWords(uintptr_t start, size_t size, MarkStack* stack, bool interior, uintptr_t startPage);
  void DrainMarkStack(MarkStack* stack);
  void PushOrOverflow(MarkStack* stack, uintptr_t object, size_t size);
  void RecoverOverflow(MarkStack* stack);
  void ScanStack(MarkStack* stack);
  static void VisitStack(void* context, uintptr_t sp, uintptr_t top);
  void MarkRootsInto(MarkStack* stack);
  void MarkRoots();
  void ClearAllMarks();
  // Marks from the mark stack until it is empty or the deadline (ticks) is near.
  void MarkUntil(uint64_t deadline);
  void Sweep(bool full);
  bool SetMarkBit(uintptr_t object);
  void SetQueuedBit(uintptr_t object);
  bool MarkObject(uintptr_t object);
  bool IsWhiteSmall(uintptr_t address) const;
  void DropFromMarkStack(uintptr_t object);
  void FreeObjectMemory(uintptr_t object);
  bool SetPageKind(uintptr_t first, size_t n, uint8_t kind);
  void ClearPageKind(uintptr_t first, size_t n);
  void StressStep();
  bool InjectedFailure();
  void ReportHeapLimit();
  void VerifyAfterMarking();
  void RecordPause(uint64_t ticks, uint32_t phase);
  // Object starts that the machine stack and registers refer to, sorted.
  size_t CollectStackObjects(uintptr_t* out, size_t capacity);

  Stats stats_;
  bool stackCleaned_ = true;
  uintptr_t deepestStack_ = 0;
  bool marking_ = false;
  MarkStack markStack_;
  uintptr_t heapLow_ = ~uintptr_t(0);
  uintptr_t heapHigh_ = 0;
  size_t pagesHeld_ = 0;
  size_t pageLimit_ = 0;
  GcPageMap pageMap_;
  GcSizeClassAllocator* traced_[kGcSizeClasses] = {};
  GcSizeClassAllocator* untraced_[kGcSizeClasses] = {};
  GcLargeAllocator* large_ = nullptr;
  PageHeap* pageHeap_;
  size_t pagesSinceSweep_ = 0;
  bool collecting_ = false;
  SpinLockWord rootLock_{0};
  GcRoot* roots_ = nullptr;
  GcCallback* callbacks_ = nullptr;
  GcWeakRef* weakRefs_ = nullptr;
  uint32_t weakRefsMade_ = 0;
  RcObject** zctFirst_ = nullptr;
  RcObject** zctTop_ = nullptr;
  bool reaping_ = false;
  bool reapSparesStack_ = true;
  RcObject** reapStack_ = nullptr;
  size_t reapCount_ = 0;
  size_t reapCapacity_ = 0;
  bool overflowed_ = false;
  uint32_t overflows_ = 0;
  GcStressMode stress_;
  uint32_t stressCount_ = 0;
  bool inStress_ = false;
  bool valid_ = false;
};

// Times one pause of the collector (phase 0 mark, 1 sweep).
class GcPauseTimer {
 public:
  GcPauseTimer(GarbageCollector* gc, uint32_t phase);
  ~GcPauseTimer();
  uint64_t Elapsed() const;
  uint64_t start() const { return start_; }

 private:
  uint64_t start_;
  GarbageCollector* gc_;
  uint32_t phase_;
};

// Stores value into a field of the collectable object that starts at
// container, through the write barrier. Every store of a collected pointer
// into a collected object goes through one of these.
inline void StoreWithBarrier(void* container, uintptr_t* field, uintptr_t value) {
  if ((value & ~uintptr_t(7)) != 0) GarbageCollector::Of(container)->WriteBarrier(container, value);
  *field = value;
}
template <class T>
inline void GcStore(void* container, T** field, T* value) {
  if (value) GarbageCollector::Of(container)->WriteBarrier(container, uintptr_t(value));
  *field = value;
}

}  // namespace vxm
