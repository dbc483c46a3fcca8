/*
 * Hands out runs of whole pages from large reserved address ranges. The runs_ array has one record
 * per page, but only the record of a run's first page describes the run; its length leads to the
 * run behind and its backLink to the run before. Free runs are filed in lists by length.
 * AllocPages takes a run from them and grows the heap when none fits; FreePages merges the run
 * with its free neighbours and may return idle memory to the system. Records and lists are changed
 * under lock_.
 */
#include "core/memory/page_heap.h"

#include <algorithm>
#include <cstring>

#include "platform/system/clock.h"
#include "platform/system/sanitizer.h"
#include "platform/system/virtual_memory.h"

namespace vxm {

namespace {
PageHeap* g_pageHeap = nullptr;

// A whole region when n pages are fewer than one holds, else (or when that
// fails) just fallback pages; reserved says how many pages the answer holds.
void* ReservePages(void* hint, size_t n, size_t fallback, size_t* reserved) {
  void* base = nullptr;
  if (n < PageHeap::kRegionPages) {
    *reserved = PageHeap::kRegionPages;
    base = VmReserve(hint, *reserved * kPageSize);
  }
  if (!base) {
    *reserved = fallback;
    base = VmReserve(hint, *reserved * kPageSize);
  }
  return base;
}

// An empty list is a sentinel linked to itself, so inserting and unlinking need no null checks.
void InitSentinel(PageRun* s) {
  std::memset(s, 0, sizeof(*s));
  s->prev = s;
  s->next = s;
}
}  // namespace

PageHeap::PageHeap() {
  for (PageRun& s : lists_) InitSentinel(&s);
  {
    SpinLockGuard guard(&lock_);
    Grow(64);
  }
  // One second, in ticks of the performance counter.
  decommitDelay_ = PerformanceFrequency() * 1000 / 1000;
}

PageHeap::~PageHeap() { ReleaseAll(); }

void PageHeap::ReleaseAll() {
  while (regions_) {
    PageRegion* r = regions_;
    regions_ = r->next;
    // Free runs are poisoned; the address range may be mapped again by anyone.
    UnpoisonMemory(reinterpret_cast<void*>(r->base), r->commitEnd - r->base);
    VmRelease(reinterpret_cast<void*>(r->base), r->reserveEnd - r->base);
    delete r;
  }
  ProcessHeapFree(runs_);
  runs_ = nullptr;
  runCount_ = 0;
}

// Lengths 1 to 16 map to lists 0 to 15, then each list spans 8 lengths: 17 to 23 also go to list
// 15, 24 to list 16, 127 to list 28. From 128 on everything shares the last list. A length of 0 is
// not allowed.
int PageHeap::FreeListFor(uint32_t n) {
  if (n <= 16) return int(n) - 1;
  if (n <= 127) return int((n - 16) / 8 + 15);
  return kFreeLists - 1;
}

PageRun* PageHeap::FindRun(uintptr_t address) {
  for (PageRegion* r = regions_; r; r = r->next) {
    if (address >= r->base && address < r->commitEnd) {
      // An address inside a run yields that page's own record, not the run's first, so callers
      // compare run->address with the address they asked for.
      return &runs_[r->firstIndex + ((address - r->base) >> kPageShift)];
    }
  }
  return nullptr;
}

void PageHeap::UnlinkRun(PageRun* run) {
  run->prev->next = run->next;
  run->next->prev = run->prev;
  // Null links mark a record that is in no list; ReplaceRunArray leaves those alone.
  run->prev = run->next = nullptr;
}

// Given the sentinel as the place, this appends at the tail.
static void InsertBefore(PageRun* at, PageRun* run) {
  run->next = at;
  run->prev = at->prev;
  at->prev->next = run;
  at->prev = run;
}

void PageHeap::FileRun(PageRun* run) {
  // A decommitted run goes to the last list whatever its length. FindFreeRun ends its search
  // there, so even a short request can still reach it.
  if (!run->committed) {
    PageRun* head = &lists_[kFreeLists - 1];
    PageRun* at = head->next;
    while (at != head && !(!at->committed && at->length >= run->length)) at = at->next;
    InsertBefore(at, run);
    return;
  }
  int list = FreeListFor(run->length);
  PageRun* head = &lists_[list];
  // Lists below 16 pages hold a single length each and need no sorting.
  if (run->length < 16) {
    InsertBefore(head, run);
    return;
  }
  // Longer lists mix lengths, so the run goes in front of the first one at least as long, and the
  // search tends to meet the closer fit first.
  PageRun* at = head->next;
  while (at != head && at->length < run->length) at = at->next;
  InsertBefore(at, run);
}

// Keeps the first n pages in run, which must be unlinked and longer than n, and files the rest as
// free. Splitting 10 pages at 4 gives a rest of length 6 with backLink 4, and the run behind gets
// backLink 6.
void PageHeap::SplitRun(PageRun* run, uint32_t n) {
  PageRun* rest = run + n;
  rest->address = run->address + uintptr_t(n) * kPageSize;
  rest->length = run->length - n;
  rest->backLink = n;
  rest->inUse = 0;
  rest->committed = run->committed;
  rest->dirty = run->dirty;
  // Done while run->length still covers both parts, so that Behind reaches the run after the rest.
  Behind(run)->backLink = rest->length;
  run->length = n;
  FileRun(rest);
}

bool PageHeap::EachReservation(uintptr_t address, size_t size, bool (*change)(void*, size_t)) {
  // One reservation at a time: a run may span two.
  uintptr_t end = address + size;
  while (address < end) {
    uintptr_t segmentEnd = end;
    for (PageRegion* r = regions_; r; r = r->next) {
      // Grow calls this before its new region is listed; the part past the newest region then
      // matches none and is passed on in one piece.
      if (address >= r->base && address < r->reserveEnd && r->reserveEnd < segmentEnd) segmentEnd = r->reserveEnd;
    }
    if (!change(reinterpret_cast<void*>(address), segmentEnd - address)) return false;
    address = segmentEnd;
  }
  return true;
}

bool PageHeap::CommitRange(uintptr_t address, size_t size) { return EachReservation(address, size, VmCommit); }

bool PageHeap::DecommitRange(uintptr_t address, size_t size) { return EachReservation(address, size, VmDecommit); }

PageRun* PageHeap::FindFreeRun(size_t n) {
  // Run lengths are 32-bit, so a larger request cannot be met by one run.
  if (n == 0 || n > 0xFFFFFFFFu) return nullptr;
  for (int list = FreeListFor(uint32_t(n)); list < kFreeLists; ++list) {
    PageRun* head = &lists_[list];
    for (PageRun* run = head->next; run != head; run = run->next) {
      if (run->length < n) continue;
      UnlinkRun(run);
      run->inUse = 1;
      pagesInUse_ += n;
      if (!run->committed) {
        // The whole run is committed, not just n pages: taking 10 pages from a decommitted run of
        // 100 leaves 90 committed free pages.
        if (!CommitRange(run->address, size_t(run->length) * kPageSize)) {
          run->inUse = 0;
          pagesInUse_ -= n;
          FileRun(run);
          return nullptr;
        }
        run->committed = 1;
        // Freshly committed pages count as zero, which lets AllocPages skip its memset.
        run->dirty = 0;
        decommitted_ -= run->length;
      }
      if (run->length > n) SplitRun(run, uint32_t(n));
      return run;
    }
  }
  return nullptr;
}

uintptr_t PageHeap::AllocPages(size_t n, bool mayGrow, bool zero) {
  PageRun* run;
  uintptr_t address;
  bool dirty;
  {
    SpinLockGuard guard(&lock_);
    run = FindFreeRun(n);
    if (!run && mayGrow) {
      // Idle pages are given back first, so that growth adds less to the committed total.
      GiveBackBeforeGrowth(n);
      if (Grow(n)) run = FindFreeRun(n);
    }
    if (!run) return 0;
    // Address and dirty flag are copied under the lock, because another thread's Grow may replace
    // the record array once it is released. The zeroing can then run unlocked, as the run is
    // already marked in use.
    address = run->address;
    dirty = run->dirty;
  }
  UnpoisonMemory(reinterpret_cast<void*>(address), n * kPageSize);
  if (zero && dirty) std::memset(reinterpret_cast<void*>(address), 0, n * kPageSize);
  return address;
}

void PageHeap::FreePages(uintptr_t address) {
  SpinLockGuard guard(&lock_);
  PageRun* run = FindRun(address);
  // Anything but the start of a run in use is ignored, including the second free of a run that is
  // still free.
  if (!run || !run->inUse || run->length == 0 || run->address != address) return;
  PoisonMemory(reinterpret_cast<void*>(address), size_t(run->length) * kPageSize);
  ReturnRun(run);
}

// Joins run with the free runs on both sides that have the same commit state, since one flag
// covers a whole run. Returns the first record of the result, which may not be the one passed in;
// the caller files it. Freeing 6 pages between free runs of 4 and 2 gives one run of 12.
PageRun* PageHeap::MergeFreeNeighbours(PageRun* run, bool committed) {
  // A backLink of 0 marks the first run of a stretch, with nothing before it.
  if (run->backLink != 0) {
    PageRun* before = run - run->backLink;
    if (!before->inUse && bool(before->committed) == committed) {
      UnlinkRun(before);
      before->length += run->length;
      run->address = 0;
      run->length = 0;
      run->backLink = 0;
      run = before;
    }
  }
  PageRun* behind = Behind(run);
  if (!behind->inUse && bool(behind->committed) == committed) {
    UnlinkRun(behind);
    run->length += behind->length;
    behind->address = 0;
    behind->length = 0;
    behind->backLink = 0;
  }
  Behind(run)->backLink = run->length;
  return run;
}

void PageHeap::ReturnRun(PageRun* run) {
  // Must come before the merge, which adds the neighbours' pages to the length.
  pagesInUse_ -= run->length;
  run = MergeFreeNeighbours(run, true);
  run->inUse = 0;
  // The flag covers the whole run, so clean neighbours merged into it count as dirty too.
  run->dirty = 1;
  FileRun(run);
  DecommitIdle();
}

bool PageHeap::LargeShareIdle(size_t* freeCommitted) const {
  size_t committed = runCount_ - decommitted_;
  *freeCommitted = committed - pagesInUse_;
  // True from 15 percent on: of 1000 committed pages, 150 free ones are enough and 149 are not.
  return *freeCommitted * 100 >= committed * 15;
}

void PageHeap::DecommitIdle() {
  size_t freeCommitted = 0;
  if (!LargeShareIdle(&freeCommitted)) {
    // A free that finds the idle share small again stops the timer, so the share must be found
    // large at each free for the full delay.
    decommitTimer_ = 0;
    return;
  }
  uint64_t now = ReadPerformanceCounter();
  if (decommitTimer_ == 0) {
    decommitTimer_ = now;
    return;
  }
  if (now - decommitTimer_ < decommitDelay_) return;
  // A third goes per call: 300 free pages give 100, while fewer than 96 give nothing. The timer
  // keeps running, so later frees can give back more while the share stays large.
  size_t target = freeCommitted / 3;
  if (target < 32) return;
  DecommitLongestRuns(target);
}

void PageHeap::DecommitLongestRuns(size_t target) {
  // Starts with the lists of longest runs and goes through each from its tail.
  for (int list = kFreeLists - 1; list >= 0 && target > 0; --list) {
    PageRun* head = &lists_[list];
    PageRun* run = head->prev;
    while (run != head && target > 0) {
      if (!run->committed) {
        run = run->prev;
        continue;
      }
      UnlinkRun(run);
      // With a target of 100, a run of 150 is cut and its last 50 pages stay committed.
      if (run->length > target) SplitRun(run, uint32_t(target));
      if (!DecommitRange(run->address, size_t(run->length) * kPageSize)) {
        FileRun(run);
        return;
      }
      run->committed = 0;
      run->dirty = 0;
      decommitted_ += run->length;
      // Counted before the merge, which may add pages that were decommitted earlier.
      target -= run->length;
      run = MergeFreeNeighbours(run, false);
      FileRun(run);
      // Splitting, merging and filing may have changed this list, so the walk restarts at its
      // tail; decommitted runs are passed over.
      run = head->prev;
    }
  }
}

// Moves the records to a longer array with a zeroed tail. PageRun pointers held by a caller are
// invalid afterwards, and runCount_ is left for Grow to update.
bool PageHeap::ReplaceRunArray(size_t newLength) {
  PageRun* fresh = static_cast<PageRun*>(ProcessHeapAlloc(newLength * sizeof(PageRun)));
  if (!fresh) return false;
  std::memset(fresh, 0, newLength * sizeof(PageRun));
  if (runs_) std::memcpy(fresh, runs_, runCount_ * sizeof(PageRun));
  PageRun* oldBegin = runs_;
  PageRun* oldEnd = runs_ + runCount_;
  auto repoint = [&](PageRun*& link) {
    // Links to list sentinels point outside the array and stay as they are; a link to old record 7
    // becomes fresh + 7.
    if (link >= oldBegin && link < oldEnd) link = fresh + (link - oldBegin);
  };
  for (size_t i = 0; i < runCount_; ++i) {
    if (fresh[i].prev) repoint(fresh[i].prev);
    if (fresh[i].next) repoint(fresh[i].next);
  }
  for (PageRun& s : lists_) {
    repoint(s.prev);
    repoint(s.next);
  }
  ProcessHeapFree(runs_);
  runs_ = fresh;
  return true;
}

// Needs lock_ held. Tries three ways in turn: commit more of the newest region, reserve on from
// its end so that the new run spans both regions, or start a separate region with its own stretch
// of records.
bool PageHeap::Grow(size_t n) {
  if (n > (size_t(1) << 36)) return false;
  if (n < kGrowStep) n = kGrowStep;
  n = (n + kGrowStep - 1) / kGrowStep * kGrowStep;

  PageRegion* newest = regions_;
  bool continues = false;
  uintptr_t first = 0;            // address of the first new page
  PageRegion* added = nullptr;    // a region record made by this call
  uintptr_t oldCommitEnd = newest ? newest->commitEnd : 0;

  if (newest && (newest->reserveEnd - newest->commitEnd) / kPageSize >= n) {
    first = newest->commitEnd;
    if (!VmCommit(reinterpret_cast<void*>(first), n * kPageSize)) return false;
    newest->commitEnd += n * kPageSize;
    continues = true;
  } else {
    if (newest) {
      size_t rest = (newest->reserveEnd - newest->commitEnd) / kPageSize;
      // Asked for 256 pages with 100 left in the newest region, only 156 come from the new
      // reservation.
      size_t missing = n - rest;
      void* hint = reinterpret_cast<void*>(newest->reserveEnd);
      size_t reserved = 0;
      void* base = ReservePages(hint, n, missing, &reserved);
      if (base) {
        first = newest->commitEnd;
        uintptr_t end = uintptr_t(base) + missing * kPageSize;
        added = new PageRegion;
        if (!added || !CommitRange(first, end - first)) {
          if (added) delete added;
          // Nothing may stay committed: the region's rest is uncommitted again.
          VmDecommit(reinterpret_cast<void*>(first), newest->reserveEnd - first);
          VmRelease(base, reserved * kPageSize);
          return false;
        }
        added->base = uintptr_t(base);
        added->reserveEnd = uintptr_t(base) + reserved * kPageSize;
        added->commitEnd = end;
        // Records follow the pages without a gap, so the new region's first record comes right
        // after that of the newest region's last page.
        added->firstIndex = newest->firstIndex + (newest->reserveEnd - newest->base) / kPageSize;
        newest->commitEnd = newest->reserveEnd;
        continues = true;
      }
    }
    if (!continues) {
      size_t reserved = 0;
      void* base = ReservePages(nullptr, n, n, &reserved);
      if (!base) return false;
      added = new PageRegion;
      if (!added || !VmCommit(base, n * kPageSize)) {
        if (added) delete added;
        VmRelease(base, reserved * kPageSize);
        return false;
      }
      first = uintptr_t(base);
      added->base = first;
      added->reserveEnd = first + reserved * kPageSize;
      added->commitEnd = first + n * kPageSize;
      added->firstIndex = runCount_;  // past the old end marker, kept below
    }
  }

  // When the stretch continues, the old end marker's record becomes that of the first new page.
  // With 65 records, 64 more pages start at record 64 and make 129; a separate stretch starts at
  // 65 and makes 130.
  size_t firstIndex = continues && runCount_ > 0 ? runCount_ - 1 : runCount_;
  size_t newLength = firstIndex + n + 1;
  if (!ReplaceRunArray(newLength)) {
    // Undo: decommit what this call committed and release what it reserved.
    if (added) {
      VmRelease(reinterpret_cast<void*>(added->base), added->reserveEnd - added->base);
      if (newest && continues) {
        VmDecommit(reinterpret_cast<void*>(oldCommitEnd), newest->reserveEnd - oldCommitEnd);
        newest->commitEnd = oldCommitEnd;
      }
      delete added;
    } else {
      VmDecommit(reinterpret_cast<void*>(first), n * kPageSize);
      newest->commitEnd = oldCommitEnd;
    }
    return false;
  }
  if (!continues && runCount_ == 0) firstIndex = 0;
  if (added) {
    if (!continues) added->firstIndex = firstIndex;
    added->next = regions_;
    regions_ = added;
  }
  PageRun* run = &runs_[firstIndex];
  // The old end marker holds the length of the run before it. It is read before the memset wipes
  // it, so that the new run can still find that neighbour.
  uint32_t backLink = continues && firstIndex > 0 ? runs_[firstIndex].backLink : 0;
  std::memset(run, 0, (n + 1) * sizeof(PageRun));
  run->address = first;
  run->length = uint32_t(n);
  run->backLink = backLink;
  run->committed = 1;
  PageRun* marker = run + n;
  // The marker counts as in use, which stops merging at the end of the stretch.
  marker->inUse = 1;
  marker->committed = 1;
  marker->backLink = uint32_t(n);
  runCount_ = newLength;
  FileRun(run);
  return true;
}

// Takes the lock itself, whereas Grow expects its caller to hold it.
bool PageHeap::GrowLocked(size_t pages) {
  SpinLockGuard guard(&lock_);
  return Grow(pages);
}

void PageHeap::GiveBackBeforeGrowthLocked(size_t pages) {
  SpinLockGuard guard(&lock_);
  GiveBackBeforeGrowth(pages);
}

void PageHeap::GiveBackBeforeGrowth(size_t pages) {
  size_t freeCommitted = 0;
  if (!LargeShareIdle(&freeCommitted) || freeCommitted < kFewestPagesGivenBack) return;
  // No delay applies here, and no more is given back than the growth asks for: 120 free pages and
  // a request of 200 give at most 120.
  DecommitLongestRuns(std::min(freeCommitted, pages));
}

// Returns 0 unless the address starts a run. It does not ask whether the run is in use.
uint32_t PageHeap::RunSize(uintptr_t address) {
  SpinLockGuard guard(&lock_);
  PageRun* run = FindRun(address);
  if (!run || run->address != address) return 0;
  return run->length;
}

size_t PageHeap::CommittedPages() {
  SpinLockGuard guard(&lock_);
  return runCount_ - decommitted_;
}

size_t PageHeap::FreeCommittedPages() {
  SpinLockGuard guard(&lock_);
  return runCount_ - decommitted_ - pagesInUse_;
}

size_t PageHeap::PagesInUse() {
  SpinLockGuard guard(&lock_);
  return pagesInUse_;
}

size_t PageHeap::DecommittedPages() {
  SpinLockGuard guard(&lock_);
  return decommitted_;
}

// Searches the lists themselves rather than computing the index, so a decommitted run is reported
// where it was really filed.
int PageHeap::ListOfFreeRun(uintptr_t address) {
  SpinLockGuard guard(&lock_);
  PageRun* run = FindRun(address);
  if (!run || run->inUse || run->address != address) return -1;
  for (int list = 0; list < kFreeLists; ++list) {
    for (PageRun* r = lists_[list].next; r != &lists_[list]; r = r->next) {
      if (r == run) return list;
    }
  }
  return -1;
}

// The global pointer has no lock of its own; InitMemory and ShutdownMemory call this pair while
// holding their mutex.
PageHeap* CreatePageHeap() {
  g_pageHeap = new PageHeap;
  if (g_pageHeap && !g_pageHeap->valid()) {
    delete g_pageHeap;
    g_pageHeap = nullptr;
  }
  return g_pageHeap;
}

void DestroyPageHeap() {
  delete g_pageHeap;
  g_pageHeap = nullptr;
}

PageHeap* ProcessPageHeap() { return g_pageHeap; }

}  // namespace vxm
