/*
 * Creates the page heap and collector for one test at a time, and checks on teardown that no page
 * is still in use.
 */
#include "script_test_runtime.h"

namespace vxm::test {

namespace {
PageHeap* gHeap = nullptr;
}

GarbageCollector* ScriptTest::MakeCollector() {
  gHeap = new PageHeap;
  auto* gc = new GarbageCollector(gHeap);
  EXPECT_TRUE(gc->valid());
  return gc;
}

void ScriptTest::DestroyCollector(GarbageCollector* gc) {
  // The collector was built on the heap, so it must go before the pages are counted and the heap
  // is deleted.
  delete gc;
  EXPECT_EQ(gHeap->PagesInUse(), 0u);
  delete gHeap;
  gHeap = nullptr;
}

}  // namespace vxm::test
