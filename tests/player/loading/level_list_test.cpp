// The player's level list and detached movies: any level number, the order
// of new levels, lookups from any sprite, destruction and collection.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/core/memory/gc_test_support.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using gctest::Hide;
using gctest::Reveal;

// Each test gets an initialised player with level 0 already on the list, though no movie has been
// opened. Tests build the list through SetLevel and NewDetachedMovie and read it back by following
// nextLevel, the link that both levels and detached movies use.
class LevelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // The sprite is allocated from the player's collector and is on no list until SetLevel puts it
  // there.
  Sprite* NewSprite() { return new (player_->collector()) Sprite(player_); }

  // Returns the depths in link order, so a test can compare contents and order at once. A null
  // first gives an empty vector.
  std::vector<int32_t> LevelNumbers(Sprite* first) const {
    std::vector<int32_t> out;
    for (Sprite* s = first; s != nullptr; s = s->nextLevel) out.push_back(s->depth);
    return out;
  }

  // Declared as a member so that it outlives the player built on it, which TearDown deletes first.
  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

// A new level goes in right behind level 0, so the list is ordered by insertion, not by number:
// adding 16, 1000, 15999 gives 0, 15999, 1000, 16. Setting a number already in use drops the old
// sprite and inserts the new one at the front: 4, 9, 4 gives 0, 4, 9.
TEST_F(LevelListTest, AnyLevelNumberIsKeptAndNewLevelsFollowLevelZero) {
  struct Case {
    std::vector<int32_t> added;
    std::vector<int32_t> order;  // the list from level 0 afterwards
  };
  const Case cases[] = {
      {{5, 3}, {0, 3, 5}},
      {{16, 1000, 15999}, {0, 15999, 1000, 16}},
      {{0x7efffffd, 2, 0x7efffffd}, {0, 0x7efffffd, 2}},  // added again: moved to the front
      {{4, 9, 4}, {0, 4, 9}},
  };
  for (const Case& c : cases) {
    std::vector<Sprite*> made;
    for (int32_t n : c.added) {
      Sprite* s = NewSprite();
      ASSERT_NE(s, nullptr);
      player_->SetLevel(n, s);
      made.push_back(s);
    }
    EXPECT_EQ(LevelNumbers(player_->firstLevel()), c.order);
    EXPECT_EQ(player_->firstLevel(), player_->levelZero());
    for (size_t i = 0; i < made.size(); ++i) {
      bool replacedLater = false;
      // For 4, 9, 4 this is true for the first sprite alone, as the third entry takes its number.
      // That sprite is still readable below because SetLevel unlinks the one it replaces without
      // destroying it.
      for (size_t j = i + 1; j < made.size(); ++j) replacedLater |= c.added[j] == c.added[i];
      if (replacedLater) {
        EXPECT_EQ(made[i]->nextLevel, nullptr) << "a replaced level is unlinked";
        EXPECT_NE(player_->FindLevel(c.added[i]), made[i]);
      } else {
        EXPECT_EQ(player_->FindLevel(c.added[i]), made[i]) << c.added[i];
      }
    }
    EXPECT_EQ(player_->FindLevel(7), nullptr);
    EXPECT_EQ(player_->FindLevel(-1), nullptr);
    // Brings the list back to level 0 alone, which the next case relies on as its starting point.
    player_->DestroyLevels();
    EXPECT_EQ(LevelNumbers(player_->firstLevel()), std::vector<int32_t>{0});
  }
}

// The static lookup follows nextLevel from the sprite it is given, that sprite included, and never
// looks back. A caller that wants the whole list must start from level 0.
TEST_F(LevelListTest, FindLevelWalksFromTheGivenSprite) {
  Sprite* five = NewSprite();
  Sprite* three = NewSprite();
  player_->SetLevel(5, five);
  player_->SetLevel(3, three);  // list: 0, 3, 5
  EXPECT_EQ(Player::FindLevel(three, 5), five);
  EXPECT_EQ(Player::FindLevel(three, 3), three);
  EXPECT_EQ(Player::FindLevel(five, 3), nullptr) << "3 comes before 5";
  EXPECT_EQ(Player::FindLevel(five, 0), nullptr);
  EXPECT_EQ(Player::FindLevel(nullptr, 0), nullptr);
  EXPECT_EQ(Player::FindLevel(player_->levelZero(), 5), five);
}

TEST_F(LevelListTest, UnlinkingMendsTheListAndLevelZeroStaysTheHead) {
  Sprite* a = NewSprite();
  Sprite* b = NewSprite();
  Sprite* c = NewSprite();
  player_->SetLevel(1, a);
  player_->SetLevel(2, b);
  player_->SetLevel(3, c);  // 0, 3, 2, 1
  // A null sprite takes the level off the list but leaves the sprite alive, so b can still be
  // inspected here and has to be deleted at the end of the test.
  player_->SetLevel(2, nullptr);
  EXPECT_EQ(LevelNumbers(player_->firstLevel()), (std::vector<int32_t>{0, 3, 1}));
  EXPECT_EQ(b->nextLevel, nullptr);
  EXPECT_FALSE(player_->UnlinkLevel(b));
  delete c;  // a destroyed level leaves the list by itself
  EXPECT_EQ(LevelNumbers(player_->firstLevel()), (std::vector<int32_t>{0, 1}));
  // Kept in a local because levelZero() returns null once level 0 is unlinked. The other levels
  // can still be found in the meantime.
  Sprite* level0 = player_->levelZero();
  player_->SetLevel(0, nullptr);
  EXPECT_EQ(player_->levelZero(), nullptr);
  EXPECT_EQ(player_->FindLevel(1), a);
  player_->SetLevel(0, level0);  // back at the head
  EXPECT_EQ(LevelNumbers(player_->firstLevel()), (std::vector<int32_t>{0, 1}));
  delete b;
}

TEST_F(LevelListTest, DestroyLevelsKeepsLevelZeroUnloadedAndDestroysDetachedMovies) {
  tools::MovieBuilder builder(8);
  builder.tags().FrameEnd();
  tools::Bytes bytes = builder.Build();
  Sprite* level0 = player_->levelZero();
  // Gives level 0 a buffer first, so that finding it null after DestroyLevels proves an unload.
  ASSERT_TRUE(level0->PushMovieBytes(bytes.data(), bytes.size()));
  ASSERT_NE(level0->buffer, nullptr);
  player_->SetLevel(40000, NewSprite());
  Sprite* detached = player_->NewDetachedMovie(12);
  ASSERT_NE(detached, nullptr);
  EXPECT_TRUE(detached->notDisplayed);
  EXPECT_EQ(detached->depth, 12);
  EXPECT_EQ(player_->firstDetachedMovie(), detached);
  EXPECT_EQ(player_->FindLevel(12), nullptr) << "detached movies are not levels";
  WeakHandle* handle = detached->GetWeakHandle();
  // The added reference keeps the handle valid after its sprite is destroyed. The handle's sprite
  // field then reads null, which is how the destruction is seen without touching freed memory.
  handle->AddRef();

  player_->DestroyLevels();
  EXPECT_EQ(player_->levelZero(), level0);
  EXPECT_EQ(level0->buffer, nullptr) << "level 0 is unloaded";
  EXPECT_EQ(LevelNumbers(player_->firstLevel()), std::vector<int32_t>{0});
  EXPECT_EQ(player_->firstDetachedMovie(), nullptr);
  EXPECT_EQ(handle->sprite, nullptr) << "the detached movie was destroyed";
  handle->Release();
}

TEST_F(LevelListTest, DetachedMoviesStackNewestFirstAndAreFoundByUrl) {
  Sprite* first = player_->NewDetachedMovie(100);
  Sprite* second = player_->NewDetachedMovie(101);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LevelNumbers(player_->firstDetachedMovie()), (std::vector<int32_t>{101, 100}));
  // No movie is loaded here, so the url is filled in by hand. The match is the older movie, second
  // on the list, so the search has to go past 101, and level receives the depth of the sprite
  // found.
  first->url = static_cast<char*>(MemAlloc(16));
  std::snprintf(first->url, 16, "lib.vxm");
  int level = -1;
  EXPECT_EQ(player_->FindLoadedMovieByUrl("lib.vxm", &level), first);
  EXPECT_EQ(level, 100);
  EXPECT_EQ(player_->FindLoadedMovieByUrl("other.vxm", &level), nullptr);
}

// Makes the sprites out of sight of the stack: only the lists hold them.
__attribute__((noinline)) void MakeHidden(Player* p, uintptr_t* level, uintptr_t* detached) {
  auto* s = new (p->collector()) Sprite(p);
  p->SetLevel(0x7efffffd, s);
  // This reference holds the handle, not the sprite, so it cannot itself be what keeps the sprite
  // alive.
  s->GetWeakHandle()->AddRef();
  *level = Hide(s->GetWeakHandle());
  Sprite* d = p->NewDetachedMovie(3);
  d->GetWeakHandle()->AddRef();
  *detached = Hide(d->GetWeakHandle());
}

TEST_F(LevelListTest, TheListsKeepTheirSpritesThroughACollection) {
  uintptr_t level = 0, detached = 0;
  MakeHidden(player_, &level, &detached);
  // Clears what MakeHidden's calls left on the stack, since a stale pointer there could keep a
  // sprite alive and hide a list that fails to hold it. The handles are revealed after the
  // collection for the same reason.
  gctest::ScrubStack();
  player_->collector()->Collect();
  auto* levelHandle = Reveal<WeakHandle>(level);
  auto* detachedHandle = Reveal<WeakHandle>(detached);
  EXPECT_NE(levelHandle->sprite, nullptr);
  EXPECT_NE(detachedHandle->sprite, nullptr);
  EXPECT_EQ(player_->FindLevel(0x7efffffd), levelHandle->sprite);
  levelHandle->Release();
  detachedHandle->Release();
}

}  // namespace
}  // namespace vxm::test
