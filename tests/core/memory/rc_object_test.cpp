// Counted objects and the zero count table.
#include "core/memory/rc_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/gc_root.h"
#include "gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

struct Counted : RcObject {
  int* destroyed = nullptr;
  // Lets a destructor drop a reference to another object, so that chains can be built; null ends
  // the chain.
  Counted* releaseOnDestroy = nullptr;
  ~Counted() override {
    if (destroyed) ++*destroyed;
    if (releaseOnDestroy) releaseOnDestroy->Release();
  }
};

class ZeroCountTable : public GcTest {
 protected:
  // Out of line, so that no pointer to it stays in the test's own frame.
  __attribute__((noinline)) uintptr_t NewCounted(int refs, uintptr_t releaseOnDestroy = 0 ^ kHideMask) {
    // A new object starts at count 0 and is not listed. Only a release that brings the count down
    // to 0 enters it in the table.
    Counted* c = new (gc) Counted;
    c->destroyed = &destroyed;
    // The default argument is the hidden form of null, so the destructor then releases nothing.
    c->releaseOnDestroy = Reveal<Counted>(releaseOnDestroy);
    for (int i = 0; i < refs; ++i) c->AddRef();
    return Hide(c);
  }
  __attribute__((noinline)) void Release(uintptr_t hidden) { Reveal<Counted>(hidden)->Release(); }
  __attribute__((noinline)) void AddRef(uintptr_t hidden) { Reveal<Counted>(hidden)->AddRef(); }
  // The stack is scrubbed first because a reap spares objects whose address it finds there, and a
  // stale word from an earlier call would change the result.
  __attribute__((noinline)) void Reap() {
    ScrubStack();
    gc->ReapZeroCountTable();
  }
  // Queries out of line too: a plain pointer computed here could outlive the call.
  __attribute__((noinline)) bool Listed(uintptr_t hidden) { return Reveal<Counted>(hidden)->listed(); }
  __attribute__((noinline)) bool Sticky(uintptr_t hidden) { return Reveal<Counted>(hidden)->sticky(); }
  __attribute__((noinline)) uint32_t Count(uintptr_t hidden) { return Reveal<Counted>(hidden)->refCount(); }
  __attribute__((noinline)) uint32_t Word(uintptr_t hidden) { return Reveal<Counted>(hidden)->countWord(); }
  // Objects that are still alive at the end are finalized in TearDown and count up here; the
  // fixture object still exists then.
  int destroyed = 0;
};

TEST_F(ZeroCountTable, ReleaseToZeroListsOnceAndTheReapDeletes) {
  uintptr_t c = NewCounted(1);
  Release(c);
  EXPECT_TRUE(Listed(c));
  EXPECT_EQ(gc->ZeroCountEntries(), 1u);
  AddRef(c);
  Release(c);  // back to zero while listed: no second entry
  EXPECT_EQ(gc->ZeroCountEntries(), 1u);
  Reap();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
}

// The reap drops the entry of an object that has references again and clears its listed mark. If
// the mark stayed set, the next release to zero would add no entry and the object would be missed
// by later reaps.
TEST_F(ZeroCountTable, TheReapSkipsObjectsReferencedAgain) {
  uintptr_t c = NewCounted(1);
  Release(c);
  AddRef(c);
  Reap();
  EXPECT_EQ(destroyed, 0);
  EXPECT_FALSE(Listed(c));
  Release(c);  // unlisted: listed anew
  EXPECT_EQ(gc->ZeroCountEntries(), 1u);
  Reap();
  EXPECT_EQ(destroyed, 1);
}

// Only the head is listed at the start. Its destructor releases the middle object, whose
// destructor releases the tail, so the reap must also take entries that are added while it runs.
TEST_F(ZeroCountTable, ChainsAreReapedInOneCall) {
  uintptr_t tail = NewCounted(1);
  uintptr_t middle = NewCounted(1, tail);
  uintptr_t head = NewCounted(1, middle);
  Release(head);
  Reap();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
}

TEST_F(ZeroCountTable, CountsStickAt65535AndNeverUnderflow) {
  uintptr_t c = NewCounted(0xFFFF);
  EXPECT_FALSE(Sticky(c));
  AddRef(c);
  EXPECT_TRUE(Sticky(c));
  EXPECT_EQ(Count(c), 0xFFFFu);
  // That is 65537 releases against 65536 references taken, so a count that was not stuck would
  // pass through zero.
  for (int i = 0; i < 0x10001; ++i) Release(c);
  EXPECT_EQ(Count(c), 0xFFFFu);
  EXPECT_EQ(gc->ZeroCountEntries(), 0u) << "a sticky object is never listed";

  uintptr_t zero = NewCounted(0);
  Release(zero);
  EXPECT_EQ(Word(zero), 0u) << "a release at count 0 changes nothing";
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
}

TEST_F(ZeroCountTable, The2048thListingRunsAFullCollection) {
  RootArray roots(gc, 2048);
  for (int i = 0; i < 2047; ++i) {
    uintptr_t c = NewCounted(1);
    // The root is stored before the release, because the 2048th release runs a collection inside
    // the call and the object must be reachable by then.
    StoreRevealed(&roots.words[i], c);
    Release(c);
  }
  EXPECT_EQ(gc->ZeroCountEntries(), 2047u);
  uint32_t sweeps = gc->stats().sweeps;
  uintptr_t last = NewCounted(1);
  StoreRevealed(&roots.words[2047], last);
  Release(last);
  EXPECT_EQ(gc->stats().sweeps, sweeps + 1);
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
  EXPECT_EQ(destroyed, 0) << "all are reachable from roots";
  EXPECT_FALSE(reinterpret_cast<Counted*>(roots.words[0])->listed()) << "the sweep unlisted it";
}

struct Releaser : RcObject {
  std::vector<uintptr_t>* list = nullptr;
  ~Releaser() override {
    for (uintptr_t h : *list) Reveal<Counted>(h)->Release();
  }
};

__attribute__((noinline)) void ListReleaser(GarbageCollector* gc, std::vector<uintptr_t>* list) {
  Releaser* r = new (gc) Releaser;
  r->list = list;
  // A release at count 0 does nothing, so the reference has to be taken first for the object to
  // get into the table.
  r->AddRef();
  r->Release();
}

// The 3000 releases exceed the 2048 entries that would otherwise start a collection. The root
// words keep the objects reachable for a sweep but do not stop the reap, which goes by counts, so
// all 3000 are destroyed with the sweep count unchanged.
TEST_F(ZeroCountTable, ADestructorFillingTheTableDuringAReapReconciles) {
  // One object whose destructor releases 3000 others: the table fills during the reap.
  std::vector<uintptr_t> many;
  RootArray roots(gc, 3000);
  for (int i = 0; i < 3000; ++i) {
    many.push_back(NewCounted(1));
    StoreRevealed(&roots.words[i], many.back());
  }
  ListReleaser(gc, &many);
  uint32_t sweeps = gc->stats().sweeps;
  Reap();
  EXPECT_EQ(gc->stats().sweeps, sweeps) << "a full table during a reap is reconciled, not collected";
  EXPECT_EQ(destroyed, 3000);
}

// The volatile local puts the plain address into this frame, and reading it after the reap keeps
// it there during the call. The stack must be scrubbed by the caller beforehand, not in here.
__attribute__((noinline)) void ReapWhileHolding(GarbageCollector* gc, uintptr_t hidden) {
  volatile uintptr_t local = uintptr_t(Reveal(hidden));  // a native caller's C++ local
  gc->ReapZeroCountTable();
  EXPECT_NE(local, 0u);
}

TEST_F(ZeroCountTable, ObjectsHeldOnTheMachineStackSurviveTheReap) {
  uintptr_t held = NewCounted(1), free = NewCounted(1);
  Release(held);
  Release(free);
  ScrubStack();
  ReapWhileHolding(gc, held);
  EXPECT_EQ(destroyed, 1) << "only the one no local holds";
  EXPECT_FALSE(Listed(held));
  // The spared object was taken off the table at count 0, so it needs a new reference and release
  // to be listed for the next reap.
  AddRef(held);
  Release(held);
  Reap();
  EXPECT_EQ(destroyed, 2);
}

// With the scan off, a pointer in a local no longer protects an object at count 0; the code that
// starts the reap has to hold a counted reference instead.
TEST_F(ZeroCountTable, WithoutTheStackScanTheReapFreesWhatOnlyTheStackHolds) {
  gc->SetReapSparesMachineStack(false);
  uintptr_t held = NewCounted(1);
  Release(held);
  ScrubStack();
  ReapWhileHolding(gc, held);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
}

TEST_F(ZeroCountTable, ObjectsOnTheOperandStackSurviveTheReap) {
  // The operand stack: a root of tagged values. Its owner adds a counted
  // reference to each object on it around the reap, then releases them.
  RootArray operands(gc, 2);
  uintptr_t onStack = NewCounted(1), dropped = NewCounted(1);
  StoreRevealed(&operands.words[0], onStack, 1);  // tagged object value
  Release(onStack);
  Release(dropped);
  // The root range does not protect against a reap, so this reference brings the count to 1 and
  // the reap drops the entry without deleting. The release afterwards lists the object again.
  AddRef(onStack);
  Reap();
  Release(onStack);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(Listed(onStack)) << "listed again for a later reap or sweep";
  operands.words[0] = 0;
  Reap();
  EXPECT_EQ(destroyed, 2);
}

struct ReapListener : GcCallback {
  using GcCallback::GcCallback;
  void* heard = nullptr;
  int* destroyedWhenHeard = nullptr;
  // Starts at -1 so that a callback that never ran differs from one that ran before any
  // destructor.
  int destroyedAtThatTime = -1;
  void OnReap(void* object) override {
    heard = object;
    destroyedAtThatTime = *destroyedWhenHeard;
  }
};

TEST_F(ZeroCountTable, CallbacksHearOfEachReapedObjectBeforeItsDestructor) {
  auto* listener = new ReapListener(gc);
  listener->destroyedWhenHeard = &destroyed;
  uintptr_t c = NewCounted(1);
  Release(c);
  Reap();
  // The object is gone by now, so only its address is compared and nothing is read through it.
  EXPECT_EQ(Hide(listener->heard), c);
  EXPECT_EQ(listener->destroyedAtThatTime, 0);
  EXPECT_EQ(destroyed, 1);
  delete listener;
}

// Both objects have count 0 when the collection starts. The sweep goes by reachability and not by
// the count, so the rooted one survives, merely unlisted, and the other is finalized.
TEST_F(ZeroCountTable, ASweepEmptiesTheTableAndTracingDecides) {
  RootArray roots(gc, 1);
  uintptr_t kept = NewCounted(1), lost = NewCounted(1);
  StoreRevealed(&roots.words[0], kept);
  Release(kept);
  Release(lost);
  ScrubStack();
  gc->Collect();
  EXPECT_EQ(gc->ZeroCountEntries(), 0u);
  EXPECT_FALSE(Listed(kept));
  EXPECT_EQ(destroyed, 1) << "the unreachable one was finalized by the sweep";
}

}  // namespace
}  // namespace vxm
