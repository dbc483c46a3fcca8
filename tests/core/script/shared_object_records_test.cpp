// The runtime's shared-object records go with their objects: when a counted
// object is reaped, and when a collection leaves the object unmarked.
#include "core/script/shared_object_records.h"

#include <gtest/gtest.h>

#include "core/memory/garbage_collector.h"
#include "core/script/script_object.h"
#include "tests/core/memory/gc_test_support.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {
using gctest::Hide;
using gctest::Reveal;

// Adds one to the test's counter when destroyed. The list owns the records it is given, so the
// counter shows when it has let go of them.
struct CountedRecord : SharedObjectRecord {
  CountedRecord(ScriptObject* object, int* destroyed) : SharedObjectRecord(object), destroyed_(destroyed) {}
  ~CountedRecord() override { ++*destroyed_; }
  int* destroyed_;
};

class SharedObjectRecordsTest : public ScriptTest {
 protected:
  // Out of line, so that no pointer to the object stays in the test's frame.
  __attribute__((noinline)) uintptr_t UnreachableObjectWithRecords(int records) {
    ScriptObject* o = NewScriptObject(rt(), 4);
    // This count of 1 is what Release() later takes away to bring the object to zero.
    o->AddRef();
    for (int i = 0; i < records; ++i) rt().sharedObjectRecords.Add(new CountedRecord(o, &destroyed));
    // Returned in hidden form, so that the caller does not hold a value the collector could take
    // for a pointer.
    return Hide(o);
  }
  __attribute__((noinline)) void Release(uintptr_t hidden) { Reveal<ScriptObject>(hidden)->Release(); }
  __attribute__((noinline)) void Reap() {
    // Wipes stale stack words first, since a leftover pointer from an earlier call could keep the
    // object alive and make the test fail by chance.
    gctest::ScrubStack();
    gc()->ReapZeroCountTable();
  }
  __attribute__((noinline)) void Collect() {
    gctest::ScrubStack();
    gc()->Collect();
  }
  int destroyed = 0;
};

TEST_F(SharedObjectRecordsTest, DroppingAnObjectDestroysOnlyItsRecords) {
  ScriptObject* a = NewObject();
  ScriptObject* b = NewObject();
  SharedObjectRecordList& list = rt().sharedObjectRecords;
  list.Add(new CountedRecord(a, &destroyed));
  list.Add(new CountedRecord(b, &destroyed));
  list.Add(new CountedRecord(a, &destroyed));
  // Adding null is ignored, so the count below is 3 and not 4.
  list.Add(nullptr);
  EXPECT_EQ(list.count(), 3);
  rt().DropRecordsOfObject(a);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.Find(a), nullptr);
  ASSERT_NE(list.Find(b), nullptr);
  EXPECT_EQ(list.Find(b)->object(), b);
  // Dropping again finds nothing and destroys nothing, so a repeated call does no harm.
  rt().DropRecordsOfObject(a);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(SharedObjectRecordsTest, ACollectionKeepsRecordsOfLiveObjectsAndDropsTheRest) {
  ScriptObject* kept = NewObject();  // pinned
  rt().sharedObjectRecords.Add(new CountedRecord(kept, &destroyed));
  // The object still has a count of 1, as nothing releases it. The collection goes by
  // reachability, so that count does not save it or its two records.
  UnreachableObjectWithRecords(2);
  Collect();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(rt().sharedObjectRecords.count(), 1);
  EXPECT_NE(rt().sharedObjectRecords.Find(kept), nullptr);
}

TEST_F(SharedObjectRecordsTest, AReapedObjectLosesItsRecordsBeforeItIsDestroyed) {
  uintptr_t o = UnreachableObjectWithRecords(1);
  EXPECT_EQ(destroyed, 0);
  // The release only lists the object; its record is destroyed later, during the reap.
  Release(o);  // count 0: listed for the reap
  Reap();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(rt().sharedObjectRecords.count(), 0);
}

}  // namespace
}  // namespace vxm::test
