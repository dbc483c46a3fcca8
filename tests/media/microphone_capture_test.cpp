/*
 * Runs MicrophoneCapture in two ways. The plain tests pass sample buffers straight to
 * ProcessBuffer under a hand-set clock, so levels, silence handling and time stamps come out
 * exact. The CaptureThreadTest ones let the capture's own thread read a null recording device that
 * moves only when the test advances it. In both, a RecordingSink keeps the published messages,
 * whose first byte is the format and whose remaining bytes are the encoded sound. The last test
 * checks how LiveAudioRegistry hands out captures by device index.
 */
#include "media/sound/microphone_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/sound/live_audio_registry.h"
#include "media/sound/speech_codec.h"
#include "media/sound/stream_message.h"
#include "platform/audio/wave_in.h"
#include "platform/audio/wave_out.h"
#include "platform/system/periodic_timer.h"

namespace vxm {
namespace {

// Milliseconds, shared by the tests and not reset between them, so a test that depends on absolute
// times sets it before its first buffer.
uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

// A microphone object of some player: counts what the capture hands it.
class RecordingSink : public MicrophoneSink {
 public:
  // The count is fixed for the sink's life. With 0 the sink also refuses messages, as
  // TakesMessages derives from the same number.
  explicit RecordingSink(int consumers = 1) : consumers_(consumers) {}
  // The sink owns every message that Publish gave it, so messages must stay valid until here and
  // must not be disposed of by a test.
  ~RecordingSink() override {
    for (StreamMessage* m : messages) StreamMessage::Dispose(m);
  }
  int ConsumerCount() override { return consumers_; }
  bool TakesMessages() override { return consumers_ > 0; }
  void MarkActivity() override {
    std::lock_guard<std::mutex> hold(lock);
    ++activityMarks;
  }
  void Publish(StreamMessage* message, uint32_t time) override {
    std::lock_guard<std::mutex> hold(lock);
    // The time arrives as a separate argument; storing it in the message lets tests read it back
    // later through Timestamp().
    message->SetTimestamp(time);
    messages.push_back(message);
  }
  // Takes the lock because FeedUntil polls this while a capture thread may be publishing. A caller
  // already holding the lock would deadlock, since the mutex is not recursive.
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return messages.size();
  }

  std::mutex lock;
  std::vector<StreamMessage*> messages;
  int activityMarks = 0;
  int consumers_;
};

// Each call starts at phase zero, so consecutive buffers do not join into one smooth sine. The
// default rate makes 256 samples last 32 ms.
std::vector<int16_t> Tone(uint32_t count, double amplitude, double hz = 440, double rate = 8000) {
  std::vector<int16_t> s(count);
  for (uint32_t i = 0; i < count; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return s;
}

// For a sine this is about 2/pi of the amplitude: 6000 gives roughly 3820. The empty case returns
// 0 rather than dividing by zero.
double MeanAbsolute(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += std::fabs(double(v));
  return s.empty() ? 0 : sum / double(s.size());
}

// Requests between two rates take the higher one: 12 gives 16 although 11 is closer, and 23 gives
// 44. Anything below 5, negatives included, becomes 5, and anything above 44 becomes 44.
TEST(MicrophoneCaptureTest, RateRequestsPickTheNearestSpeechFormat) {
  struct Case {
    int32_t khz, rate;
    uint32_t format;
  } cases[] = {{-3, 5, 0x62}, {0, 5, 0x62},  {5, 5, 0x62},   {6, 8, 0x52},   {8, 8, 0x52},  {10, 11, 0x66},
               {11, 11, 0x66}, {12, 16, 0x42}, {16, 16, 0x42}, {17, 22, 0x6A}, {22, 22, 0x6A}, {23, 44, 0x6E},
               {1000, 44, 0x6E}};
  for (const Case& c : cases) {
    MicrophoneCapture capture(0, &TestClock);
    capture.SetRate(c.khz);
    EXPECT_EQ(capture.rate(), c.rate) << c.khz;
    EXPECT_EQ(capture.format(), c.format) << c.khz;
  }
}

TEST(MicrophoneCaptureTest, StartsAtEightKilohertzWithDefaultSettings) {
  MicrophoneCapture capture(0, &TestClock);
  EXPECT_EQ(capture.rate(), 8);
  EXPECT_EQ(capture.format(), 0x52u);
  EXPECT_EQ(capture.silenceLevel(), 10);
  EXPECT_EQ(capture.silenceTimeout(), 2000);
  // A level of -1 means that nothing has been measured, which differs from 0, the level of a
  // buffer that was processed and found quiet.
  EXPECT_EQ(capture.level(), -1);
  EXPECT_TRUE(capture.silent());
  EXPECT_FALSE(capture.threadRunning());
}

TEST(MicrophoneCaptureTest, GainAndSilenceSettingsAreClamped) {
  MicrophoneCapture capture(0, &TestClock);
  // The scale is not linear: 50 leaves samples unchanged while 100 multiplies them by ten. Tiny
  // values such as 0.0009 count as zero.
  EXPECT_FLOAT_EQ(MicrophoneCapture::GainFactor(50), 1.0f);
  EXPECT_FLOAT_EQ(MicrophoneCapture::GainFactor(100), 10.0f);
  EXPECT_FLOAT_EQ(MicrophoneCapture::GainFactor(0), 0.0f);
  EXPECT_FLOAT_EQ(MicrophoneCapture::GainFactor(0.0009), 0.0f);
  struct GainCase {
    // Kept gains lie in 0 to 100. NaN needs its own row because ordinary comparisons with it are
    // false, so a plain range check could let it through.
    double asked, kept;
  } gains[] = {{0, 0}, {0.0005, 0}, {NAN, 0}, {-4, 0}, {37.5, 37.5}, {250, 100}};
  for (const GainCase& g : gains) {
    capture.SetGain(g.asked);
    EXPECT_EQ(capture.gain(), g.kept) << g.asked;
  }
  struct SilenceCase {
    // A timeout of -1 selects the default 2000, while another negative such as -7 becomes 0. The
    // level is held to 0 to 100, but a long timeout such as 9000 is kept as given.
    double level;
    int32_t timeout;
    double keptLevel;
    int32_t keptTimeout;
  } silences[] = {{50, 500, 50, 500}, {50, -1, 50, 2000}, {NAN, -7, 0, 0}, {-3, 10, 0, 10}, {100, 0, 100, 0},
                  {400, 9000, 100, 9000}};
  for (const SilenceCase& s : silences) {
    capture.SetSilenceLevel(s.level, s.timeout);
    EXPECT_EQ(capture.silenceLevel(), s.keptLevel) << s.level;
    EXPECT_EQ(capture.silenceTimeout(), s.keptTimeout) << s.timeout;
  }
}

TEST(MicrophoneCaptureTest, ZeroGainSilencesTheSamples) {
  MicrophoneCapture capture(0, &TestClock);
  RecordingSink sink;
  capture.AddSink(&sink);
  capture.SetGain(0);
  std::vector<int16_t> s = Tone(256, 10000);
  // ProcessBuffer changes the samples in place, so afterwards s holds the result of the gain.
  capture.ProcessBuffer(s.data(), uint32_t(s.size()), false);
  EXPECT_EQ(capture.level(), 0);
  EXPECT_EQ(MeanAbsolute(s), 0);
  // Below the silence level: nothing is sent.
  EXPECT_EQ(sink.Count(), 0u);
  // Locals are destroyed in reverse order, so the sink dies before the capture. Removing it here
  // keeps the capture from holding a pointer to a dead sink.
  capture.RemoveSink(&sink);
}

TEST(MicrophoneCaptureTest, EchoSuppressionHalvesTheSamplesButNotTheLevel) {
  MicrophoneCapture capture(0, &TestClock);
  capture.SetGain(50);
  capture.SetEchoSuppression(true, false);
  std::vector<int16_t> s = Tone(256, 8000);
  const double before = MeanAbsolute(s);
  // The last argument tells the capture that output is playing. The mean of about 5093 drops to
  // about 2546 in the buffer, while level() still reports the value before halving, so suppression
  // does not make speech look like silence.
  capture.ProcessBuffer(s.data(), uint32_t(s.size()), true);
  EXPECT_NEAR(MeanAbsolute(s), before / 2, 1.0);
  EXPECT_NEAR(capture.level(), before, 2.0);
  // Without output playing the gain is whole.
  std::vector<int16_t> t = Tone(256, 8000);
  capture.ProcessBuffer(t.data(), uint32_t(t.size()), false);
  EXPECT_NEAR(MeanAbsolute(t), before, 1.0);
}

TEST(MicrophoneCaptureTest, SoundThenQuietSendsUntilTheTimeOutThenEndsTheSound) {
  MicrophoneCapture capture(0, &TestClock);
  capture.SetGain(50);
  capture.SetSilenceLevel(10, 200);
  RecordingSink sink;
  capture.AddSink(&sink);
  g_now = 5000;
  std::vector<int16_t> tone = Tone(256, 6000);
  capture.ProcessBuffer(tone.data(), 256, false);
  EXPECT_FALSE(capture.silent());
  // Activity is marked when the state changes between silent and sounding, not per buffer: the
  // count stays 1 through the quiet buffers and reaches 2 when the sound ends.
  EXPECT_EQ(sink.activityMarks, 1);
  ASSERT_EQ(sink.Count(), 1u);
  // One format byte, then 256 samples encoded into 64 bytes.
  EXPECT_EQ(sink.messages[0]->Length(), 1u + 64u);
  EXPECT_EQ(sink.messages[0]->data[0], 0x52);
  // Quiet buffers still go out until 200 ms of quiet have passed.
  for (int i = 0; i < 6; ++i) {
    g_now += 32;
    std::vector<int16_t> quiet(256, 0);
    capture.ProcessBuffer(quiet.data(), 256, false);
  }
  // The sixth quiet buffer comes at 5192, only 192 ms after the tone at 5000, so all six are sent:
  // 1 + 6 = 7.
  EXPECT_EQ(sink.Count(), 7u);
  EXPECT_EQ(sink.activityMarks, 1);
  // Moves the clock to 5256, which is 256 ms after the tone and past the 200 ms limit.
  g_now += 32 * 2;
  std::vector<int16_t> quiet(256, 0);
  capture.ProcessBuffer(quiet.data(), 256, false);
  EXPECT_TRUE(capture.silent());
  EXPECT_EQ(sink.activityMarks, 2);
  ASSERT_EQ(sink.Count(), 8u);
  EXPECT_EQ(sink.messages.back()->Length(), 0u);  // the end of the sound
  // Silent and quiet: nothing more.
  capture.ProcessBuffer(quiet.data(), 256, false);
  EXPECT_EQ(sink.Count(), 8u);
  capture.RemoveSink(&sink);
}

TEST(MicrophoneCaptureTest, TimeStampsFollowTheSampleClock) {
  MicrophoneCapture capture(0, &TestClock);
  // Level 0 keeps the silence check from holding back any buffer, so the message count equals the
  // buffer count.
  capture.SetSilenceLevel(0, 2000);
  RecordingSink sink;
  capture.AddSink(&sink);
  g_now = 10000;
  for (int i = 0; i < 3; ++i) {
    std::vector<int16_t> tone = Tone(256, 5000);
    capture.ProcessBuffer(tone.data(), 256, false);
  }
  // Buffers that arrive together are spaced by their duration (32 ms at 8 kHz).
  ASSERT_EQ(sink.Count(), 3u);
  EXPECT_EQ(sink.messages[0]->Timestamp(), 10000u);
  EXPECT_EQ(sink.messages[1]->Timestamp(), 10032u);
  EXPECT_EQ(sink.messages[2]->Timestamp(), 10064u);
  // A late buffer restarts the clock at the time it came.
  g_now = 11000;
  std::vector<int16_t> tone = Tone(256, 5000);
  capture.ProcessBuffer(tone.data(), 256, false);
  // The next slot in the sequence would have been 10096; the clock is well past that, so its
  // reading is used instead.
  EXPECT_EQ(sink.messages[3]->Timestamp(), 11000u);
  capture.RemoveSink(&sink);
}

TEST(MicrophoneCaptureTest, EncodedBlocksDecodeBackToTheTone) {
  MicrophoneCapture capture(0, &TestClock);
  capture.SetSilenceLevel(0, 2000);
  RecordingSink sink;
  capture.AddSink(&sink);
  std::vector<int16_t> heard;
  SpeechCodecHandle* decoder = nullptr;
  // One decoder serves all blocks, fed in the order they were published, because each block
  // overlaps the one before it.
  ASSERT_EQ(SpeechCodec::CreateDecoder(&decoder), kSpeechOk);
  for (int i = 0; i < 8; ++i) {
    std::vector<int16_t> tone = Tone(256, 6000);
    capture.ProcessBuffer(tone.data(), 256, false);
  }
  ASSERT_EQ(sink.Count(), 8u);
  for (StreamMessage* m : sink.messages) {
    ASSERT_EQ(m->Length(), 65u);
    int16_t samples[256];
    SpeechRequest request;
    request.samples = samples;
    request.sampleCount = 256;
    // Steps over the format byte, leaving 64 of the 65 bytes for the decoder.
    request.bytes = m->data + 1;
    request.byteCount = 64;
    ASSERT_EQ(SpeechCodec::Decode(decoder, &request), kSpeechOk);
    heard.insert(heard.end(), samples, samples + 256);
  }
  SpeechCodec::DestroyDecoder(&decoder);
  // After the first block's overlap the level is the tone's within the codec's loss.
  std::vector<int16_t> tail(heard.begin() + 512, heard.end());
  // The comparison is of loudness only, as the codec is lossy and delays the signal; sample by
  // sample the two would not match.
  EXPECT_NEAR(MeanAbsolute(tail), MeanAbsolute(Tone(1024, 6000)), 1500);
  capture.RemoveSink(&sink);
}

// Captures read real buffers from the null recording device in virtual time.
class CaptureThreadTest : public ::testing::Test {
 protected:
  // The null device's settings are static and outlive a test. Two names make indexes 0 and 1
  // valid, which the test of a missing device relies on.
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    const char* names[] = {"Null Microphone", "Second Microphone"};
    NullWaveIn::SetDeviceNames(names, 2);
    NullWaveIn::SetSignal(440, 8000);
  }
  void TearDown() override { NullWaveIn::SetSignal(440, 8000); }
  // Advances the null device until the sink holds n messages (bounded).
  static bool FeedUntil(RecordingSink& sink, size_t n) {
    // At most 4000 rounds, or 80 seconds of virtual time. The real sleep in each round gives the
    // capture thread a chance to run; advancing alone would not.
    for (int i = 0; i < 4000 && sink.Count() < n; ++i) {
      NullWaveIn::Advance(20);
      SleepMs(1);
    }
    return sink.Count() >= n;
  }
};

TEST_F(CaptureThreadTest, ConsumersRunTheThreadAndItStopsWhenTheyGo) {
  MicrophoneCapture capture(0);
  RecordingSink sink(1);
  capture.AddSink(&sink);
  capture.UpdateThread(false);
  ASSERT_TRUE(capture.threadRunning());
  ASSERT_TRUE(FeedUntil(sink, 3));
  EXPECT_GT(capture.level(), 1000);
  EXPECT_EQ(capture.rate(), 8);
  // The one consumer leaving stops the thread; the level reads -1 again.
  capture.UpdateThread(true);
  EXPECT_FALSE(capture.threadRunning());
  EXPECT_EQ(capture.level(), -1);
  capture.RemoveSink(&sink);
}

TEST_F(CaptureThreadTest, SixteenKilohertzBuffersGiveThreeBlocks) {
  MicrophoneCapture capture(0);
  capture.SetRate(16);
  RecordingSink sink(1);
  capture.AddSink(&sink);
  capture.UpdateThread(false);
  ASSERT_TRUE(FeedUntil(sink, 2));
  capture.UpdateThread(true);
  {
    // Not held while the capture's lock is taken: the capture takes its own
    // lock first.
    std::lock_guard<std::mutex> hold(sink.lock);
    for (StreamMessage* m : sink.messages) {
      // Three encoded blocks of 64 bytes follow the format byte. The check covers every message,
      // so stopping the thread must not add an empty one.
      EXPECT_EQ(m->Length(), 1u + 192u);
      EXPECT_EQ(m->data[0], 0x42);
    }
  }
  capture.RemoveSink(&sink);
}

TEST_F(CaptureThreadTest, ARateChangeWhileCapturingTakesEffectAtTheNextBuffer) {
  MicrophoneCapture capture(0);
  capture.SetSilenceLevel(0, 2000);
  RecordingSink sink(1);
  capture.AddSink(&sink);
  capture.UpdateThread(false);
  ASSERT_TRUE(FeedUntil(sink, 1));
  capture.SetRate(22);
  size_t before = sink.Count();
  // Buffers already under way may still carry the old rate, so the test waits for three more
  // messages and examines only the last.
  ASSERT_TRUE(FeedUntil(sink, before + 3));
  capture.UpdateThread(true);
  {
    std::lock_guard<std::mutex> hold(sink.lock);  // let go before the capture's lock
    EXPECT_EQ(sink.messages.back()->data[0], 0x6A);
    EXPECT_EQ(sink.messages.back()->Length(), 1u + 4 * 64u);
  }
  EXPECT_EQ(capture.rate(), 22);
  capture.RemoveSink(&sink);
}

TEST_F(CaptureThreadTest, NoConsumersLeavesTheThreadStopped) {
  MicrophoneCapture capture(0);
  RecordingSink idle(0);
  capture.AddSink(&idle);
  // Adding a sink is not enough to start the thread; its consumer count must be above zero.
  capture.UpdateThread(false);
  EXPECT_FALSE(capture.threadRunning());
  capture.RemoveSink(&idle);
}

TEST_F(CaptureThreadTest, ADeviceThatWillNotOpenEndsTheThread) {
  MicrophoneCapture capture(7);  // no such device
  RecordingSink sink(1);
  capture.AddSink(&sink);
  capture.UpdateThread(false);
  // Polls instead of asserting that the thread started, since it may fail to open the device and
  // end at any moment, even before the first look.
  for (int i = 0; i < 2000 && capture.threadRunning(); ++i) SleepMs(1);
  EXPECT_FALSE(capture.threadRunning());
  EXPECT_EQ(capture.level(), -1);
  EXPECT_EQ(sink.Count(), 0u);
  capture.RemoveSink(&sink);
}

TEST(LiveAudioRegistryTest, OneCapturePerDeviceForTheProcess) {
  LiveAudioRegistry registry;
  bool created = false;
  MicrophoneCapture* a = registry.Capture(0, &created);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(created);
  // The flag still holds true from the first call, so the check after this one proves that the
  // registry writes false for an existing capture too.
  EXPECT_EQ(registry.Capture(0, &created), a);
  EXPECT_FALSE(created);
  MicrophoneCapture* b = registry.Capture(1, &created);
  EXPECT_NE(b, a);
  EXPECT_TRUE(created);
  EXPECT_EQ(b->deviceIndex(), 1);
}

}  // namespace
}  // namespace vxm
