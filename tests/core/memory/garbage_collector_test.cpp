#include "core/memory/garbage_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gc_test_support.h"
#include "platform/system/clock.h"

namespace vxm {
namespace {
using namespace gctest;

using Reachability = GcTest;

// Puts one traced object (from a root) far on its way: marked, cycle still open.
__attribute__((noinline)) Cell* StartCycleWithMarkedContainer(GarbageCollector* gc, RootArray* roots) {
  Cell* container = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  container->magic = kMagic;
  roots->words[0] = uintptr_t(container);
  gc->StartIncrementalMark();
  return container;
}


TEST_F(Reachability, RootsKeepExactAndTaggedStartsButNotInteriorPointers) {
  RootArray roots(gc, 4);
  uintptr_t exact = NewCell(), tagged = NewCell(), interior = NewCell(), none = NewCell();
  StoreRevealed(&roots.words[0], exact);
  StoreRevealed(&roots.words[1], tagged, 5);  // a type tag in the low 3 bits
  StoreRevealed(&roots.words[2], interior, 8);
  ScrubStack();
  gc->Collect();
  EXPECT_TRUE(Alive(exact));
  EXPECT_TRUE(Alive(tagged));
  EXPECT_FALSE(Alive(interior));
  EXPECT_FALSE(Alive(none));
}

TEST_F(Reachability, TracedObjectsKeepWhatTheyPointToAndPointerFreeOnesDoNot) {
  RootArray roots(gc, 2);
  uintptr_t traced = NewCell(kGcTraced), plain = NewCell(0);
  uintptr_t viaTraced = NewCell(), viaPlain = NewCell();
  uintptr_t large = NewLargeCell(3 * 4096);
  uintptr_t viaLarge = NewCell();
  LinkCells(traced, &Cell::a, viaTraced);
  StoreRevealed(&Reveal<Cell>(plain)->a, viaPlain);
  StoreRevealed(&Reveal<uintptr_t>(large)[1000], viaLarge);  // on its second page
  StoreRevealed(&roots.words[0], traced);
  StoreRevealed(&roots.words[1], plain);
  LinkCells(traced, &Cell::b, large);
  ScrubStack();
  gc->Collect();
  EXPECT_TRUE(Alive(traced));
  EXPECT_TRUE(Alive(plain));
  EXPECT_TRUE(Alive(viaTraced));
  EXPECT_FALSE(Alive(viaPlain));
  EXPECT_TRUE(Alive(viaLarge));
  EXPECT_TRUE(Alive(large));
}

TEST_F(Reachability, LongChainsAcrossManyBlocksSurvive) {
  RootArray roots(gc, 1);
  // Linked as they are made: allocation may run collector steps meanwhile.
  std::vector<uintptr_t> chain{NewCell()};
  StoreRevealed(&roots.words[0], chain[0]);
  for (int i = 1; i < 20000; ++i) {
    chain.push_back(NewCell());
    LinkCells(chain[i - 1], &Cell::a, chain[i]);
  }
  uintptr_t dead = NewCell();
  ScrubStack();
  gc->Collect();
  int alive = 0;
  for (uintptr_t h : chain) alive += Alive(h);
  EXPECT_EQ(alive, 20000);
  EXPECT_FALSE(Alive(dead));
}

__attribute__((noinline)) void CollectWithStackWord(GarbageCollector* gc, uintptr_t hidden, uintptr_t offset) {
  volatile uintptr_t onStack = uintptr_t(Reveal(hidden)) + offset;
  gc->Collect();
  EXPECT_NE(onStack, 0u);
}

TEST_F(Reachability, TheMachineStackKeepsObjectsAlsoThroughInteriorPointers) {
  struct Case { size_t size; uintptr_t offset; };
  const Case cases[] = {{sizeof(Cell), 0}, {sizeof(Cell), 17}, {3 * 4096, 8}, {3 * 4096, 2 * 4096 + 40}};
  for (const Case& c : cases) {
    uintptr_t target = c.size > kGcLargestSmall ? NewLargeCell(c.size) : NewCell();
    uintptr_t control = NewCell();
    ScrubStack();
    CollectWithStackWord(gc, target, c.offset);
    EXPECT_TRUE(Alive(target)) << c.size << " +" << c.offset;
    EXPECT_FALSE(Alive(control)) << "nothing else on the stack refers to the test's objects";
  }
}

#if defined(__x86_64__)
// Holds the object in r15 alone (callee-saved) while the collector runs.
__attribute__((noinline)) void CollectHoldingInRegister(GarbageCollector* gc, uintptr_t* hiddenSlot, bool hold,
                                                         bool incremental) {
  register uintptr_t held asm("r15");
  asm volatile("mov (%1), %0\n\txor %2, %0\n\tmovq $0, (%1)"
               : "=&r"(held)
               : "r"(hiddenSlot), "r"(kHideMask)
               : "memory");
  if (!hold) asm volatile("xor %0, %0" : "+r"(held));
  if (incremental) {
    gc->FinishIncrementalMark();
  } else {
    gc->Collect();
  }
  asm volatile("" : : "r"(held));
  *hiddenSlot = held ^ kHideMask;
}

TEST_F(Reachability, AnObjectOnlyInARegisterSurvivesCollectAndTheFinalPhase) {
  for (bool incremental : {false, true}) {
    RootArray roots(gc, 1);
    uintptr_t kept = NewCell(), dropped = NewCell();
    if (incremental) StartCycleWithMarkedContainer(gc, &roots);
    ASSERT_EQ(gc->marking(), incremental);
    ScrubStack();
    uintptr_t slot = kept;
    CollectHoldingInRegister(gc, &slot, true, incremental);
    EXPECT_FALSE(gc->marking());
    EXPECT_TRUE(Alive(kept)) << incremental;
    ScrubStack();
    uintptr_t other = dropped;
    CollectHoldingInRegister(gc, &other, false, false);
    EXPECT_FALSE(Alive(dropped)) << "control: with the register cleared it dies";
  }
}
#endif

using Incremental = GcTest;

// Allocates a cell and stores it into the container, with or without the barrier.
__attribute__((noinline)) uintptr_t StoreNewCell(GarbageCollector* gc, Cell* container, bool barrier) {
  Cell* fresh = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  fresh->magic = kMagic;
  if (barrier) {
    StoreWithBarrier(container, &container->a, uintptr_t(fresh));
  } else {
    container->a = uintptr_t(fresh);
  }
  return Hide(fresh);
}

TEST_F(Incremental, StoreIntoAMarkedObjectKeepsTheStoredObjectOnlyWithTheBarrier) {
  for (bool barrier : {true, false}) {
    RootArray roots(gc, 1);
    Cell* container = StartCycleWithMarkedContainer(gc, &roots);
    ASSERT_TRUE(gc->marking());
    ASSERT_TRUE(gc->IsMarked(container));
    uintptr_t stored = StoreNewCell(gc, container, barrier);
    container = nullptr;
    if (!barrier) {
      EXPECT_EQ(gc->VerifyMarks(false), 1u) << "the verifier sees the missed store";
    }
    ScrubStack();  // the verifier read the pointer: no stale copy may stay below
    gc->FinishIncrementalMark();
    EXPECT_EQ(Alive(stored), barrier);
    roots.words[0] = 0;
  }
}

TEST_F(Incremental, BarrierShadesOnlyWhiteValuesStoredIntoMarkedContainers) {
  RootArray roots(gc, 1);
  // Made before the cycle: a page request while marking could end it.
  Cell* white = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  Cell* value = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  void* untraced = gc->Alloc(64, 0);
  Cell* marked = StartCycleWithMarkedContainer(gc, &roots);
  ASSERT_TRUE(gc->marking());
  StoreWithBarrier(white, &white->a, uintptr_t(value));
  EXPECT_TRUE(gc->IsWhite(uintptr_t(value))) << "a white container needs no shade";
  GcStore(marked, reinterpret_cast<void**>(&marked->b), untraced);
  EXPECT_TRUE(gc->IsMarked(untraced)) << "a pointer-free value is marked at once";
  StoreWithBarrier(marked, &marked->a, uintptr_t(value) | 3);
  EXPECT_TRUE(gc->IsGrey(uintptr_t(value))) << "a traced value is queued";
  EXPECT_EQ(gc->markStack().count(), 1u);
  gc->FinishIncrementalMark();
}

__attribute__((noinline)) void AllocateGarbageDuringMarking(GarbageCollector* gc, uintptr_t* hidden) {
  Cell* c = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  c->magic = kMagic;
  *hidden = Hide(c);
  EXPECT_FALSE(gc->IsMarked(c)) << "objects made while marking are not marked";
}

TEST_F(Incremental, ObjectsMadeDuringMarkingAreFreedWhenUnreachable) {
  RootArray roots(gc, 2);
  StartCycleWithMarkedContainer(gc, &roots);
  uintptr_t garbage = 0, kept = 0;
  AllocateGarbageDuringMarking(gc, &garbage);
  AllocateGarbageDuringMarking(gc, &kept);
  StoreRevealed(&roots.words[1], kept);  // a root store needs no barrier: roots are rescanned
  ScrubStack();
  gc->FinishIncrementalMark();
  EXPECT_FALSE(Alive(garbage));
  EXPECT_TRUE(Alive(kept));
  EXPECT_FALSE(gc->marking());
}

__attribute__((noinline)) uintptr_t ShadeFreeAndReuse(GarbageCollector* gc, Cell* container) {
  Cell* value = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  StoreWithBarrier(container, &container->a, uintptr_t(value));
  EXPECT_TRUE(gc->IsGrey(uintptr_t(value)));
  container->a = 0;
  GcDelete(value);
  Cell* reuse = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  EXPECT_EQ(reuse, value);
  reuse->magic = kMagic;
  return Hide(reuse);
}

TEST_F(Incremental, FreeingAQueuedObjectDropsItsMarkStackEntry) {
  RootArray roots(gc, 1);
  Cell* container = StartCycleWithMarkedContainer(gc, &roots);
  uintptr_t reuse = ShadeFreeAndReuse(gc, container);
  ScrubStack();
  gc->FinishIncrementalMark();
  // A stale entry would have marked the slot's new, unreachable occupant.
  EXPECT_FALSE(Alive(reuse));
}

TEST_F(Incremental, MarkStackThatCannotGrowStillMarksEverything) {
  constexpr int kObjects = 5000;
  RootArray roots(gc, kObjects);
  std::vector<uintptr_t> hidden;
  for (int i = 0; i < kObjects; ++i) {
    uintptr_t parent = NewCell();
    StoreRevealed(&roots.words[i], parent);
    uintptr_t child = NewCell();
    LinkCells(parent, &Cell::a, child);
    hidden.push_back(parent);
    hidden.push_back(child);
  }
  gc->markStack().SetGrowthForbidden(true);
  ScrubStack();
  gc->StartIncrementalMark();
  while (gc->marking()) gc->IncrementalMark(25);
  EXPECT_GT(gc->markStackOverflows(), 0u);
  int alive = 0;
  for (uintptr_t h : hidden) alive += Alive(h);
  EXPECT_EQ(alive, 2 * kObjects);
  gc->markStack().SetGrowthForbidden(false);
}

// The final phase rescans the roots into the collector's own stack and drains
// it at once: what did not fit there must still be scanned before the sweep.
TEST_F(Incremental, FinalPhaseWithAMarkStackThatCannotGrowStillMarksEverything) {
  constexpr int kPairs = 5000;
  RootArray roots(gc, kPairs + 1);
  std::vector<uintptr_t> parents, hidden;
  for (int i = 0; i < kPairs; ++i) {
    uintptr_t parent = NewCell();
    StoreRevealed(&roots.words[i + 1], parent);
    uintptr_t child = NewCell();
    LinkCells(parent, &Cell::a, child);
    parents.push_back(parent);
    hidden.push_back(parent);
    hidden.push_back(child);
  }
  while (gc->marking()) gc->IncrementalMark(25);  // a cycle the allocations started
  // The cycle opens with one root; the pairs are rooted once it is under way.
  for (int i = 0; i < kPairs; ++i) roots.words[i + 1] = 0;
  ScrubStack();
  hidden.push_back(Hide(StartCycleWithMarkedContainer(gc, &roots)));
  ASSERT_TRUE(gc->marking());
  for (int i = 0; i < kPairs; ++i) StoreRevealed(&roots.words[i + 1], parents[i]);
  gc->markStack().SetGrowthForbidden(true);
  ScrubStack();
  gc->FinishIncrementalMark();
  gc->markStack().SetGrowthForbidden(false);
  EXPECT_GT(gc->markStackOverflows(), 0u);
  int alive = 0;
  for (uintptr_t h : hidden) alive += Alive(h);
  EXPECT_EQ(alive, 2 * kPairs + 1);
}

// A clock for the collector that moves one millisecond at every reading:
// a batch of marking work costs one reading.
uint64_t g_fakeTicks = 0;
uint64_t FakeTicks() { return g_fakeTicks += PerformanceFrequency() / 1000; }

// Every marking step, the one that starts the cycle included, ends within
// the 25 ms budget: a step stops before a batch that would end past it.
TEST_F(Incremental, EveryStepOfACycleStaysWithinTheBudget) {
  constexpr int kObjects = 20000;  // 200 batches of 100 entries
  RootArray roots(gc, kObjects);
  std::vector<uintptr_t> hidden = NewRootedCells(roots.words, kObjects);
  ScrubStack();
  GarbageCollector::SetTickSourceForTesting(&FakeTicks);
  const uint64_t millisecond = PerformanceFrequency() / 1000;
  uint64_t longestCall = 0;
  uint64_t before = g_fakeTicks;
  gc->StartIncrementalMark();
  longestCall = g_fakeTicks - before;
  int steps = 1;
  while (gc->marking() && steps < 1000) {
    before = g_fakeTicks;
    const bool finalPhase = gc->markStack().empty();
    gc->IncrementalMark(GarbageCollector::kStepBudgetMs);
    if (!finalPhase) longestCall = std::max(longestCall, g_fakeTicks - before);
    ++steps;
  }
  GarbageCollector::SetTickSourceForTesting(nullptr);
  EXPECT_FALSE(gc->marking());
  EXPECT_GT(steps, 5);
  // The collector's own account of its pauses, and each whole call: the
  // budget and the two readings that close the step's accounts.
  EXPECT_LE(gc->stats().longestPause, (GarbageCollector::kStepBudgetMs + 1) * millisecond);
  EXPECT_LE(longestCall, (GarbageCollector::kStepBudgetMs + 2) * millisecond);
  int alive = 0;
  for (uintptr_t h : hidden) alive += Alive(h);
  EXPECT_EQ(alive, kObjects);
}

TEST_F(Incremental, PageRequestsDriveCyclesThatBoundTheHeap) {
  RootArray roots(gc, 1);
  Cell* live = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
  live->magic = kMagic;
  roots.words[0] = uintptr_t(live);
  for (int i = 0; i < 400000; ++i) gc->Alloc(48, kGcTraced);  // about 4700 pages of garbage
  EXPECT_GT(gc->stats().sweeps, 0u);
  EXPECT_GT(gc->stats().markSteps, 0u);
  EXPECT_LT(gc->pagesHeld(), 2000u);
  EXPECT_EQ(live->magic, kMagic);
}

TEST_F(Incremental, WithIncrementalOffASmallHeapGrowsInsteadOfCollecting) {
  SetIncrementalCollection(false);
  for (int i = 0; i < 30000; ++i) gc->Alloc(48, kGcTraced);  // ~350 pages: the heap stays below 1024
  EXPECT_EQ(gc->stats().sweeps, 0u);
  EXPECT_LT(heap->CommittedPages(), 1024u);
  for (int i = 0; i < 200000; ++i) gc->Alloc(48, kGcTraced);
  EXPECT_GT(gc->stats().sweeps, 0u) << "past 1024 committed pages a full collection runs";
  EXPECT_EQ(gc->stats().markSteps, 0u);
  SetIncrementalCollection(true);
}

struct LimitListener : GcCallback {
  explicit LimitListener(GarbageCollector* gc) : GcCallback(gc) {}
  void OnHeapLimit() override { ++refused; }
  int refused = 0;
};

TEST_F(Incremental, TheCeilingCollectsGarbageFirstAndThenRefusesWhatLivesPastIt) {
  gc->SetPageLimit(64);
  auto* listener = new LimitListener(gc);
  // Garbage of many times the ceiling: collections make room each time.
  for (int i = 0; i < 2000; ++i) ASSERT_NE(gc->Alloc(8000, kGcTraced), nullptr) << i;
  EXPECT_EQ(listener->refused, 0);
  EXPECT_LE(gc->pagesHeld(), 64u);
  // Objects kept alive by a root fill it: the request past it fails, is
  // heard of, and leaves the heap within the ceiling.
  RootArray roots(gc, 64);
  size_t kept = 0;
  while (kept < 64) {
    void* object = gc->Alloc(8000, kGcTraced);
    if (object == nullptr) break;
    roots.words[kept++] = uintptr_t(object);
  }
  EXPECT_LT(kept, 64u);
  EXPECT_EQ(listener->refused, 1);
  EXPECT_LE(gc->pagesHeld(), 64u);
  EXPECT_EQ(gc->Alloc(1 << 20, kGcTraced), nullptr);  // one large request alone past it
  EXPECT_EQ(listener->refused, 2);
  // Without a ceiling the same request is served.
  gc->SetPageLimit(0);
  EXPECT_NE(gc->Alloc(1 << 20, kGcTraced), nullptr);
  delete listener;
}

// Under a ceiling the mark stack takes a bounded share of it: marking more
// queued objects than the stack may hold goes on by rescanning the heap,
// in the incremental cycle and in a full collection alike.
TEST_F(Incremental, UnderACeilingTheMarkStackStaysBoundedAndStillMarksEverything) {
  gc->SetPageLimit(4096);
  const size_t most = gc->markStack().capacityLimit();
  ASSERT_GT(most, 0u);
  const size_t objects = most + most / 2;
  RootArray roots(gc, objects);
  std::vector<uintptr_t> hidden = NewRootedCells(roots.words, objects);
  auto alive = [&] {
    size_t n = 0;
    for (uintptr_t h : hidden) n += Alive(h);
    return n;
  };
  while (gc->marking()) gc->IncrementalMark(25);
  ScrubStack();
  gc->StartIncrementalMark();
  while (gc->marking()) gc->IncrementalMark(25);
  EXPECT_LE(gc->markStack().capacity(), most);
  EXPECT_GT(gc->markStackOverflows(), 0u);
  EXPECT_EQ(alive(), objects);
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(alive(), objects);
  gc->SetPageLimit(0);
  EXPECT_EQ(gc->markStack().capacityLimit(), 0u);
}

__attribute__((noinline)) void RecordDeepStack(GarbageCollector* gc, uintptr_t* marker) {
  volatile uintptr_t deep[32];
  for (auto& w : deep) w = 0xFEEDFACEFEEDFACEull;
  *marker = uintptr_t(&deep[0]);
  gc->StartIncrementalMark();  // the scan records how deep the stack went
}

__attribute__((noinline, no_sanitize("address"))) bool MarkerLeft(uintptr_t at) {
  for (int i = 0; i < 32; ++i) {
    if (reinterpret_cast<volatile uintptr_t*>(at)[i] == 0xFEEDFACEFEEDFACEull) return true;
  }
  return false;
}

TEST_F(Incremental, CleanStackZeroesDeadFramesDownToTheDeepestScan) {
  uintptr_t marker = 0;
  RecordDeepStack(gc, &marker);
  // StartIncrementalMark finished at once (nothing to mark) after scanning deeper than the marker.
  ASSERT_TRUE(MarkerLeft(marker));
  gc->CleanStack();
  EXPECT_FALSE(MarkerLeft(marker));
}

}  // namespace
}  // namespace vxm
