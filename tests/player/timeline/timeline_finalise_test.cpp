// Timelines that nothing holds any more are finalised by a collector sweep
// together with the objects they count: in whatever order the sweep takes
// them, none may reach one that it already freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/core/memory/gc_test_support.h"

namespace vxm::test {
namespace {

// Sprites held by nothing (not even the stack): each with its script
// object and an init object; only their weak handles are kept, hidden.
__attribute__((noinline)) void MakeLooseSprites(Player* p, int n, std::vector<uintptr_t>* handles) {
  for (int i = 0; i < n; ++i) {
    auto* s = new (p->collector()) Sprite(p);
    ScriptObject* init = NewScriptObject(*p, 4);
    if (s == nullptr || init == nullptr || s->scriptObject == nullptr) continue;
    init->AddRef();
    GcStore(static_cast<TimelineThread*>(s), &s->initObject, init);
    s->GetWeakHandle()->AddRef();
    handles->push_back(gctest::Hide(s->GetWeakHandle()));
  }
}

class TimelineFinaliseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override {
    for (uintptr_t h : handles_) gctest::Reveal<WeakHandle>(h)->Release();
    delete player_;
  }
  int LiveTimelines() { return player_->displayList().timelines.Count(); }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  std::vector<uintptr_t> handles_;
};

TEST_F(TimelineFinaliseTest, LooseSpritesGoInOneSweepWithTheirObjects) {
  int before = LiveTimelines();
  MakeLooseSprites(player_, 64, &handles_);
  ASSERT_EQ(handles_.size(), 64u);
  gctest::ScrubStack();
  player_->collector()->Collect();
  player_->collector()->Collect();
  // A stray word on the stack may keep one alive (the scan is
  // conservative); every other one is gone, and the list holds exactly the
  // survivors.
  int survivors = 0;
  for (uintptr_t h : handles_) survivors += gctest::Reveal<WeakHandle>(h)->sprite != nullptr;
  EXPECT_LE(survivors, 2);
  EXPECT_EQ(LiveTimelines(), before + survivors);
}

TEST_F(TimelineFinaliseTest, LooseSpritesOutliveTheirPlayer) {
  MakeLooseSprites(player_, 16, &handles_);
  gctest::ScrubStack();
  // The player goes first; its collector finalises the sprites last.
  for (uintptr_t h : handles_) gctest::Reveal<WeakHandle>(h)->Release();
  handles_.clear();
  delete player_;
  player_ = nullptr;
}

}  // namespace
}  // namespace vxm::test
