// The collector under stress mode: a collector step at every allocation, a
// final phase every few, and the post-mark verifier after every marking.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/memory/gc_root.h"
#include "gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

// A mirror of the object graph kept outside the collected heap.
struct ModelNode {
  // Kept in the form made by Hide, so that copies of a node on the machine stack do not hold its
  // cell alive.
  uintptr_t hidden;
  // Written into the cell's magic word. Serials of model nodes start at 1 and are not repeated, so
  // a cell that was freed and handed out again shows a different number.
  uint64_t serial;
  // Indices into the node vector, with -1 for a null field. Unlike pointers, they stay valid when
  // the vector grows.
  int a = -1, b = -1;
};

class GcStress : public GcTest {
 protected:
  // The base SetUp creates the collector and switches stress off, so stress can only be turned on
  // after it.
  void SetUp() override {
    GcTest::SetUp();
    gc->SetStress(GcStressMode{true, 16});
  }
  // The new cell has no root yet, so the caller must attach it before the next collected
  // allocation, which may run the collector. The fields a and b are not written here, yet
  // HeapMatches expects them to read 0 until a link is stored.
  __attribute__((noinline)) uintptr_t NewSerialCell(uint64_t serial) {
    Cell* c = static_cast<Cell*>(gc->Alloc(sizeof(Cell), kGcTraced));
    c->magic = serial;
    return Hide(c);
  }
  // Ownership is tested first, so a cell whose memory has left the collector is reported as a
  // mismatch and not read.
  __attribute__((noinline)) bool HeapMatches(const std::vector<ModelNode>& nodes, int i) {
    const Cell* c = Reveal<Cell>(nodes[i].hidden);
    auto expect = [&](int j) { return j < 0 ? uintptr_t(0) : uintptr_t(Reveal(nodes[j].hidden)); };
    return gc->OwnsAddress(uintptr_t(c)) && c->magic == nodes[i].serial && c->a == expect(nodes[i].a) &&
           c->b == expect(nodes[i].b);
  }
};

// Walks the model depth first and returns each reachable index once. A node is marked as seen when
// it is pushed, not when it is popped, so cycles end and roots {2, -1, 2} push node 2 a single
// time.
std::vector<int> ReachableFrom(const std::vector<int>& roots, const std::vector<ModelNode>& nodes) {
  std::vector<char> seen(nodes.size());
  std::vector<int> order, work;
  for (int r : roots) {
    if (r >= 0 && !seen[r]) {
      seen[r] = 1;
      work.push_back(r);
    }
  }
  while (!work.empty()) {
    int i = work.back();
    work.pop_back();
    order.push_back(i);
    for (int j : {nodes[i].a, nodes[i].b}) {
      if (j >= 0 && !seen[j]) {
        seen[j] = 1;
        work.push_back(j);
      }
    }
  }
  return order;
}

// Applies each random change to the model and to the heap alike, then compares the two. Parents
// and link targets are drawn from the live list alone, because an unreachable cell may already be
// freed and must not be written to.
TEST_F(GcStress, RandomGraphMutationsKeepEveryReachableObjectIntact) {
  constexpr int kRoots = 16, kOps = 40000;
  RootArray roots(gc, kRoots);
  std::vector<int> rootNodes(kRoots, -1);
  std::vector<ModelNode> nodes;
  std::mt19937 rng(20261221);
  uint64_t serial = 1;
  for (int op = 0; op < kOps; ++op) {
    std::vector<int> live = ReachableFrom(rootNodes, nodes);
    int choice = int(rng() % 10);
    // An empty live list also leads here, which keeps the later branches from taking a remainder
    // by zero.
    if (choice < 4 || live.empty()) {  // a new object, attached at once
      nodes.push_back(ModelNode{NewSerialCell(serial), serial, -1, -1});
      ++serial;
      int fresh = int(nodes.size()) - 1;
      if (live.empty() || rng() % 3 == 0) {
        int r = int(rng() % kRoots);
        rootNodes[r] = fresh;
        StoreRevealed(&roots.words[r], nodes[fresh].hidden, rng() % 8);  // tagged root words
      } else {
        int parent = live[rng() % live.size()];
        bool first = rng() % 2;
        (first ? nodes[parent].a : nodes[parent].b) = fresh;
        LinkCells(nodes[parent].hidden, first ? &Cell::a : &Cell::b, nodes[fresh].hidden);
      }
    } else if (choice < 7) {  // relink two live objects
      int from = live[rng() % live.size()], to = live[rng() % live.size()];
      bool first = rng() % 2;
      (first ? nodes[from].a : nodes[from].b) = to;
      LinkCells(nodes[from].hidden, first ? &Cell::a : &Cell::b, nodes[to].hidden);
    } else if (choice < 8) {  // drop a root
      int r = int(rng() % kRoots);
      rootNodes[r] = -1;
      roots.words[r] = 0;
    } else if (choice < 9) {  // garbage, small and large
      // Serial 0 belongs to no model node, so this garbage cannot pass for a cell the model
      // expects.
      NewSerialCell(0);
      if (rng() % 8 == 0) gc->Alloc(5000 + rng() % 20000, kGcTraced | kGcZero);
    } else {  // cut a field
      int from = live[rng() % live.size()];
      nodes[from].a = -1;
      // The hidden form of null is the mask itself, so this writes 0 into the field. It adds no
      // pointer for the collector to find, and it goes without the barrier that LinkCells uses.
      StoreRevealed(&Reveal<Cell>(nodes[from].hidden)->a, 0 ^ kHideMask);
    }
    // Checks after operations 499, 999 and so on, 80 times in all, since comparing the whole graph
    // each time would be slow.
    if (op % 500 == 499) {
      for (int i : ReachableFrom(rootNodes, nodes)) ASSERT_TRUE(HeapMatches(nodes, i)) << "op " << op;
    }
  }
  EXPECT_GT(gc->stats().sweeps, 100u);
  EXPECT_GT(gc->stats().markSteps, 1000u);
}

struct Counter : GcObject {
  int* count = nullptr;
  // Writes through count without a null check, so count must be set before the object can be
  // finalized.
  ~Counter() override { ++*count; }
};

TEST_F(GcStress, FinalizersAndWeakReferencesUnderStress) {
  constexpr int kObjects = 3000;
  std::vector<int> counts(kObjects, 0);
  std::vector<GcWeakRef*> weak;
  RootArray roots(gc, kObjects);
  // Runs out of line so that the plain pointer stays out of the test's own frame, where it would
  // keep the object alive.
  auto make = [&](int i) __attribute__((noinline)) {
    Counter* c = new (gc) Counter;
    c->count = &counts[i];
    weak.push_back(new GcWeakRef(gc, c));
    if (i % 3 == 0) roots.words[i] = uintptr_t(c);  // every third stays reachable
  };
  for (int i = 0; i < kObjects; ++i) make(i);
  ScrubStack();
  gc->Collect();
  for (int i = 0; i < kObjects; ++i) {
    if (i % 3 == 0) {
      EXPECT_EQ(counts[i], 0) << i;
      EXPECT_NE(weak[i]->target(), nullptr) << i;
    } else {
      // A dead object may still wait for its lazy sweep, so 0 is accepted here; 2 would mean that
      // it was finalized twice.
      EXPECT_LE(counts[i], 1) << i;
    }
  }
  // The weak references and the root range outlive this collector and are destroyed after it. The
  // counts vector must still exist at this point, because the finalizers write to it.
  delete gc;  // every remaining finalizer runs now, once
  gc = nullptr;
  for (int i = 0; i < kObjects; ++i) EXPECT_EQ(counts[i], 1) << i;
  for (GcWeakRef* w : weak) delete w;
  gc = new GarbageCollector(heap);
}

__attribute__((noinline)) uintptr_t NewHiddenCell(GarbageCollector* gc) { return Hide(gc->Alloc(sizeof(Cell), kGcTraced)); }
// Stores the pointer without telling the collector. It is out of line so that the value's plain
// address is not left in the caller's frame, where a stack scan could mark it and hide the missed
// store.
__attribute__((noinline)) void StoreWithoutBarrier(Cell* container, uintptr_t hidden) {
  container->b = uintptr_t(Reveal(hidden));
}

// The container is already marked when it receives an unmarked cell, so marking does not visit it
// again and the cell stays white. The verifier must then end the process. The large interval keeps
// a stress-driven final phase from finishing the cycle early. If the container is not marked or
// the cycle is over, the early return makes the death test fail instead of passing for the wrong
// reason.
TEST(GcStressDeathTest, VerifierStopsAtAStoreThatMissedTheBarrier) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PageHeap heap;
        GarbageCollector gc(&heap);
        gc.SetStress(GcStressMode{true, 1000000});
        RootArray roots(&gc, 1);
        Cell* container = static_cast<Cell*>(gc.Alloc(sizeof(Cell), kGcTraced));
        roots.words[0] = uintptr_t(container);
        uintptr_t value = NewHiddenCell(&gc);  // white when the cycle starts
        gc.StartIncrementalMark();
        if (!gc.IsMarked(container) || !gc.marking()) return;
        StoreWithoutBarrier(container, value);
        ScrubStack();
        gc.FinishIncrementalMark();
      },
      "gc verifier");
}

}  // namespace
}  // namespace vxm
