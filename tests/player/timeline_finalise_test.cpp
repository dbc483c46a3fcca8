// Timelines that nothing holds any more are finalised by a collector sweep
// together with the objects they count: in whatever order the sweep takes
// them, none may reach one that it already freed.
#include <gtest/gtest.h>

#include "core/garbage_collector.h"
#include "core/script_object.h"
#include "player/player.h"
#include "player/sprite.h"

namespace vxm::test {
namespace {

class TimelineFinaliseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // Sprites held by nothing but their own script objects (and theirs by
  // the sprites), with init objects, in no level list.
  void MakeLooseSprites(int n) {
    for (int i = 0; i < n; ++i) {
      auto* s = new (player_->collector()) Sprite(player_);
      ASSERT_NE(s, nullptr);
      ASSERT_NE(s->scriptObject, nullptr);
      ScriptObject* init = NewScriptObject(*player_, 4);
      ASSERT_NE(init, nullptr);
      init->AddRef();
      GcStore(static_cast<TimelineThread*>(s), &s->initObject, init);
    }
  }
  int LiveTimelines() { return player_->displayList().timelines.Count(); }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

TEST_F(TimelineFinaliseTest, LooseSpritesGoInOneSweepWithTheirObjects) {
  int before = LiveTimelines();
  MakeLooseSprites(64);  // allocation may already sweep some
  player_->collector()->CleanStack();
  player_->collector()->Collect();
  player_->collector()->Collect();
  EXPECT_EQ(LiveTimelines(), before);
}

TEST_F(TimelineFinaliseTest, LooseSpritesOutliveTheirPlayer) {
  MakeLooseSprites(16);
  // The player goes first; its collector finalises the sprites last.
  delete player_;
  player_ = nullptr;
}

}  // namespace
}  // namespace vxm::test
