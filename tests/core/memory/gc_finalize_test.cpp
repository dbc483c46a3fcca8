// Finalizers, weak references and sweep callbacks.
#include <gtest/gtest.h>

#include "core/memory/gc_root.h"
#include "gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

// Counters outlive the collector: its destruction finalizes what is left.
class Finalizers : public GcTest {
 protected:
  int destroyed = 0;
  int other = 0;
  bool sawMagic = false;
};

// Kept out of line and returning only the hidden address, so that the raw pointer stays behind in
// a dead frame that ScrubStack can clear. A plain copy left on the stack would keep the node
// alive, since the collector scans the stack for pointers.
__attribute__((noinline)) uintptr_t NewNode(GarbageCollector* gc, int* destroyed, bool* sawMagic = nullptr) {
  Node* n = new (gc) Node;
  n->destroyed = destroyed;
  n->sawMagicAtDestruction = sawMagic;
  return Hide(n);
}

TEST_F(Finalizers, EachRunsOnceBeforeItsMemoryIsReused) {
  uintptr_t node = NewNode(gc, &destroyed, &sawMagic);
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(sawMagic) << "the destructor ran on intact memory";
  EXPECT_FALSE(gc->IsMarked(Reveal(node)));
  // The dead slot has not been reused yet, so a count that stays at 1 shows that later sweeps do
  // not finalize it again.
  gc->Collect();
  gc->Collect();
  EXPECT_EQ(destroyed, 1);
  // The slot is reused only after its destructor ran.
  uintptr_t next = NewNode(gc, &other);
  // The new node reports to its own counter, so the check of destroyed below still speaks of the
  // first node alone.
  EXPECT_EQ(next, node);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(Finalizers, ObjectsWithoutTheFlagAreFreedWithoutACall) {
  auto make = [&]() __attribute__((noinline)) {
    // Alloc with kGcTraced alone does not register the object for finalization, as new (gc) does,
    // so the sweep frees the slot without calling ~Node.
    Node* n = static_cast<Node*>(gc->Alloc(sizeof(Node), kGcTraced));
    ::new (n) Node;  // constructed in place, but not finalizable
    n->destroyed = &destroyed;
  };
  make();
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 0);
}

TEST_F(Finalizers, ReachableObjectsAreNotFinalized) {
  RootArray roots(gc, 1);
  StoreRevealed(&roots.words[0], NewNode(gc, &destroyed));
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 0);
  // The root was the node's last reference. The stack is scrubbed once more because the first
  // collection may have left the address in dead frames.
  roots.words[0] = 0;
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 1);
}

// The destructor of a dying holder deletes the object it owns explicitly.
struct Owner : GcObject {
  Node* owned = nullptr;
  ~Owner() override { delete owned; }
};

__attribute__((noinline)) uintptr_t NewOwnerOf(GarbageCollector* gc, uintptr_t ownedHidden) {
  Owner* o = new (gc) Owner;
  o->owned = Reveal<Node>(ownedHidden);
  return Hide(o);
}

TEST_F(Finalizers, ExplicitFreeFromAFinalizerDoesNotRunTheDestructorAgain) {
  // Owned object still reachable from a root: deleted during the sweep, then dies later.
  RootArray roots(gc, 1);
  uintptr_t owned = NewNode(gc, &destroyed);
  StoreRevealed(&roots.words[0], owned);
  // The owner's address is dropped, so the owner dies in the first collection while the root still
  // keeps its node marked.
  NewOwnerOf(gc, owned);
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 1);
  // The root still holds the address of the deleted node. Once it is cleared the slot counts as
  // dead, and the next two sweeps must pass it without a destructor call.
  roots.words[0] = 0;
  ScrubStack();
  gc->Collect();
  gc->Collect();
  EXPECT_EQ(destroyed, 1) << "its finalize flag was cleared by the explicit free";
}

TEST_F(Finalizers, ExplicitFreeOfADyingNeighbourInTheSameSweepRunsItsDestructorOnce) {
  // 0 ^ kHideMask is null in hidden form: the owner starts without a node and gets it two lines
  // below. Both are unreachable in the same cycle, and the owner's destructor deletes the node
  // before the sweep comes to it.
  uintptr_t owner = NewOwnerOf(gc, 0 ^ kHideMask);  // made first: finalized first
  uintptr_t owned = NewNode(gc, &destroyed);
  StoreRevealed(reinterpret_cast<uintptr_t*>(&Reveal<Owner>(owner)->owned), owned);
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(destroyed, 1);
}

// A finalizer that stores a dying object into a live one.
struct Resurrector : GcObject {
  Cell* live = nullptr;
  Cell* dying = nullptr;
  // The live cell is already marked when finalizers run, so the barrier shades the dying one and
  // the sweep spares it. A plain store would leave the live cell pointing at freed memory.
  ~Resurrector() override { StoreWithBarrier(live, &live->a, uintptr_t(dying)); }
};

__attribute__((noinline)) uintptr_t NewResurrector(GarbageCollector* gc, uintptr_t live, uintptr_t dying) {
  Resurrector* r = new (gc) Resurrector;
  r->live = Reveal<Cell>(live);
  r->dying = Reveal<Cell>(dying);
  return Hide(r);
}

TEST_F(Finalizers, WhatAFinalizerStoresIntoALiveObjectSurvivesAFullCollection) {
  RootArray roots(gc, 1);
  uintptr_t live = NewCell();
  StoreRevealed(&roots.words[0], live);
  uintptr_t dying = NewCell();
  NewResurrector(gc, live, dying);
  ScrubStack();
  gc->Collect();
  EXPECT_TRUE(Alive(live));
  EXPECT_EQ(Reveal<Cell>(live)->a, uintptr_t(Reveal(dying)));
  EXPECT_TRUE(Alive(dying)) << "the barrier is on while finalizers run";
}

TEST_F(Finalizers, DestroyingTheCollectorFinalizesEverythingLeft) {
  RootArray* roots = new RootArray(gc, 1);
  StoreRevealed(&roots->words[0], NewNode(gc, &destroyed));
  // One node is rooted and one is not; destroying the collector finalizes both, hence the count of
  // 2.
  NewNode(gc, &destroyed);
  delete gc;
  gc = nullptr;
  EXPECT_EQ(destroyed, 2);
  // The array is deleted after the collector, so its root must no longer refer to it by then.
  EXPECT_EQ(roots->root.collector(), nullptr) << "a root left registered forgets the collector";
  delete roots;
  gc = new GarbageCollector(heap);
}

struct CountingWeakRef : GcWeakRef {
  using GcWeakRef::GcWeakRef;
  int died = 0;
  void ObjectDied() override { ++died; }
};

using WeakRefs = GcTest;

TEST_F(WeakRefs, ClearedOnceWhenTheTargetDiesAndNeverForASurvivor) {
  RootArray roots(gc, 1);
  uintptr_t dying = NewCell(), surviving = NewCell();
  StoreRevealed(&roots.words[0], surviving);
  auto* toDying = new CountingWeakRef(gc, Reveal(dying));
  auto* toSurviving = new CountingWeakRef(gc, Reveal(surviving));
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(toDying->died, 1);
  EXPECT_EQ(toDying->target(), nullptr);
  EXPECT_EQ(toSurviving->died, 0);
  EXPECT_EQ(toSurviving->target(), Reveal(surviving));
  // The reference was cleared by the first collection, so the second has no target to report and
  // the count stays at 1.
  gc->Collect();
  EXPECT_EQ(toDying->died, 1);
  // SetTarget hands back the previous target, here the survivor.
  EXPECT_EQ(toSurviving->SetTarget(nullptr), Reveal(surviving));
  delete toDying;
  delete toSurviving;
  gc->Collect();  // unlinked: nothing left to tell
}

TEST_F(WeakRefs, AWeakReferenceDoesNotKeepItsTargetAlive) {
  uintptr_t target = NewCell();
  auto* weak = new CountingWeakRef(gc, Reveal(target));
  ScrubStack();
  // Goes through the stepwise cycle instead of Collect, so that clearing weak references is
  // covered on that path too.
  gc->StartIncrementalMark();
  while (gc->marking()) gc->IncrementalMark(25);
  EXPECT_EQ(weak->died, 1);
  delete weak;
}

struct CountingCallback : GcCallback {
  using GcCallback::GcCallback;
  int before = 0, after = 0;
  bool markingDuringBefore = false;
  void BeforeSweep() override {
    ++before;
    // Stores collecting(), not marking(): the collector must still count as busy when the callback
    // is told of the sweep.
    markingDuringBefore = collector()->collecting();
  }
  void AfterSweep() override { ++after; }
};

TEST_F(WeakRefs, CallbacksHearOfEverySweepUntilDetached) {
  auto* callback = new CountingCallback(gc);
  gc->Collect();
  gc->StartIncrementalMark();
  while (gc->marking()) gc->IncrementalMark(25);
  // One sweep comes from Collect and one from the incremental cycle.
  EXPECT_EQ(callback->before, 2);
  EXPECT_EQ(callback->after, 2);
  EXPECT_TRUE(callback->markingDuringBefore);
  callback->Detach();
  gc->Collect();
  EXPECT_EQ(callback->before, 2);
  delete callback;
}

}  // namespace
}  // namespace vxm
