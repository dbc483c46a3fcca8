/*
 * Serves small requests from pools by size and larger ones from the page heap. GlobalAllocator
 * sets both up on first use under a mutex; after that, MemAlloc and MemFree reach the pool set
 * through an atomic pointer without that mutex. Free needs no size: a page-aligned address means a
 * page run, any other a pool item.
 */
#include "core/memory/mem_alloc.h"

#include <atomic>
#include <mutex>

#include "core/memory/page_heap.h"
#include "platform/system/sanitizer.h"

namespace vxm {

// 8-byte steps to 128; above, the largest multiple of 8 that fits a given
// number of items into a pool page (2016 holds 2, 1344 holds 3, ... 144 holds 28).
constexpr uint16_t kMemClassSizes[kMemSizeClasses] = {
    8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112,
    120, 128, 144, 160, 168, 176, 192, 200, 208, 224, 232, 248, 264, 288,
    304, 336, 360, 400, 448, 504, 576, 672, 800, 1008, 1344, 2016};
namespace {
static_assert(kFixedBlockRoom == 4032, "class table assumes a 64-byte pool header");

// Built at compile time: allocation may start before any static initialiser runs.
struct ClassTable {
  uint8_t byEighths[kMemLargestClass / 8 + 1] = {};
  // Entry i names the smallest class of at least i * 8 bytes. The last class equals the last i *
  // 8, which stops the inner loop inside the table.
  constexpr ClassTable(const uint16_t* sizes) {
    int c = 0;
    for (size_t i = 0; i <= kMemLargestClass / 8; ++i) {
      while (sizes[c] < i * 8) ++c;
      byEighths[i] = uint8_t(c);
    }
  }
};
constexpr ClassTable g_classTable(kMemClassSizes);

std::atomic<FixedAllocatorSet*> g_allocatorSet{nullptr};
std::mutex g_initMutex;

FixedAllocatorSet* CreateGlobalAllocator(PageHeap* pageHeap) {
  FixedAllocatorSet* set = new FixedAllocatorSet(pageHeap);
  if (set && !set->valid()) {
    delete set;
    set = nullptr;
  }
  return set;
}
}  // namespace

// Rounds up to a multiple of 8: a request of 130 gives index 17, for 136 bytes, and so the
// 144-byte class. A request of 0 gets class 0.
int MemSizeClass(size_t n) { return g_classTable.byEighths[(n + 7) / 8]; }

FixedAllocatorSet::FixedAllocatorSet(PageHeap* pageHeap) : pageHeap_(pageHeap) {
  for (int c = 0; c < kMemSizeClasses; ++c) pools_[c] = new LockedFixedAllocator(pageHeap, kMemClassSizes[c]);
}

FixedAllocatorSet::~FixedAllocatorSet() {
  for (LockedFixedAllocator* pool : pools_) delete pool;
}

bool FixedAllocatorSet::valid() const {
  for (LockedFixedAllocator* pool : pools_) {
    if (!pool) return false;
  }
  return true;
}

void* FixedAllocatorSet::Alloc(size_t size) {
  if (size > kMemLargestClass) {
    if (size > (size_t(0xFFFFFFFFu) << kPageShift) - kPageSize) return nullptr;  // page count beyond 32 bits
    // With 4096-byte pages, 5000 bytes take 2 pages and the last 3192 bytes are poisoned.
    size_t pages = (size + kPageSize - 1) >> kPageShift;
    void* run = reinterpret_cast<void*>(pageHeap_->AllocPages(pages, true, false));
    if (run) PoisonMemory(static_cast<char*>(run) + size, pages * kPageSize - size);
    return run;
  }
  LockedFixedAllocator* pool = pools_[MemSizeClass(size)];
  void* item = pool->Alloc();
  // Sanitizer builds catch an overrun into the rest of the item.
  if (item) PoisonMemory(static_cast<char*>(item) + size, pool->itemSize() - size);
  return item;
}

void FixedAllocatorSet::Free(void* pointer) {
  if (!pointer) return;
  if ((uintptr_t(pointer) & (kPageSize - 1)) == 0) {
    pageHeap_->FreePages(uintptr_t(pointer));
    return;
  }
  static_cast<LockedFixedAllocator*>(FixedBlock::Of(pointer)->owner)->Free(pointer);
}

bool InitMemory() {
  std::lock_guard<std::mutex> guard(g_initMutex);
  if (g_allocatorSet.load(std::memory_order_acquire)) return true;
  PageHeap* pageHeap = ProcessPageHeap();
  // A page heap left by an earlier attempt whose pool set failed is used again.
  if (!pageHeap) pageHeap = CreatePageHeap();
  if (!pageHeap) return false;
  FixedAllocatorSet* set = CreateGlobalAllocator(pageHeap);
  if (!set) return false;
  // Published last, so a thread that loads the pointer finds the pools complete.
  g_allocatorSet.store(set, std::memory_order_release);
  return true;
}

void ShutdownMemory() {
  std::lock_guard<std::mutex> guard(g_initMutex);
  // The pools go first, because they were built on the page heap destroyed next.
  delete g_allocatorSet.exchange(nullptr, std::memory_order_acq_rel);
  DestroyPageHeap();
}

FixedAllocatorSet* GlobalAllocator() {
  FixedAllocatorSet* set = g_allocatorSet.load(std::memory_order_acquire);
  if (!set && InitMemory()) set = g_allocatorSet.load(std::memory_order_acquire);
  return set;
}

void* MemAlloc(size_t size) {
  FixedAllocatorSet* set = GlobalAllocator();
  return set ? set->Alloc(size) : nullptr;
}

void MemFree(void* pointer) {
  if (!pointer) return;
  // Loads the pointer directly rather than through GlobalAllocator, so a free after shutdown does
  // not set memory up again.
  FixedAllocatorSet* set = g_allocatorSet.load(std::memory_order_acquire);
  if (set) set->Free(pointer);
}

}  // namespace vxm
