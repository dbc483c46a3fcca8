// The tab candidates and their order: tab indexes against positions, the
// stable sort, a list longer than one growth step, and the two rectangle
// tests of arrow navigation.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/display_list.h"
#include "tests/player/input/input_player_fixture.h"

namespace vxm::test {
namespace {

class TabOrderTest : public InputPlayerTest {
 protected:
  // Buttons at pixel positions (20 twips each), depths 1, 2, ...
  void PlayButtons(const std::vector<SPoint>& at) {
    tools::MovieBuilder b = Movie(8);
    b.tags().Tag(Square(1));
    b.tags().Tag(TracingButton(10, "b"));
    for (size_t i = 0; i < at.size(); ++i) {
      b.tags().Tag(tools::EncodePlacement(PlaceAt(10, uint16_t(i + 1), at[i].x, at[i].y)));
    }
    b.tags().FrameEnd();
    Play(b.Build());
  }
  // The depths of the tab order.
  std::vector<int32_t> Order() {
    int32_t count = 0;
    FocusCandidate* list = player_->BuildTabOrder(&count);
    std::vector<int32_t> depths;
    for (int32_t i = 0; i < count; ++i) depths.push_back(list[i].object->depth);
    return depths;
  }
};

TEST_F(TabOrderTest, OnlyObjectsWithATabIndexTakePartOnceOneHasIt) {
  PlayButtons({{0, 0}, {10, 0}, {20, 0}});
  AtDepth(1)->SetTabIndex(5);
  AtDepth(3)->SetTabIndex(1);
  EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1}));
}

TEST_F(TabOrderTest, WithoutTabIndexesTheTopRowComesFirst) {
  // (0, 200) twips has key 400, (300, 0) twips key 100.
  PlayButtons({{0, 10}, {15, 0}});
  int32_t count = 0;
  FocusCandidate* list = player_->BuildTabOrder(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0].object, AtDepth(2));
  EXPECT_EQ(list[0].key, 100);
  EXPECT_EQ(list[1].key, 400);
}

TEST_F(TabOrderTest, ALongListGrowsAndStaysSorted) {
  // 120 buttons from right to left: more than two growth steps.
  std::vector<SPoint> at;
  for (int i = 0; i < 120; ++i) at.push_back({(119 - i) * 3, 0});
  PlayButtons(at);
  int32_t count = 0;
  FocusCandidate* list = player_->BuildTabOrder(&count);
  ASSERT_EQ(count, 120);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(list[i].object->depth, 120 - i) << i;
  EXPECT_GE(player_->input.candidateCapacity, 121);
  EXPECT_EQ(player_->input.candidateCapacity % 50, 0);
}

TEST_F(TabOrderTest, TheSortKeepsEqualKeysInTheirOrder) {
  PlayButtons({{0, 0}});
  struct Case {
    std::vector<int32_t> keys;
    std::vector<int32_t> order;  // the indexes of the entries after sorting
  } cases[] = {
      {{}, {}},
      {{7}, {0}},
      {{3, 1, 2}, {1, 2, 0}},
      {{2, 1, 2, 1, 0}, {4, 1, 3, 0, 2}},
      {{-5, 5, -5}, {0, 2, 1}},
      {{1, 1, 1}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<FocusCandidate> entries(c.keys.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].key = c.keys[i];
      entries[i].bounds = SRect{int32_t(i), int32_t(i), 0, 0};  // tells the entries apart
    }
    Player::SortTabEntries(entries.data(), int32_t(entries.size()));
    std::vector<int32_t> order;
    for (const FocusCandidate& e : entries) order.push_back(e.bounds.xmin);
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(TabOrderTest, RangesOverlapAcrossTheDirection) {
  const SRect a{0, 100, 0, 100};
  struct Case {
    SRect b;
    int direction;
    bool overlap;
  } cases[] = {
      {{100, 200, 500, 600}, 0, true},   // edges touch horizontally
      {{101, 200, 500, 600}, 1, false},
      {{-50, 10, 500, 600}, 1, true},
      {{500, 600, 100, 200}, 2, true},   // edges touch vertically
      {{500, 600, 101, 200}, 3, false},
      {{500, 600, -10, 0}, 3, true},
      {{0, 100, 0, 100}, 4, false},      // no such direction
      {{0, 100, 0, 100}, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Player::RangesOverlap(a, c.direction, c.b), c.overlap) << c.direction;
}

TEST_F(TabOrderTest, NearerRectTakesTheSecondOnATie) {
  const SRect from{0, 100, 0, 100};
  const SRect near{200, 300, 0, 100};
  const SRect far{600, 700, 0, 100};
  const SRect same{-200, -100, 0, 100};
  EXPECT_EQ(&Player::NearerRect(from, near, far), &near);
  EXPECT_EQ(&Player::NearerRect(from, far, near), &near);
  EXPECT_EQ(&Player::NearerRect(from, near, same), &same);
}

}  // namespace
}  // namespace vxm::test
