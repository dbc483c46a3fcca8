// Small records of the player: text bindings, loopback ports, boolean
// values, focus records, the running security context and level 0 control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/script/script_object.h"
#include "core/script/script_value.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

std::vector<BoundTextField*> Chain(const TextBindings& b, const char* name) {
  std::vector<BoundTextField*> out;
  for (BoundTextField* f = b.First(name); f != nullptr; f = f->nextBinding) out.push_back(f);
  return out;
}

TEST(TextBindingsTest, ChainsPerNameNewestFirstAndRemovalUnlinks) {
  TextBindings b;
  BoundTextField f1, f2, f3, other;
  char name[] = "score";
  ASSERT_TRUE(b.Add(name, &f1));
  name[0] = 'X';  // the table keeps its own copy of the name
  EXPECT_EQ(b.First("score"), &f1);
  ASSERT_TRUE(b.Add("score", &f2));
  ASSERT_TRUE(b.Add("score", &f3));
  ASSERT_TRUE(b.Add("lives", &other));
  EXPECT_EQ(Chain(b, "score"), (std::vector<BoundTextField*>{&f3, &f2, &f1}));
  EXPECT_EQ(b.Count(), 2u);
  b.Remove("score", &f2);  // middle
  EXPECT_EQ(Chain(b, "score"), (std::vector<BoundTextField*>{&f3, &f1}));
  EXPECT_EQ(f2.nextBinding, nullptr);
  b.Remove("score", &f3);  // head: the next becomes the head
  EXPECT_EQ(Chain(b, "score"), (std::vector<BoundTextField*>{&f1}));
  b.Remove("score", &other);  // not bound to that name: nothing
  EXPECT_EQ(Chain(b, "score"), (std::vector<BoundTextField*>{&f1}));
  b.Remove("score", &f1);  // the only field: the name goes
  EXPECT_EQ(b.First("score"), nullptr);
  EXPECT_EQ(b.Count(), 1u);
  b.Remove("nothing", &f1);
  EXPECT_EQ(Chain(b, "lives"), (std::vector<BoundTextField*>{&other}));
}

class CountedConnection : public LoopbackConnection {
 public:
  explicit CountedConnection(int* destroyed) : destroyed_(destroyed) {}
  ~CountedConnection() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(LoopbackPortsTest, CloseDestroysTheConnectionAndFreesTheEmptyArray) {
  int destroyed = 0;
  LoopbackPorts ports;
  auto* a = new CountedConnection(&destroyed);
  auto* b = new CountedConnection(&destroyed);
  ASSERT_TRUE(ports.Add(7, a));
  ASSERT_TRUE(ports.Add(9, b));
  EXPECT_FALSE(ports.Add(7, new CountedConnection(&destroyed)));  // id taken: destroyed
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ports.Find(9), b);
  EXPECT_EQ(ports.Find(8), nullptr);
  EXPECT_FALSE(ports.Close(8));
  EXPECT_EQ(ports.count(), 2);
  EXPECT_TRUE(ports.Close(7));
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(ports.Find(7), nullptr);
  EXPECT_EQ(ports.Find(9), b);
  EXPECT_TRUE(ports.Close(9));
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(ports.count(), 0);
  EXPECT_FALSE(ports.Close(9));
  ASSERT_TRUE(ports.Add(1, new CountedConnection(&destroyed)));
  // The rest go with the player.
}

TEST(PlayerRecordsTest, BooleanValuesAndFocusRecords) {
  struct Case {
    ScriptValue value;
    bool boolean;
  };
  const Case cases[] = {{ScriptValue::Bool(true), true},
                        {ScriptValue::Bool(false), true},
                        {ScriptValue::Undefined(), false},
                        {ScriptValue{}, false}};
  for (const Case& c : cases) EXPECT_EQ(ValueIsBoolean(c.value), c.boolean) << c.value.word;

  FocusRecord from;
  from.bounds = SRect{1, 2, 3, 4};
  FocusRecord to;
  to.Assign(&from);
  EXPECT_EQ(to.bounds.xmax, 2);
  to.Assign(nullptr);
  EXPECT_EQ(to.bounds.ymax, 4);
}

class PlayerLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::MovieBuilder b(8);
    for (int i = 0; i < 6; ++i) b.tags().FrameEnd();
    bytes_ = b.Build();
    ASSERT_TRUE(player_->PlayRootMovieBytes(bytes_.data(), bytes_.size()));
  }
  void TearDown() override { delete player_; }
  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(PlayerLevelsTest, RootMovieBytesStartTheClockAndTheTimer) {
  EXPECT_TRUE(player_->playing);
  EXPECT_EQ(player_->levelZero()->currentFrame, 0);
  ASSERT_EQ(player_->timerTicks.size(), 1u);
  EXPECT_EQ(player_->timerTicks[0], 8u);
  uint8_t garbage[] = {'x', 'y', 'z', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  RecordingHostPlayer other(&globals_);
  ASSERT_TRUE(other.Init());
  EXPECT_FALSE(other.PlayRootMovieBytes(garbage, sizeof(garbage)));
  EXPECT_FALSE(other.playing);
}

TEST_F(PlayerLevelsTest, GotoRootFrameStopsThereAndPaintsUnlessAScriptRuns) {
  player_->view = SRect{0, 30, 0, 20};
  ASSERT_EQ(player_->EnsureOffscreenSurface(false), 1);  // the stage is dirty now
  player_->scriptNesting = 1;
  player_->GotoRootFrame(2);
  Sprite* s = player_->levelZero();
  EXPECT_EQ(s->currentFrame, 2);
  EXPECT_EQ(s->flags & kTlPlaying, 0);
  EXPECT_TRUE(player_->invalidated.empty());
  player_->scriptNesting = 0;
  player_->GotoRootFrame(4);
  EXPECT_EQ(s->currentFrame, 4);
  EXPECT_EQ(player_->invalidated.size(), 1u);
}

TEST_F(PlayerLevelsTest, DestroyLevelsKeepsAnEmptyLevelZero) {
  auto* level2 = new (player_->collector()) Sprite(player_);
  player_->SetLevel(2, level2);
  EXPECT_EQ(player_->FindLevel(2), level2);
  EXPECT_EQ(player_->FindLevel(5), nullptr);
  EXPECT_EQ(player_->FindLevel(99), nullptr);
  player_->DestroyLevels();
  EXPECT_EQ(player_->FindLevel(2), nullptr);
  ASSERT_NE(player_->levelZero(), nullptr);
  EXPECT_FALSE(player_->levelZero()->headerRead);
}

TEST_F(PlayerLevelsTest, RunningSecurityContextAndThePageDomain) {
  SecurityContext a, b;
  EXPECT_EQ(player_->RunningContext(), nullptr);
  player_->SetCurrentSecurityContext(&a);
  player_->SetCurrentDomainRecord(&b);
  EXPECT_EQ(player_->RunningContext(), &a);
  EXPECT_EQ(player_->currentDomainRecord(), &b);
  int none = 0;
  EXPECT_EQ(player_->GetHostSecurityDomain(&none, false), nullptr);  // the default host has no page
  EXPECT_EQ(none, 1);
  none = 0;
  EXPECT_EQ(player_->GetHostSecurityDomain(&none, true), nullptr);
  EXPECT_EQ(none, 1);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST(PlayerRecordsTest, PlaceholderNamesMapAndHostCallStateSurviveCollections) {
  PlayerGlobals globals;
  struct BrowserPlayer : Player {
    using Player::Player;
    int OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData, int32_t postLength, int method,
                         int reserved) override {
      opened = std::string(url) + "|" + target + "|" + std::to_string(postLength) + "|" + std::to_string(method) +
               "|" + std::to_string(reserved);
      (void)postData;
      return 1;
    }
    std::string opened;
  };
  BrowserPlayer p(&globals);
  ASSERT_TRUE(p.Init());
  ScriptObject* dead = p.deadEntryPlaceholder();
  NameMap* changed = p.changedVariables();
  ASSERT_NE(dead, nullptr);
  ASSERT_NE(changed, nullptr);
  ExternalInterfaceState* state = p.GetExternalInterfaceState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->player, &p);
  EXPECT_EQ(state->initialised, 0u);
  EXPECT_EQ(p.GetExternalInterfaceState(), state);  // made once
  EXPECT_EQ(dead->refCount(), 1);  // held by the player: the zero count table never reaps it
  p.collector()->ReapZeroCountTable();
  EXPECT_EQ(p.deadEntryPlaceholder(), dead);
  EXPECT_EQ(dead->refCount(), 1);
  EXPECT_EQ(p.OpenUrlInWindow("http://h.test/", "_blank", nullptr, 0, 1), 1);
  EXPECT_EQ(p.opened, "http://h.test/|_blank|0|1|0");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Clips the collector still holds when the player goes (removed from the
// stage, not yet collected) are finalised after the display list and the
// player core are gone; they must not reach either.
TEST(PlayerTeardownTest, ClipsLeftToTheCollectorOutliveTheDisplayListSafely) {
  PlayerGlobals globals;
  auto* p = new Player(&globals);
  ASSERT_TRUE(p->Init());
  tools::MovieBuilder b(8);
  for (int i = 0; i < 3; ++i) b.tags().FrameEnd();
  tools::Bytes bytes = b.Build();
  {
    // The sprites are held while they are made (a collection may run at
    // any allocation) and let go together just before the player goes.
    Sprite* held[4] = {};
    GcRoot root(p->collector(), held, sizeof(held));
    for (int i = 0; i < 3; ++i) {
      auto* loose = new (p->collector()) Sprite(p);
      held[i] = loose;
      ASSERT_TRUE(loose->PushMovieBytes(bytes.data(), bytes.size()));
      loose->GotoFrame(1, false);
    }
    auto* level4 = new (p->collector()) Sprite(p);
    held[3] = level4;
    p->SetLevel(4, level4);
    p->SetLevel(4, nullptr);  // dropped from its level: only the collector has it now
    EXPECT_GE(p->displayList().timelines.Count(), 5);
  }
  delete p;  // ASan: no use of the freed display list or player
  EXPECT_FALSE(globals.initialised());
}

}  // namespace
}  // namespace vxm::test
