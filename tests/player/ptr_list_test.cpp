/*
 * Checks the order, removal and iteration rules of a list of untyped pointers. Walk() drains an
 * iterator into a vector, so the tests can compare the whole list after pushes and removals.
 * Next() signals the end with null, which makes a stored null look like the end.
 */
#include "player/ptr_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace vxm {
namespace {

std::vector<void*> Walk(const PtrList& list) {
  std::vector<void*> items;
  PtrListIterator it(list);
  for (void* p = it.Next(); p != nullptr; p = it.Next()) items.push_back(p);
  return items;
}

TEST(PtrListTest, EmptyListWalksNothingAndRemoveChangesNothing) {
  PtrList list;
  PtrListIterator it(list);
  EXPECT_EQ(it.Next(), nullptr);
  int a = 0;
  list.Remove(&a);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(PtrListTest, NewestFirstAndDuplicatesStand) {
  int a = 0, b = 0, c = 0;
  PtrList list;
  ASSERT_TRUE(list.PushFront(&a));
  ASSERT_TRUE(list.PushFront(&b));
  ASSERT_TRUE(list.PushFront(&a));
  ASSERT_TRUE(list.PushFront(&c));
  EXPECT_EQ(Walk(list), (std::vector<void*>{&c, &a, &b, &a}));
  // One removal takes out only the node nearest the front.
  list.Remove(&a);
  EXPECT_EQ(Walk(list), (std::vector<void*>{&c, &b, &a}));
  int absent = 0;
  list.Remove(&absent);
  EXPECT_EQ(Walk(list), (std::vector<void*>{&c, &b, &a}));
  // The list is c, b, a here, so this takes the remaining a at the back, and removing c then
  // leaves b alone.
  list.Remove(&a);
  list.Remove(&c);
  EXPECT_EQ(Walk(list), (std::vector<void*>{&b}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(PtrListTest, ItemJustReturnedMayBeRemovedDuringTheWalk) {
  int items[4] = {};
  PtrList list;
  for (int& i : items) ASSERT_TRUE(list.PushFront(&i));
  std::vector<void*> seen;
  PtrListIterator it(list);
  for (void* p = it.Next(); p != nullptr; p = it.Next()) {
    seen.push_back(p);
    // This works only if the iterator has already stepped past p's node when Next() returns it.
    list.Remove(p);
  }
  EXPECT_EQ(seen, (std::vector<void*>{&items[3], &items[2], &items[1], &items[0]}));
  EXPECT_TRUE(list.IsEmpty());
}

TEST(PtrListTest, NullItemEndsTheWalkEarly) {
  int a = 0, b = 0;
  PtrList list;
  list.PushFront(&a);
  list.PushFront(nullptr);
  list.PushFront(&b);
  // The list holds b, null, a; the walk stops at the null and a is never reached.
  EXPECT_EQ(Walk(list), (std::vector<void*>{&b}));
  list.Clear();
}

}  // namespace
}  // namespace vxm
