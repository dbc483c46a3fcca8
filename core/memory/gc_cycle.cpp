// The collection cycle: the page-request policy, full and incremental
// collections, the sweep, stack cleaning and the stress mode.
#include "core/memory/garbage_collector.h"

#include <algorithm>

#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/memory/rc_object.h"
#include "platform/system/clock.h"
#include "platform/system/thread_stack.h"

namespace vxm {

// ---------------------------------------------------------------- pages

bool GarbageCollector::SetPageKind(uintptr_t first, size_t n, uint8_t kind) {
  // The bounds only widen here and ClearPageKind leaves them alone, so they can span pages
  // released since.
  if (first < heapLow_) heapLow_ = first;
  if (first + (n + 1) * kPageSize > heapHigh_) heapHigh_ = first + (n + 1) * kPageSize;
  return pageMap_.Set(first, n, kind);
}

void GarbageCollector::ClearPageKind(uintptr_t first, size_t n) { pageMap_.Set(first, n, kGcPageNone); }

void GarbageCollector::ReportHeapLimit() {
  for (GcCallback* c = callbacks_; c;) {
    GcCallback* next = c->next_;
    c->OnHeapLimit();
    c = next;
  }
}

void GarbageCollector::SetPageLimit(size_t pages) {
  pageLimit_ = pages;
  // The mark stack may hold as many entries as fit in 1/32 of the limit's bytes, but its cap never
  // drops below 65536 unless the page limit is 0, which is passed on as 0.
  constexpr size_t kFewestMarkEntries = 65536;
  const size_t entries = pages * kPageSize / 32 / sizeof(MarkEntry);
  markStack_.SetCapacityLimit(pages == 0 ? 0 : std::max(entries, kFewestMarkEntries));
}

// Returns 0 on failure. The page limit is tested first, then the collector may start, advance or
// finish a cycle, and the heap grows only when it still has no run to give. While collecting_ is
// set no collection starts from here, so a request made during a sweep goes straight to the heap
// or to growth.
uintptr_t GarbageCollector::AllocPages(size_t n, uint8_t kind, bool zero) {
  uintptr_t pages = 0;
  if (pageLimit_ != 0 && pagesHeld_ + n > pageLimit_) {
    // A collection right after the last sweep, with nothing handed out
    // since, would find no more room: repeated requests fail at once.
    if (!collecting_ && pagesSinceSweep_ != 0) Collect();
    if (pagesHeld_ + n > pageLimit_) {
      ReportHeapLimit();
      return 0;
    }
  }
  if (IncrementalCollection()) {
    if (!collecting_) {
      if (!marking_) {
        // A cycle starts once the pages taken since the last sweep reach a quarter of those held
        // and less than a tenth of the committed pages are free: with 4000 held and 5000
        // committed, after 1000 new pages and with fewer than 500 free.
        if (pagesSinceSweep_ >= pagesHeld_ / 4) {
          size_t committed = pageHeap_->CommittedPages();
          size_t freeCommitted = pageHeap_->FreeCommittedPages();
          if (freeCommitted * 10 < committed) StartIncrementalMark();
        }
      } else {
        IncrementalMark(kStepBudgetMs);
      }
    }
    pages = pageHeap_->AllocPages(n, false, zero);
    if (!pages && !collecting_ && marking_) {
      FinishIncrementalMark();
      pages = pageHeap_->AllocPages(n, false, zero);
    }
  } else {
    pages = pageHeap_->AllocPages(n, false, zero);
    if (!pages && !collecting_ && pageHeap_->CommittedPages() >= 1024 && pagesSinceSweep_ >= pagesHeld_ / 4) {
      Collect();
      pages = pageHeap_->AllocPages(n, false, zero);
    }
  }
  if (!pages) {
    // Growth is a quarter of the committed pages plus the request, capped at 4096: 8000 committed
    // and n = 1 give 2001. A request of 4096 pages or more grows by exactly its own size, which
    // the cap could otherwise cut short.
    size_t grow = pageHeap_->CommittedPages() / 4 + n;
    if (n >= 4096) {
      grow = n;
    } else if (grow > 4096) {
      grow = 4096;
    }
    pageHeap_->GiveBackBeforeGrowthLocked(grow);
    if (pageHeap_->GrowLocked(grow)) pages = pageHeap_->AllocPages(n, false, true);
    if (!pages) return 0;
  }
  if (kind != kGcPageNone) {
    // Pages the map cannot tell about would never be marked: refuse them.
    bool recorded = SetPageKind(pages, 1, kind);
    if (recorded && kind == kGcPageLargeFirst && n > 1) {
      recorded = SetPageKind(pages + kPageSize, n - 1, kGcPageLargeRest);
    }
    // The counters have not been raised yet, so the run goes back through FreePages; ReleasePages
    // would subtract pages that were never added.
    if (!recorded) {
      ClearPageKind(pages, n);
      pageHeap_->FreePages(pages);
      return 0;
    }
  }
  pagesSinceSweep_ += n;
  pagesHeld_ += n;
  return pages;
}

void GarbageCollector::ReleasePages(uintptr_t first, size_t n) {
  // Pages taken before the last sweep can be released too, so the count stops at 0 instead of
  // wrapping. During a collection it is left alone, as Sweep resets it at the end.
  if (!collecting_) pagesSinceSweep_ = pagesSinceSweep_ >= n ? pagesSinceSweep_ - n : 0;
  pagesHeld_ -= n;
  ClearPageKind(first, n);
  pageHeap_->FreePages(first);
}

// ---------------------------------------------------------------- cycle

void GarbageCollector::ClearAllMarks() {
  for (int c = 0; c < kGcSizeClasses; ++c) {
    traced_[c]->ClearMarks();
    untraced_[c]->ClearMarks();
  }
  large_->ClearMarks();
}

void GarbageCollector::Collect() {
  if (collecting_) return;
  // A full collection abandons a half-done incremental mark: its queued entries are dropped here,
  // its mark bits in ClearAllMarks.
  if (marking_) {
    marking_ = false;
    markStack_.Clear();
  }
  GcPauseTimer timer(this, 0);
  collecting_ = true;
  ClearAllMarks();
  // The barrier stays on while finalizers run: what they store into live
  // objects is shaded and drained before the memory is swept.
  marking_ = true;
  MarkRoots();
  if (stress_.on) VerifyAfterMarking();
  Sweep(false);
  collecting_ = false;
  marking_ = false;
}

namespace {
uint64_t BudgetTicks(uint32_t budgetMs) { return uint64_t(budgetMs) * PerformanceFrequency() / 1000; }
}  // namespace

void GarbageCollector::StartIncrementalMark() {
  // Clearing the marks and scanning the roots count in the first step.
  GcPauseTimer timer(this, 0);
  const uint64_t deadline = timer.start() + BudgetTicks(kStepBudgetMs);
  stackCleaned_ = false;
  marking_ = true;
  ClearAllMarks();
  // ScanStack is left to FinishIncrementalMark, because the stack keeps changing between steps.
  MarkRootsInto(&markStack_);
  ++stats_.markSteps;
  if (markStack_.empty() && !overflowed_) {
    stats_.markTicks += timer.Elapsed();
    FinishIncrementalMark();
    return;
  }
  MarkUntil(deadline);
  stats_.markTicks += timer.Elapsed();
}

void GarbageCollector::IncrementalMark(uint32_t budgetMs) {
  if (!marking_) return;
  GcPauseTimer timer(this, 0);
  ++stats_.markSteps;
  // A step that empties the mark stack does not finish the cycle; the next one finds it empty and
  // does. While overflowed_ is set, an empty stack does not mean that marking is done.
  if (markStack_.empty() && !overflowed_) {
    stats_.markTicks += timer.Elapsed();
    FinishIncrementalMark();
    return;
  }
  MarkUntil(timer.start() + BudgetTicks(budgetMs));
  stats_.markTicks += timer.Elapsed();
}

void GarbageCollector::MarkUntil(uint64_t deadline) {
  // Entries are scanned 100 at a time; the step ends before a batch that,
  // taking as long as the last one, would end past the deadline.
  uint64_t before = Ticks();
  for (;;) {
    MarkEntry entry;
    for (int i = 0; i < 100 && markStack_.Pop(&entry); ++i) {
      if (entry.start) MarkRegion(entry.start, entry.size, &markStack_, false);
    }
    if (markStack_.empty() && overflowed_) RecoverOverflow(&markStack_);
    const uint64_t now = Ticks();
    const uint64_t batch = now - before;
    before = now;
    // With a deadline of 1000, the clock at 980 and a last batch of 30 ticks, the step ends, since
    // 1010 would be too late. The test follows the batch, so even a spent budget gets one batch
    // done.
    if (markStack_.empty() || now + batch >= deadline) break;
  }
}

void GarbageCollector::FinishIncrementalMark() {
  if (!marking_ || collecting_) return;
  {
    GcPauseTimer timer(this, 0);
    // Roots may have changed since the first step queued them, so they are marked again, together
    // with the stack, right before the sweep relies on the marks.
    MarkRootsInto(&markStack_);
    ScanStack(&markStack_);
    if (stress_.on) VerifyAfterMarking();
  }
  GcPauseTimer timer(this, 1);
  collecting_ = true;
  Sweep(false);
  collecting_ = false;
  marking_ = false;
}

void GarbageCollector::Sweep(bool full) {
  ++stats_.sweeps;
  // The zero count table empties: tracing decides now.
  for (RcObject** e = zctFirst_; e < zctTop_; ++e) {
    if (*e) (*e)->ClearListed();
    *e = nullptr;
  }
  zctTop_ = zctFirst_;
  reapCount_ = 0;
  // Weak references are cut before the destructors run, so none of those can reach a dying object
  // through this list. ObjectDied is called while target_ is still set.
  for (GcWeakRef* w = weakRefs_; w; w = w->next_) {
    if (w->target_ && !IsMarked(w->target_)) {
      w->ObjectDied();
      w->target_ = nullptr;
    }
  }
  for (GcCallback* c = callbacks_; c;) {
    GcCallback* next = c->next_;
    c->BeforeSweep();
    c = next;
  }
  // Every size class and the large objects are finalized before any memory is swept, so a
  // destructor can still read other dead objects.
  for (int c = 0; c < kGcSizeClasses; ++c) traced_[c]->Finalize();
  large_->Finalize();
  if (!full) DrainMarkStack(&markStack_);
  for (int c = 0; c < kGcSizeClasses; ++c) {
    traced_[c]->Sweep(full);
    untraced_[c]->Sweep(full);
  }
  large_->Sweep();
  marking_ = false;
  for (GcCallback* c = callbacks_; c;) {
    GcCallback* next = c->next_;
    c->AfterSweep();
    c = next;
  }
  pagesSinceSweep_ = 0;
}

void GarbageCollector::CleanStack() {
  if (stackCleaned_ || deepestStack_ == 0) return;
  stackCleaned_ = true;
  // The stack grows downward, so the words between the deepest recorded address and a higher
  // current pointer are dead. Zeroing them keeps stale pointers out of later stack scans.
  if (CurrentStackPointer() > deepestStack_) ZeroDeadStack(deepestStack_);
}

// ---------------------------------------------------------------- stress mode

void GarbageCollector::StressStep() {
  inStress_ = true;
  // With finalEvery at 10, every tenth step completes a cycle and the others start one or advance
  // it with a 1 ms budget. As a divisor, finalEvery must not be 0.
  if (++stressCount_ % stress_.finalEvery == 0) {
    if (marking_) {
      FinishIncrementalMark();
    } else {
      Collect();
    }
  } else if (!marking_) {
    StartIncrementalMark();
  } else {
    IncrementalMark(1);
  }
  inStress_ = false;
}

}  // namespace vxm
