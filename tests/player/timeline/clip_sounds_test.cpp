// Stopping the clips' sounds: the frame timer stops when it runs, and the
// sounds stop whether or not it ran (a reset of a stopped player too).
#include <gtest/gtest.h>

#include "media/sound/sound_mixer.h"
#include "platform/audio/wave_out.h"
#include "player/player.h"
#include "player/timeline/sound_service.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;

uint32_t FixedClock() { return 1000; }

class TimerCountingPlayer : public RecordingHostPlayer {
 public:
  explicit TimerCountingPlayer(PlayerGlobals* g) : RecordingHostPlayer(g) {}
  int StopFrameTimer() override {
    ++timerStops;
    return 1;
  }
  int timerStops = 0;
};

class ClipSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    NullWaveOut::SetVirtualTime(true);
    NullWaveOut::SetCaps(kWaveCapsAll);
    NullWaveOut::SetOpenFails(false);
    mixer_.SetClock(&FixedClock);
    mixer_.SetTimerEnabled(false);
    mixer_.Init();
    player_ = new TimerCountingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    // The player's globals installed their own mixer: ours takes its place.
    previous_ = ProcessMixer();
    SetProcessMixer(&mixer_);
  }
  void TearDown() override {
    SetProcessMixer(previous_);
    delete player_;
    mixer_.Shutdown();
  }

  // Level 0 shows frame 1, which starts a one-second event sound. The frame
  // clock is not started.
  void ShowSoundMovie() {
    Bytes pcm(44100 * 2, 0x10);
    tools::MovieBuilder b;
    b.tags().Tag(tools::EncodeSound(tools::SoundDef{7, 0x3E, 44100, 0, pcm}));
    b.tags().Tag(tools::EncodeSoundStart(7, {})).FrameEnd();
    movie_ = b.Build();
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(root->PushMovieBytes(movie_.data(), movie_.size()));
    ASSERT_EQ(root->GotoFrame(0, false), 0);
    ASSERT_EQ(mixer_.LiveChannels(), 1);
  }

  PlayerGlobals globals_;
  SoundMixer mixer_;
  SoundMixer* previous_ = nullptr;
  TimerCountingPlayer* player_ = nullptr;
  Bytes movie_;
};

TEST_F(ClipSoundsTest, SoundsStopWhetherOrNotTheFrameTimerRan) {
  for (bool timerRunning : {true, false}) {
    SCOPED_TRACE(timerRunning ? "timer running" : "timer stopped");
    TearDown();
    SetUp();
    ShowSoundMovie();
    player_->playing = timerRunning;
    player_->StopClipSounds();
    EXPECT_EQ(mixer_.LiveChannels(), 0);
    EXPECT_EQ(player_->timerStops, timerRunning ? 1 : 0);
    EXPECT_FALSE(player_->playing);
  }
}

TEST_F(ClipSoundsTest, ResetOfAStoppedPlayerLeavesNoSoundPlaying) {
  ShowSoundMovie();
  ASSERT_FALSE(player_->playing);  // stopped: no frame timer runs
  player_->Reset();
  EXPECT_EQ(mixer_.LiveChannels(), 0);
}

}  // namespace
}  // namespace vxm::test
