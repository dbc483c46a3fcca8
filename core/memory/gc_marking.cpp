// Marking: conservative scans of ranges, roots and the machine stack.
#include <cstdio>
#include <cstdlib>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "platform/system/thread_stack.h"

namespace vxm {

// Reads whatever memory it is given (roots, objects, the machine stack with
// its sanitizer red zones, words other threads may be writing), so it is
// not instrumented.
__attribute__((no_sanitize("address", "thread"))) void GarbageCollector::MarkRegion(uintptr_t start, size_t size,
                                                                          MarkStack* stack, bool interior) {
  if (start == 0) return;
  // Roots and the machine stack lie outside the object pages, so their kind is kGcPageNone and
  // nothing is marked for them.
  uint8_t startKind = PageKind(start);
  if (startKind != kGcPageNone) SetMarkBit(start);  // a scanned object is marked
  // Page number 0 matches no object, so only a scan that starts in a small block takes the
  // in-place path of ScanWords.
  ScanWords(start, size, stack, interior, startKind == kGcPageSmall ? start >> 12 : 0);
}

// Treats each aligned word as a possible pointer. An unmarked object is marked at once if it is
// untraced, scanned in place if it shares startPage, and otherwise queued on the mark stack. The
// recursion ends because an object is marked before its own words are read, and it never leaves
// the one page.
__attribute__((no_sanitize("address", "thread"))) void GarbageCollector::ScanWords(uintptr_t start, size_t size,
                                                                         MarkStack* stack, bool interior,
                                                                         uintptr_t startPage) {
  stats_.bytesScanned += size;
  ++stats_.rangesScanned;
  // Only whole aligned words are read: start 0x1003 with size 0x15 gives p = 0x1008 and end =
  // 0x1018, so two words.
  uintptr_t p = (start + 7) & ~uintptr_t(7);
  uintptr_t end = (start + size) & ~uintptr_t(7);
  const uintptr_t low = heapLow_, high = heapHigh_;
  for (; p < end; p += 8) {
    uintptr_t word = *reinterpret_cast<const uintptr_t*>(p);
    if (word < low || word >= high) continue;
    word &= ~uintptr_t(7);
    uint8_t kind = pageMap_.Kind(word);
    if (kind == kGcPageSmall) {
      GcBlock* b = GcBlock::Of(word);
      // The word points into the block's header, ahead of its first item.
      if (word < b->first) continue;
      size_t i = b->owner->IndexOf(b, word);
      uintptr_t object = b->first + i * b->size;
      if (object != word && !interior) continue;  // heap and root words must be exact starts
      if (b->Nibble(i) & (kGcMarked | kGcQueued)) continue;
      // An untraced object holds nothing to follow, so marking it completes it.
      if (!b->owner->traced()) {
        b->OrNibble(i, kGcMarked);
      } else if (object >> 12 == startPage) {
        b->OrNibble(i, kGcMarked);  // a neighbour on the page being scanned: scan it at once
        ScanWords(object, b->size, stack, false, startPage);
      } else {
        b->OrNibble(i, kGcQueued);
        PushOrOverflow(stack, object, b->size);
      }
    } else if (kind == kGcPageLargeFirst || (kind == kGcPageLargeRest && interior)) {
      uintptr_t object = FindObjectStart(word);
      if (object != word && !interior) continue;
      GcLargeHeader* h = GcLargeHeader::Of(object);
      if (h->flags & (kGcMarked | kGcQueued)) continue;
      if (h->flags & kGcLargeTraced) {
        h->flags |= kGcQueued;
        PushOrOverflow(stack, object, h->UsableSize());
      } else {
        h->flags |= kGcMarked;
      }
    }
  }
}

// The caller has already set the queued bit. The counter rises only while overflowed_ is still
// clear, so a series of failed pushes counts once.
void GarbageCollector::PushOrOverflow(MarkStack* stack, uintptr_t object, size_t size) {
  if (stack->Push(object, size)) return;
  // The object keeps its queued bit; RecoverOverflow finds it by that bit.
  if (!overflowed_) ++overflows_;
  overflowed_ = true;
}

// DrainMarkStack calls this with the stack empty. The flag is cleared first so that a push failing
// during this pass sets it again.
void GarbageCollector::RecoverOverflow(MarkStack* stack) {
  overflowed_ = false;
  auto visit = [&](uintptr_t object, size_t size) {
    if (!stack->Push(object, size)) {
      // Another pass is needed, since objects queued by this scan may lie where the walk has
      // already gone by.
      overflowed_ = true;  // scan it in place instead
      MarkRegion(object, size, stack, false);
    }
  };
  for (int c = 0; c < kGcSizeClasses; ++c) traced_[c]->ForEachQueued(visit);
  large_->ForEachQueued(visit);
}

void GarbageCollector::DrainMarkStack(MarkStack* stack) {
  // Ends only when the stack is empty and no push has failed since the last recovery.
  for (;;) {
    MarkEntry entry;
    while (stack->Pop(&entry)) {
      if (entry.start) MarkRegion(entry.start, entry.size, stack, false);
    }
    if (!overflowed_) return;
    RecoverOverflow(stack);
  }
}

namespace {
struct StackScan {
  GarbageCollector* gc;
  MarkStack* stack;
};
}  // namespace

void GarbageCollector::VisitStack(void* context, uintptr_t sp, uintptr_t top) {
  StackScan* scan = static_cast<StackScan*>(context);
  GarbageCollector* gc = scan->gc;
  // Keeps the lowest sp seen, with 0 for none yet; the stack grows downwards, so the range runs
  // from sp up to top.
  if (gc->deepestStack_ == 0 || sp < gc->deepestStack_) gc->deepestStack_ = sp;
  // Words on the stack and in registers may be derived pointers into objects.
  gc->MarkRegion(sp, top - sp, scan->stack, true);
  gc->DrainMarkStack(scan->stack);
}

void GarbageCollector::ScanStack(MarkStack* stack) {
  // This lives in the current frame, so the callback must have run before VisitStackWithRegisters
  // returns.
  StackScan scan{this, stack};
  VisitStackWithRegisters(&GarbageCollector::VisitStack, &scan);
}

void GarbageCollector::MarkRootsInto(MarkStack* stack) {
  // Held over the whole walk, so that a GcRoot on another thread can neither unlink itself nor
  // change its range while it is read.
  SpinLockGuard guard(&rootLock_);
  for (GcRoot* r = roots_; r; r = r->next_) MarkRegion(r->start_, r->size_, stack, false);
}

// The roots leave their traced objects on the local stack, and VisitStack, reached through
// ScanStack, drains it. The two calls therefore cannot be swapped.
void GarbageCollector::MarkRoots() {
  MarkStack local(1000);
  local.SetCapacityLimit(markStack_.capacityLimit());
  MarkRootsInto(&local);
  ScanStack(&local);
}

// ---------------------------------------------------------------- verifier

__attribute__((no_sanitize("address"))) size_t GarbageCollector::VerifyMarks(bool report) const {
  size_t bad = 0;
  auto check = [&](uintptr_t from, size_t size) {
    for (uintptr_t p = from; p + 8 <= from + size; p += 8) {
      uintptr_t target = ExactObject(*reinterpret_cast<const uintptr_t*>(p));
      if (target == 0 || IsMarked(reinterpret_cast<void*>(target))) continue;
      ++bad;
      if (report) {
        std::fprintf(stderr, "gc verifier: marked object %#lx (word at +%lu) points to unmarked %#lx\n",
                     static_cast<unsigned long>(from), static_cast<unsigned long>(p - from),
                     static_cast<unsigned long>(target));
      }
    }
  };
  for (int c = 0; c < kGcSizeClasses; ++c) {
    for (GcBlock* b = traced_[c]->firstBlock(); b; b = b->next) {
      bool onFreeList[kGcBlockRoom / 8] = {};
      // Free items are left out: their first word is a list link, not a reference.
      for (void* f = b->freeList; f; f = *static_cast<void**>(f)) {
        onFreeList[b->owner->IndexOf(b, uintptr_t(f))] = true;
      }
      size_t n = b->HandedOut();
      for (size_t i = 0; i < n; ++i) {
        if (onFreeList[i] || !(b->Nibble(i) & kGcMarked)) continue;
        check(b->first + i * b->size, b->size);
      }
    }
  }
  large_->ForEach([&](GcLargeHeader* h) {
    // Both bits are needed, because the words of an untraced object are not references.
    if ((h->flags & (kGcMarked | kGcLargeTraced)) == (kGcMarked | kGcLargeTraced)) check(h->Object(), h->UsableSize());
  });
  return bad;
}

// Aborts on a bad reference, since a sweep would take an object that is still referred to.
void GarbageCollector::VerifyAfterMarking() {
  size_t bad = VerifyMarks(true);
  if (bad != 0) {
    std::fprintf(stderr, "gc verifier: %zu references from marked to unmarked objects\n", bad);
    std::abort();
  }
}

}  // namespace vxm
