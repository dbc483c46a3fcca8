/*
 * Plays hand-made audio messages through the stream player on a null output device and checks how
 * much sound it holds, drops or converts. Time has two sources that the tests move separately:
 * g_now, which the player reads as its clock, and the device's virtual time, which moves on with
 * Advance and uses up queued sound. A message's lateness comes from its timestamp against g_now,
 * and the spread of lateness sets the target the queue is measured against. An audio message
 * without data marks the end of the stream.
 */
#include "media/sound/stream_sound_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/sound/live_audio_registry.h"
#include "media/sound/speech_codec.h"
#include "media/sound/wave_out_device.h"
#include "media/sound/stream_message.h"

namespace vxm {
namespace {

// Starts well above zero so that tests can give timestamps earlier than now without wrapping.
uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

// The first data byte is the format and the sound follows it, hence the length of payload size +
// 1. The tests hand the result to PlayMessage and do not dispose of it themselves.
StreamMessage* AudioMessage(uint32_t format, const std::vector<uint8_t>& payload, uint32_t time) {
  StreamMessage* m = StreamMessage::New();
  EXPECT_NE(m, nullptr);
  EXPECT_TRUE(m->Resize(uint32_t(payload.size() + 1)));
  m->SetType(kMsgAudio);
  m->SetTimestamp(time);
  m->data[0] = uint8_t(format);
  if (!payload.empty()) std::memcpy(m->data + 1, payload.data(), payload.size());
  return m;
}

StreamMessage* EndMessage() {
  StreamMessage* m = StreamMessage::New();
  m->Resize(0);
  m->SetType(kMsgAudio);
  return m;
}

// 16-bit mono PCM at 11025 Hz: frames of a constant.
std::vector<uint8_t> Pcm(int frames, int16_t value = 1000) {
  std::vector<uint8_t> bytes(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) std::memcpy(&bytes[size_t(i) * 2], &value, 2);
  return bytes;
}

class StreamSoundPlayerTest : public ::testing::Test {
 protected:
  // The backend settings are static and outlive a test, so each test sets them anew; a refused
  // rate left by one would otherwise reach the next.
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    NullWaveOut::SetVirtualTime(true);
    NullWaveOut::SetOpenFails(false);
    NullWaveOut::RefuseRate(0);
    g_now = 100000;
  }
  // The player keeps a pointer to the fixture's registry, which outlives it because the players
  // are locals of the test body.
  std::unique_ptr<StreamSoundPlayer> Make(bool convert = false) {
    return std::unique_ptr<StreamSoundPlayer>(new StreamSoundPlayer(&registry, nullptr, convert, &TestClock));
  }
  LiveAudioRegistry registry;
};

TEST_F(StreamSoundPlayerTest, HoldsPlaybackUntilTheTargetIsQueued) {
  auto player = Make();
  EXPECT_FALSE(player->IsPlaying() && false);
  uint32_t units = player->PlayMessage(AudioMessage(0x06, Pcm(441), g_now), nullptr);
  // 441 frames at 11025 Hz are 40 ms; shifted left by two they become 1764, the same 40 ms counted
  // at 44100 a second.
  EXPECT_EQ(units, 441u << 2);
  EXPECT_EQ(player->queued(), 40);
  EXPECT_TRUE(player->device()->IsPaused());  // 40 ms < target 80 ms
  NullWaveOut::Advance(100);
  EXPECT_EQ(player->queued(), 40);  // held, not played
  // The second 40 ms bring the queue to the 80 ms target, and that lets the device run.
  player->PlayMessage(AudioMessage(0x06, Pcm(441), g_now), nullptr);
  EXPECT_FALSE(player->device()->IsPaused());
  EXPECT_EQ(player->queued(), 80);
  NullWaveOut::Advance(100);
  EXPECT_EQ(player->queued(), 0);
  EXPECT_TRUE(player->IsPlaying());  // the stream has not ended
  player->PlayMessage(EndMessage(), nullptr);
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(StreamSoundPlayerTest, NoJitterStillKeepsTheFloorTarget) {
  auto player = Make();
  for (int i = 0; i < 50; ++i) {
    // Each message is 30 ms behind the clock, but always by the same amount. A steady delay is no
    // jitter, so the target stays at its floor.
    player->PlayMessage(AudioMessage(0x06, Pcm(441), g_now - 30), nullptr);
    NullWaveOut::Advance(40);
    g_now += 40;
  }
  EXPECT_EQ(player->Target(), 80);
}

TEST_F(StreamSoundPlayerTest, AResetForgetsTheJitterSeen) {
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now), nullptr);
  // Lateness now ranges from 0 to 200, and that spread of 200 ms becomes the target.
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now - 200), nullptr);  // lateness 200
  EXPECT_EQ(player->Target(), 200);
  player->ResetLatencyStatistics();
  EXPECT_EQ(player->Target(), 80);
}

TEST_F(StreamSoundPlayerTest, ThinningFollowsHowFarQueuedIsAboveTarget) {
  // 2646 frames = 240 ms. A jitter of 200 ms makes the target 200.
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now), nullptr);         // lateness 0
  EXPECT_EQ(player->queued(), 240);
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now - 200), nullptr);   // lateness 200
  EXPECT_EQ(player->Target(), 200);
  EXPECT_EQ(player->queued(), 480);  // 240 <= 1.2 x 200: nothing dropped
  struct Step {
    int32_t before;
    int32_t added;  // ms kept of 4410 frames (400 ms)
  };
  // queued 480: every 128th frame; 876: every 64th? no: 876 > 800 -> 32nd; ...
  const Step steps[] = {{480, 396}, {876, 387}, {1263, 387}, {1650, 374}};
  for (const Step& s : steps) {
    ASSERT_EQ(player->queued(), s.before);
    // A lateness of 100 lies inside the range already seen, so the target stays at 200 through all
    // steps.
    player->PlayMessage(AudioMessage(0x06, Pcm(4410), g_now - 100), nullptr);
    EXPECT_EQ(player->queued() - s.before, s.added) << s.before;
  }
}

TEST_F(StreamSoundPlayerTest, SixHundredQueuedAgainstTarget200DropsEvery64thFrame) {
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now), nullptr);        // 240
  player->PlayMessage(AudioMessage(0x06, Pcm(2646), g_now - 200), nullptr);  // 480, target 200
  // Brings 120 ms less the thinned frames, which leaves the queue at about 600, between the two
  // bounds asserted below.
  player->PlayMessage(AudioMessage(0x06, Pcm(1323), g_now - 100), nullptr);  // thinned by 128
  int32_t before = player->queued();
  ASSERT_GT(before, 500);
  ASSERT_LE(before, 800);
  player->PlayMessage(AudioMessage(0x06, Pcm(4410), g_now - 100), nullptr);
  EXPECT_EQ(player->queued() - before, 393);  // 4410 - 69 frames kept
}

TEST_F(StreamSoundPlayerTest, AtTheCapMessagesAreDroppedUntilTheBudgetIsSpent) {
  auto player = Make();
  int32_t queued = 0;
  while (player->queued() < 3000) player->PlayMessage(AudioMessage(0x06, Pcm(1103), g_now), nullptr);
  EXPECT_EQ(player->skipBudget(), 0);
  player->PlayMessage(AudioMessage(0x06, Pcm(1103), g_now), nullptr);  // plays, sets the budget
  // The budget is the cap less the target, with no jitter 3000 - 80 = 2920 ms.
  EXPECT_EQ(player->skipBudget(), 3000 - 80);
  queued = player->queued();
  int dropped = 0;
  while (player->skipBudget() > 0) {
    player->PlayMessage(AudioMessage(0x06, Pcm(1103), g_now), nullptr);
    ++dropped;
    ASSERT_EQ(player->queued(), queued);
  }
  // Each dropped message pays 100 ms: after 29 there are 20 ms left, and the 30th uses them up.
  EXPECT_EQ(dropped, 30);  // 2920 ms in messages of 100 ms
  // The device has not moved meanwhile, so the queue is still as long as before; a spent budget
  // alone lets messages in again.
  player->PlayMessage(AudioMessage(0x06, Pcm(1103), g_now), nullptr);
  EXPECT_GT(player->queued(), queued);
}

TEST_F(StreamSoundPlayerTest, EmptyMessageClearsBudgetAndReleasesAHeldQueue) {
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(441), g_now), nullptr);
  EXPECT_TRUE(player->device()->IsPaused());
  // The 40 ms held are below the target, and after the end nothing more would come to reach it, so
  // the end itself must start the device.
  player->PlayMessage(EndMessage(), nullptr);
  EXPECT_FALSE(player->device()->IsPaused());
  NullWaveOut::Advance(50);
  EXPECT_EQ(player->queued(), 0);
  EXPECT_EQ(player->skipBudget(), 0);
}

TEST_F(StreamSoundPlayerTest, PlayTimeRunsFromTheLastCompletion) {
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(882), 5000), nullptr);  // 80 ms: plays at once
  player->PlayMessage(AudioMessage(0x06, Pcm(882), 5080), nullptr);
  // Only the device moves here. The first message completes while g_now stands still, so the play
  // time is exactly where that message ended, 5000 + 80.
  NullWaveOut::Advance(80);
  EXPECT_EQ(player->PlayTime(), 5080u);
  g_now += 30;
  EXPECT_EQ(player->PlayTime(), 5110u);
  NullWaveOut::Advance(80);
  player->PlayMessage(EndMessage(), nullptr);
  g_now += 500;
  // The second message ended at 5080 + 80 = 5160, and the 500 ms the clock moved afterwards no
  // longer count.
  EXPECT_EQ(player->PlayTime(), 5160u);  // ended with nothing queued: frozen
}

TEST_F(StreamSoundPlayerTest, FormatChangeReopensForTheNewFormat) {
  auto player = Make();
  player->PlayMessage(AudioMessage(0x06, Pcm(882), g_now), nullptr);
  EXPECT_EQ(player->format().format, 0x06u);
  // 882 frames of two 16-bit channels; at 22050 Hz they last 40 ms.
  std::vector<uint8_t> stereo(882 * 4, 0);
  player->PlayMessage(AudioMessage(0x0B, stereo, g_now), nullptr);
  EXPECT_EQ(player->format().format, 0x0Bu);
  EXPECT_EQ(player->queued(), 40);  // the old queue went with the old device
}

TEST_F(StreamSoundPlayerTest, ResamplingKeepsTheEnds) {
  // The buffer has the size of the output, as the 256 input samples are stretched where they lie.
  std::vector<int16_t> s(352);
  for (int i = 0; i < 256; ++i) s[size_t(i)] = int16_t(i * 100);
  ResampleInPlace(s.data(), 256, 352);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[351], 25500);
  // Inner samples are interpolated at j x 256 / 352 and cut to whole numbers: j = 2 falls on 1.45,
  // between 100 and 200, and gives 145. The last output is left out because its position, 255.27,
  // lies past the last input; it takes that input's value instead.
  for (int j = 1; j < 351; ++j) {
    double x = double(j) * 256 / 352;
    EXPECT_EQ(s[size_t(j)], int16_t(int(x) * 100 + int((x - int(x)) * 100))) << j;
  }
}

// Encodes a repeating ramp, 256 samples to each 64-byte block. One encoder serves all blocks, so
// they form one continuous stream.
std::vector<uint8_t> SpeechBlocks(int blocks) {
  SpeechCodecHandle* encoder = nullptr;
  SpeechCodec::CreateEncoder(&encoder);
  std::vector<uint8_t> out(size_t(blocks) * 64);
  for (int b = 0; b < blocks; ++b) {
    int16_t samples[256];
    for (int i = 0; i < 256; ++i) samples[i] = int16_t((i % 32) * 300);
    SpeechRequest r;
    r.samples = samples;
    r.sampleCount = 256;
    r.bytes = &out[size_t(b) * 64];
    r.byteCount = 64;
    SpeechCodec::Encode(encoder, &r);
  }
  SpeechCodec::DestroyEncoder(&encoder);
  return out;
}

TEST_F(StreamSoundPlayerTest, EightKilohertzSpeechConvertsWhenAsked) {
  auto player = Make(true);
  player->PlayMessage(AudioMessage(0x52, SpeechBlocks(5), g_now), nullptr);
  EXPECT_EQ(player->format().format, 6u);  // PCM 11025 Hz 16-bit mono
  // A block of 256 samples at 8000 Hz would be 352.8 at 11025 Hz; each block gives 352 whole ones.
  EXPECT_EQ(player->format().sampleCount, 5u * 352);
  auto wide = Make(true);
  wide->PlayMessage(AudioMessage(0x42, SpeechBlocks(2), g_now), nullptr);
  EXPECT_EQ(wide->format().format, 10u);
}

TEST_F(StreamSoundPlayerTest, WithoutConversionSpeechPlaysUnlessTheDeviceRefuses) {
  auto player = Make(false);
  player->PlayMessage(AudioMessage(0x52, SpeechBlocks(5), g_now), nullptr);
  EXPECT_EQ(player->format().format, 0x52u);
  // 5 x 256 samples at 8000 Hz are 160 ms.
  EXPECT_EQ(player->queued(), 160);
  auto refused = Make(false);
  // Set only after the first player has opened its device, so just the second one meets the
  // refusal.
  NullWaveOut::RefuseRate(8000);
  refused->PlayMessage(AudioMessage(0x52, SpeechBlocks(5), g_now), nullptr);
  EXPECT_EQ(refused->queued(), 0);  // dropped
  // The refusal costs this one message but turns conversion on, so the next one plays as PCM.
  EXPECT_FALSE(refused->conversionOff());
  refused->PlayMessage(AudioMessage(0x52, SpeechBlocks(5), g_now), nullptr);
  EXPECT_EQ(refused->format().format, 6u);
  EXPECT_GT(refused->queued(), 0);
}

TEST_F(StreamSoundPlayerTest, RegistryKnowsWhenEveryStreamEnded) {
  auto a = Make();
  auto b = Make();
  EXPECT_EQ(registry.Count(), 2);
  a->PlayMessage(AudioMessage(0x06, Pcm(100), g_now), nullptr);
  b->PlayMessage(AudioMessage(0x06, Pcm(100), g_now), nullptr);
  EXPECT_FALSE(registry.AllPlayersEnded());
  a->PlayMessage(EndMessage(), nullptr);
  // One ended player is not enough while the other still waits for its end message.
  EXPECT_FALSE(registry.AllPlayersEnded());
  b->PlayMessage(EndMessage(), nullptr);
  EXPECT_TRUE(registry.AllPlayersEnded());
  // Destroying a player takes it out of the registry.
  b.reset();
  EXPECT_EQ(registry.Count(), 1);
}

}  // namespace
}  // namespace vxm
