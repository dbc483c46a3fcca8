// The frame driver: frames per tick, the interval of rate 0, the lateness
// correction of stream sound, automatic quality, the order in which queued
// actions start, and the guards that keep a tick from doing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/display/display_list.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }
  Sprite* Load(int version, uint16_t rate, int frames) {
    tools::MovieBuilder b(version);
    b.FrameRate(rate);
    for (int i = 0; i < frames; ++i) b.tags().FrameEnd();
    bytes_ = b.Build();
    Sprite* s = player_->levelZero();
    s->PushMovieBytes(bytes_.data(), bytes_.size());
    EXPECT_EQ(s->GotoFrame(0, false), 0);
    return s;
  }
  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(FrameDriverTest, RateZeroAdvancesEveryMillisecond) {
  Sprite* s = Load(8, 0, 50);
  EXPECT_EQ(player_->FrameInterval(), 1u);
  player_->now = 0x7FFFFFFFu - 2;  // and across the wrap
  player_->StartFrameClock();
  for (int i = 1; i <= 6; ++i) {
    player_->DoFrame(true);
    EXPECT_EQ(s->currentFrame, i);
    player_->DoFrame(true);  // same millisecond: nothing more
    EXPECT_EQ(s->currentFrame, i);
    ++player_->now;
  }
}

TEST_F(FrameDriverTest, ATickAfterALongPauseAdvancesOneFrameOnly) {
  Sprite* s = Load(8, 0x0C00, 50);
  player_->now = 100;
  player_->StartFrameClock();
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame, 1);
  player_->now += 10 * 83;  // no catch-up without a stream sound
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame, 2);
  player_->now += 82;  // the next frame is due one interval after the late tick
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame, 2);
  player_->now += 1;
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame, 3);
}

// Ticks of the host's frame timer (a tenth of the interval) on the virtual
// clock, from the timer's start: the frames advanced over durationMs.
int FramesOverTicks(RecordingHostPlayer* player, uint32_t start, uint32_t durationMs, uint32_t* tick) {
  player->now = start;
  player->StartFrameClock();
  EXPECT_EQ(player->RestartFrameTimer(), 1);
  *tick = player->timerTicks.back();
  player->DoFrame(true);  // the first frame, at once
  const uint32_t before = player->framesAdvanced;
  for (uint32_t t = *tick; t <= durationMs; t += *tick) {
    player->now = start + t;
    player->DoFrame(true);
  }
  return int(player->framesAdvanced - before);
}

TEST_F(FrameDriverTest, TheFrameRateHoldsOverTenSecondsOfTicks) {
  struct Case {
    uint16_t rate;  // 8.8
    double fps;
    bool wholeInterval;  // the rate's interval is close to whole milliseconds
  };
  // 12 fps once ran at 11.0 to 11.4: each frame was due an interval after
  // the tick that ran it, and ticks come a tenth of an interval apart. The
  // interval is whole milliseconds, so faster rates play at that interval.
  for (const Case& c : {Case{0x0C00, 12.0, true}, Case{0x0780, 7.5, true}, Case{0x1800, 24.0, false},
                        Case{0x1E00, 30.0, false}, Case{0x3C00, 60.0, false}}) {
    delete player_;  // a new player for each movie
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    Load(8, c.rate, 2000);
    for (uint32_t start : {100u, 0x7FFFFFFFu - 3000}) {  // and across the clock wrap
      uint32_t tick = 0;
      const int frames = FramesOverTicks(player_, start, 10000, &tick);
      EXPECT_EQ(tick, player_->FrameInterval() / 10);
      const double expected = 10.0 * 1000.0 / player_->FrameInterval();  // the whole-millisecond interval
      EXPECT_NEAR(frames, expected, expected * 0.01) << c.fps << " fps from " << start;
      if (c.wholeInterval) {
        EXPECT_NEAR(frames, c.fps * 10, c.fps * 10 * 0.01) << c.fps << " fps from " << start;
      }
    }
  }
}

TEST_F(FrameDriverTest, FramesStayOnTheirGridAndALateTickDoesNotShiftIt) {
  Sprite* s = Load(8, 0x0C00, 50);  // 83 ms
  player_->now = 1000;
  player_->StartFrameClock();
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame, 1);
  struct Step {
    uint32_t at;
    int frame;
  };
  // Due at 1083, 1166, 1249, ...: a tick 40 ms late still leaves the next
  // frame due at its own time.
  const Step steps[] = {{1082, 1}, {1083, 2}, {1165, 2}, {1166, 3}, {1289, 4}, {1331, 4}, {1332, 5}};
  for (const Step& step : steps) {
    player_->now = step.at;
    player_->DoFrame(true);
    EXPECT_EQ(s->currentFrame, step.frame) << step.at;
  }
}

TEST_F(FrameDriverTest, FrameEndRepaintsTheStage) {
  Load(8, 0x0C00, 5);
  player_->view = SRect{0, 20, 0, 10};
  player_->displayList().SetBackgroundColor(0xFF000000u, 1);
  player_->now = 10;
  player_->StartFrameClock();
  player_->DoFrame(true);
  ASSERT_NE(player_->offscreenSurface(), nullptr);
  EXPECT_EQ(player_->blits.size(), 1u);
  player_->now += 5;  // between frames: no repaint
  player_->displayList().InvalidateRect(SRect{0, 20, 0, 20});
  player_->DoFrame(true);
  EXPECT_EQ(player_->blits.size(), 1u);
  player_->now += 83;
  player_->DoFrame(true);
  EXPECT_EQ(player_->blits.size(), 2u);
}

TEST_F(FrameDriverTest, PendingPlatformDialogRunsEvenWhenNotPlaying) {
  Load(8, 0x0C00, 5);
  struct DialogPlayer : RecordingHostPlayer {
    using RecordingHostPlayer::RecordingHostPlayer;
    int RunPlatformDialog(uintptr_t a, uintptr_t b, uintptr_t c) override {
      ++runs;
      return int(a + b + c);
    }
    int runs = 0;
  };
  DialogPlayer p(&globals_);
  ASSERT_TRUE(p.Init());
  p.platformDialogPending = true;
  p.DoFrame(true);
  EXPECT_EQ(p.runs, 1);
  EXPECT_FALSE(p.platformDialogPending);
  p.DoFrame(true);
  EXPECT_EQ(p.runs, 1);
  p.platformDialogPending = true;
  p.printing = true;  // printing returns first
  p.DoFrame(true);
  EXPECT_EQ(p.runs, 1);
}

TEST(LatenessCorrectionTest, AddsFramesOnlyForAModerateSteadyLateness) {
  struct Case {
    int32_t ring[4];  // the four slots measured before
    int32_t late;     // this frame's lateness, into the fifth slot
    int32_t soundFrameMs;
    int32_t frames;
    bool ringCleared;
  };
  // interval 83: (83 + 41 + A) / D.
  const Case cases[] = {
      {{5, 5, 5, 5}, 5, 83, 0, true},                 // all below 11
      {{20, 20, 20, 20}, 20, 83, 1, false},           // A = 20: 144 / 83
      {{20, 20, 20, 20}, 5000, 83, 1, false},         // the outlier is the excluded largest
      {{200, 200, 200, 200}, 200, 83, 3, false},      // (124 + 200) / 83
      {{200, 200, 200, 200}, 200, 41, 7, false},      // a shorter sound frame
      {{1500, 1500, 1500, 1500}, 1500, 83, 0, true},  // average 1000 or more
      {{-50, -50, -50, -50}, -50, 83, 0, false},      // early: nothing, nothing cleared
      {{20, 20, 20, 20}, 20, 0, 0, false},            // no samples per frame: no correction
  };
  for (const Case& c : cases) {
    PlayerGlobals globals;
    Player p(&globals);
    ASSERT_TRUE(p.Init());
    for (int i = 0; i < 4; ++i) p.lateness[i] = c.ring[i];
    p.latenessIndex = 4;
    EXPECT_EQ(p.LatenessCorrection(c.late, 83, c.soundFrameMs), c.frames) << c.late << " D=" << c.soundFrameMs;
    bool cleared = true;
    for (int32_t v : p.lateness) cleared = cleared && v == 0;
    EXPECT_EQ(cleared, c.ringCleared) << c.late;
    EXPECT_EQ(p.latenessIndex, 0);
  }
}

TEST(LatenessCorrectionTest, LateFramesDoNotAccumulateFromAnEmptyRing) {
  // One late slot is its own largest: the average is 0 and the ring is
  // cleared again, so steady lateness alone never fills it.
  PlayerGlobals globals;
  Player p(&globals);
  ASSERT_TRUE(p.Init());
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(p.LatenessCorrection(40, 83, 83), 0);
    for (int32_t v : p.lateness) EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(p.latenessIndex, 12 % 5);
}

TEST_F(FrameDriverTest, AutomaticQualityDropsWhenSlowAndReturnsWhenFast) {
  // 'S' took longer than the interval, 'F' less than a quarter, 'N' neither.
  const char* ticks = "SSSSSFFFFFFFFFFFNN";
  const int expected[] = {2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2};
  ASSERT_EQ(std::strlen(ticks), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; ticks[i] != '\0'; ++i) {
    uint32_t elapsed = ticks[i] == 'S' ? 150 : ticks[i] == 'F' ? 10 : 50;
    player_->AdjustAutomaticQuality(elapsed, 100);
    EXPECT_EQ(player_->quality, expected[i]) << i;
  }
  EXPECT_EQ(player_->slowFrames, 5);
  EXPECT_EQ(player_->fastFrames, 11);
  EXPECT_EQ(player_->measuredFrames, 18);
  EXPECT_EQ(player_->framesSinceQualityChange, 3);
}

TEST_F(FrameDriverTest, AutomaticQualityFollowsTheTimeATickTakes) {
  struct SlowTickPlayer : RecordingHostPlayer {
    using RecordingHostPlayer::RecordingHostPlayer;
    // Every read of the clock inside a tick moves it on: the tick seems slow.
    uint32_t ClockNow() override { return (now += step) & kClockMask; }
    uint32_t step = 0;
  };
  SlowTickPlayer p(&globals_);
  ASSERT_TRUE(p.Init());
  tools::MovieBuilder b(8);
  for (int i = 0; i < 50; ++i) b.tags().FrameEnd();
  tools::Bytes bytes = b.Build();
  p.levelZero()->PushMovieBytes(bytes.data(), bytes.size());
  p.levelZero()->GotoFrame(0, false);
  p.autoQuality = true;
  p.StartFrameClock();
  p.step = 100;
  for (int i = 0; i < 6; ++i) p.DoFrame(false);
  EXPECT_EQ(p.slowFrames, 6);
  EXPECT_EQ(p.quality, 0);
  p.autoQuality = false;
  p.DoFrame(false);
  EXPECT_EQ(p.measuredFrames, 6);
}

TEST_F(FrameDriverTest, QueuedInitializeActionsStartBeforeConstructActions) {
  Sprite* s = Load(8, 0x0C00, 5);
  DisplayList& list = player_->displayList();
  static const uint8_t kCode[] = {0};
  ASSERT_TRUE(list.queues[kQueueConstruct]->Add(player_, kCode, 0, s, -1, nullptr));
  ASSERT_TRUE(list.queues[kQueueInitialize]->Add(player_, kCode, 0, s, -1, nullptr));
  EXPECT_EQ(player_->PushPendingQueueContexts(), 1);
  ASSERT_EQ(list.contextDepth, 2);
  EXPECT_EQ(list.contextTop->queue, list.queues[kQueueInitialize]);  // popped first
  EXPECT_EQ(list.contextTop->previous->queue, list.queues[kQueueConstruct]);
  EXPECT_EQ(list.contextTop->ownsQueueAndBlocks, 0);
  list.PopScriptContext();
  list.PopScriptContext();

  struct Case {
    int runningQueue;  // -1: no context runs
    bool construct, initialize;
    int result;
    int pushed;
  };
  const Case cases[] = {
      {-1, true, false, 1, 1},  {-1, false, true, 1, 1},           {-1, false, false, 0, 0},
      {kQueueFrame, true, true, 1, 2}, {kQueueConstruct, true, true, 1, 1}, {kQueueLoading, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    for (ActionQueue* q : list.queues) q->Clear();
    if (c.runningQueue >= 0) {
      auto* running = new (player_->collector()) ScriptContext(player_);
      running->queue = list.queues[c.runningQueue];
      running->ownsQueueAndBlocks = 0;
      list.PushScriptContext(running);
    }
    if (c.construct) list.queues[kQueueConstruct]->Add(player_, kCode, 0, s, -1, nullptr);
    if (c.initialize) list.queues[kQueueInitialize]->Add(player_, kCode, 0, s, -1, nullptr);
    int before = list.contextDepth;
    EXPECT_EQ(player_->PushPendingQueueContexts(), c.result) << c.runningQueue;
    EXPECT_EQ(list.contextDepth - before, c.pushed) << c.runningQueue;
    while (list.contextTop != nullptr) list.PopScriptContext();
  }
  player_->abortFlag = true;
  list.queues[kQueueInitialize]->Add(player_, kCode, 0, s, -1, nullptr);
  EXPECT_EQ(player_->PushPendingQueueContexts(), 0);
  EXPECT_EQ(list.contextDepth, 0);
}

}  // namespace
}  // namespace vxm::test

#include "platform/audio/wave_out.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_sound.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

// A 10 fps movie of constant-level stream blocks played through the mixer
// on the null device in virtual time; the player ticks only when the test
// says so, so the sound can run ahead of the timeline.
class StreamLeadTest : public ::testing::Test {
 protected:
  static constexpr int kBlock = 4410;
  void SetUp() override { BeginSoundRecording(); }
  void TearDown() override {
    delete player_;
    EndSoundRecording();
  }
  Sprite* Start(int version) {
    tools::MovieBuilder b(version);
    b.FrameRate(0x0A00);
    b.tags().Tag(tools::EncodeStreamSoundHead(18, 0x3E, 0x3E, kBlock));
    tools::Bytes block(kBlock * 2, 0x10);
    for (int k = 0; k < 80; ++k) b.tags().Tag(tools::EncodeStreamSoundBlock(block)).FrameEnd();
    bytes_ = b.Build();
    player_ = new RecordingHostPlayer(&globals_);
    EXPECT_TRUE(player_->Init());
    player_->now = 1000;
    EXPECT_TRUE(player_->PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    Sprite* s = player_->levelZero();
    EXPECT_NE(s->LeadingStreamChannel(), nullptr);
    return s;
  }
  // The sound plays on for ms while the player is not ticked.
  void SoundOnly(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 10) {
      AdvanceSoundTime(10);
      player_->now += 10;
    }
  }
  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(StreamLeadTest, ATickAdvancesAsManyFramesAsTheSoundIsAhead) {
  Sprite* s = Start(5);
  player_->DoFrame(true);
  int32_t before = s->currentFrame;
  SoundOnly(400);
  int32_t ahead = s->StreamFramesAhead();
  ASSERT_GE(ahead, 2);
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame - before, ahead);
  EXPECT_EQ(player_->nextFrameTime, int32_t(player_->now + 100));  // from the tick's start
  // The sound has not moved on: the next tick advances nothing.
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame - before, ahead);
}

TEST_F(StreamLeadTest, CatchUpIsCappedPerTick) {
  Sprite* s = Start(5);
  player_->DoFrame(true);
  int32_t before = s->currentFrame;
  SoundOnly(3000);
  ASSERT_GT(s->StreamFramesAhead(), Player::kMaxCatchUpFrames);
  player_->DoFrame(true);
  EXPECT_EQ(s->currentFrame - before, Player::kMaxCatchUpFrames);
  player_->DoFrame(true);  // the rest on the following ticks
  EXPECT_GT(s->currentFrame - before, Player::kMaxCatchUpFrames);
}

}  // namespace
}  // namespace vxm::test
