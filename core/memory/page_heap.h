// The process's source of 4 KB pages: large reservations committed in steps,
// free runs of contiguous pages in size-ordered lists, merged on free, and
// decommitted when much of the committed memory has stayed free for a second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/heap_object.h"
#include "platform/system/spin_lock.h"

namespace vxm {

constexpr size_t kPageSize = 4096;
constexpr uint32_t kPageShift = 12;

// One per page under management, all in one array in page order. The fields
// of a run are meaningful in its first page.
struct PageRun {
  uintptr_t address;
  uint32_t length;    // pages; 0 except in a run's first page
  uint32_t backLink;  // length of the run that ends right before this one
  PageRun* prev;      // free-list links
  PageRun* next;
  uint8_t inUse;
  uint8_t committed;
  uint8_t dirty;
};

struct PageRegion : HeapObject {
  PageRegion* next = nullptr;  // towards older regions
  uintptr_t base = 0;
  uintptr_t reserveEnd = 0;
  uintptr_t commitEnd = 0;
  size_t firstIndex = 0;  // index of the region's first page in the run array
};

class PageHeap : public HeapObject {
 public:
  static constexpr int kFreeLists = 30;
  static constexpr uint32_t kRegionPages = 4096;  // 16 MB reservations
  static constexpr uint32_t kGrowStep = 32;
  static constexpr size_t kFewestPagesGivenBack = 256;

  PageHeap();
  ~PageHeap() override;
  bool valid() const { return runs_ != nullptr; }

  // n pages, or 0. With zero, the pages read as zero (only dirty runs are filled).
  uintptr_t AllocPages(size_t n, bool mayGrow, bool zero);
  // Gives back the run that starts at address; an address in no region is ignored.
  void FreePages(uintptr_t address);
  bool GrowLocked(size_t pages);
  // Growth means that no free run fits the request: while a large share of
  // the committed pages is free (and at least kFewestPagesGivenBack), as
  // many of them as the growth adds go back to the system now rather than a
  // second later. A heap whose requests outgrow every free run, as a string
  // or array that doubles does, would otherwise hold its old runs beside
  // the new ones.
  // AllocPages does it before it grows; the collector, before GrowLocked.
  void GiveBackBeforeGrowthLocked(size_t pages);

  // Length in pages of the run that starts at address (0 when none).
  uint32_t RunSize(uintptr_t address);

  // Counted as the decommit policy counts them: the run array's length (end
  // markers included) less the decommitted pages, and of those the free ones.
  size_t CommittedPages();
  size_t FreeCommittedPages();
  size_t PagesInUse();
  size_t DecommittedPages();

  // For tests: the free list that holds a free run of n pages.
  static int FreeListFor(uint32_t n);
  // For tests: the list number that holds the free run starting at address, or -1.
  int ListOfFreeRun(uintptr_t address);
  // For tests: replaces the one-second decommit delay (performance-counter ticks).
  void SetDecommitDelay(uint64_t ticks) { decommitDelay_ = ticks; }

 private:
  PageRun* FindRun(uintptr_t address);
  bool Grow(size_t n);
  PageRun* FindFreeRun(size_t n);
  void FileRun(PageRun* run);
  void UnlinkRun(PageRun* run);
  void ReturnRun(PageRun* run);
  // Joins run with the free runs right before and behind it that are committed
  // as given, and returns the joined run (unfiled).
  PageRun* MergeFreeNeighbours(PageRun* run, bool committed);
  void DecommitIdle();
  void GiveBackBeforeGrowth(size_t pages);
  // True when the free committed pages (counted into freeCommitted) are at
  // least 15 percent of the committed ones.
  bool LargeShareIdle(size_t* freeCommitted) const;
  // Decommits free committed runs, longest first, until target pages are.
  void DecommitLongestRuns(size_t target);
  void SplitRun(PageRun* run, uint32_t n);
  bool ReplaceRunArray(size_t newLength);
  bool CommitRange(uintptr_t address, size_t size);
  bool DecommitRange(uintptr_t address, size_t size);
  // Applies change to the range one reservation at a time; false when it fails.
  bool EachReservation(uintptr_t address, size_t size, bool (*change)(void*, size_t));
  PageRun* Behind(PageRun* run) { return run + run->length; }
  void ReleaseAll();

  PageRegion* regions_ = nullptr;
  PageRun* runs_ = nullptr;
  size_t runCount_ = 0;
  size_t decommitted_ = 0;
  PageRun lists_[kFreeLists];
  size_t pagesInUse_ = 0;
  uint64_t decommitTimer_ = 0;
  uint64_t decommitDelay_ = 0;
  SpinLockWord lock_{0};
};

// The process page heap, created first by InitMemory and destroyed last.
PageHeap* CreatePageHeap();
void DestroyPageHeap();
PageHeap* ProcessPageHeap();

}  // namespace vxm
