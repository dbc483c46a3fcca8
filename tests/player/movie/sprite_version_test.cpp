// The version of a sprite's movie: the stored one once the header has come,
// before it the newest rules for a movie inside no other, else the version
// of the movie above it (from 6; 0 below), and a clip's is its movie's. The
// answer follows at once when a movie gets its header or loses it.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;

class SpriteVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override {
    for (Sprite* s : made_) {
      s->displayObject = nullptr;
      delete s;
    }
    for (DisplayObject* o : placed_) delete o;
    delete player_;
  }

  static Bytes Movie(int version) {
    tools::MovieBuilder b(version);
    b.tags().FrameEnd();
    return b.Build();
  }
  // A movie of the version on level 0 (none: no header).
  void StartLevelZero(int version) {
    if (version == 0) return;
    level0_ = Movie(version);
    ASSERT_TRUE(player_->levelZero()->PushMovieBytes(level0_.data(), level0_.size()));
    ASSERT_EQ(player_->levelZero()->GotoFrame(0, false), 0);
  }
  // A root movie without header; placed below level 0's display object when asked.
  Sprite* NewMovie(bool placed) {
    auto* s = new (player_->collector()) Sprite(player_);
    made_.push_back(s);
    if (placed) {
      auto* o = new (player_->collector()) DisplayObject();
      o->parent = player_->levelZero()->displayObject;
      placed_.push_back(o);
      s->displayObject = o;
    }
    return s;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  Bytes level0_;
  std::vector<Sprite*> made_;
  std::vector<DisplayObject*> placed_;
};

TEST_F(SpriteVersionTest, AMovieWithoutHeaderTakesItsVersionFromWhereItIs) {
  struct Case {
    const char* what;
    int levelZeroVersion;  // 0: level 0 without header
    bool placed;           // below level 0's display object
    int expected;
  } cases[] = {
      {"not placed", 0, false, 8},
      {"not placed, level 0 of version 5", 5, false, 8},
      {"below a version-7 movie", 7, true, 7},
      {"below a version-6 movie", 6, true, 6},
      {"below a version-5 movie", 5, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    made_.clear();
    placed_.clear();
    SetUp();
    StartLevelZero(c.levelZeroVersion);
    if (c.placed) {
      ASSERT_NE(player_->levelZero()->displayObject, nullptr);
    }
    Sprite* s = NewMovie(c.placed);
    EXPECT_EQ(s->CachedVersion(), c.expected);
    EXPECT_EQ(s->MovieVersion(), c.expected);
    EXPECT_EQ(s->GetVersion(), c.expected);
  }
}

TEST_F(SpriteVersionTest, TheAnswerFollowsWhenAMovieGetsOrLosesItsHeader) {
  StartLevelZero(7);
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed" : "not placed");
    Sprite* s = NewMovie(placed);
    // A clip of that movie answers with its movie.
    auto* clip = new (player_->collector()) Sprite(player_);
    made_.push_back(clip);
    clip->movie = s;
    const int before = placed ? 7 : 8;
    EXPECT_EQ(s->CachedVersion(), before);
    EXPECT_EQ(clip->CachedVersion(), before);
    // Unloading a placed movie takes its display object too: only the
    // unplaced one goes through headers of two versions.
    for (int version : placed ? std::vector<int>{9} : std::vector<int>{4, 9}) {
      SCOPED_TRACE(version);
      Bytes file = Movie(version);
      ASSERT_TRUE(s->PushMovieBytes(file.data(), file.size()));
      EXPECT_EQ(s->CachedVersion(), version);
      EXPECT_EQ(clip->CachedVersion(), version);
      if (placed) continue;
      s->Unload();
      EXPECT_EQ(s->CachedVersion(), before);
      EXPECT_EQ(clip->CachedVersion(), before);
    }
  }
}

}  // namespace
}  // namespace vxm::test
