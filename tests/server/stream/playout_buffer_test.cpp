#include "server/stream/playout_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media/sound/sound_mixer.h"
#include "tests/media/lame_tone.h"
#include "tests/media/mixer_test_support.h"
#include "tests/server/stream/stream_buffer_support.h"

namespace vxm {
namespace {

constexpr uint8_t kPcm44Mono16 = 0x0E;
constexpr uint8_t kPcm22Mono16 = 0x0A;
constexpr uint8_t kSpeech8k16 = 0x52;

// A played stream's buffer on the mixer tests' virtual clock; its mixer is
// the null device's, consumed only when the test plays time.
class PlayoutBufferTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    buffer = std::make_unique<PlayoutBuffer>(&owner, &MixerTestClock);
  }
  void TearDown() override {
    buffer.reset();
    MixerTest::TearDown();
  }
  // A stream that plays with this buffer time and was announced by the server.
  void StartPlaying(uint32_t bufferTimeMs) {
    buffer->SetBufferTime(bufferTimeMs);
    buffer->Reset(false);
  }
  void Advance(uint32_t ms) { g_mixerTestNow += ms; }
  // Stamps of every video frame released now, in order.
  std::vector<uint32_t> PopAll(int trafficClass) {
    std::vector<uint32_t> stamps;
    while (StreamMessage* m = buffer->Pop(trafficClass)) {
      stamps.push_back(m->Timestamp());
      StreamMessage::Dispose(m);
    }
    return stamps;
  }
  std::vector<std::string> Events() {
    buffer->PostBufferEvents(sink);
    return sink.Take();
  }
  // Blocks of 44 kHz 16-bit mono audio, 10 ms each.
  void PushAudio(uint32_t from, uint32_t to, int16_t value = 8000) {
    for (uint32_t t = from; t < to; t += 10) buffer->Push(AudioBlock(t, kPcm44Mono16, 441, value));
  }

  FakePlayoutOwner owner;
  RecordingSink sink;
  std::unique_ptr<PlayoutBuffer> buffer;
};

TEST_F(PlayoutBufferTest, MessagesAreDiscardedUntilTheStreamBegins) {
  buffer->SetBufferTime(1000);
  EXPECT_TRUE(buffer->InDiscardMode());
  buffer->Push(VideoFrame(0, 1));
  buffer->Push(DataMessage(0));
  EXPECT_EQ(buffer->BufferedBytes(), 0u);

  buffer->Reset(false);  // stream begin
  EXPECT_EQ(owner.resets, 1);
  buffer->Push(VideoFrame(0, 1));
  EXPECT_GT(buffer->BufferedBytes(), 0u);

  buffer->Reset(true);  // a seek or pause of the script: in-flight messages go
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  buffer->Push(VideoFrame(10, 1));
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  EXPECT_EQ(owner.resets, 2);
}

TEST_F(PlayoutBufferTest, DirectModeTakesAndGivesNothing) {
  StartPlaying(0);
  buffer->Push(DataMessage(0));
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  buffer->SetBufferTime(10);
  buffer->Push(DataMessage(0));
  buffer->Push(DataMessage(20));
  buffer->SetBufferTime(0);
  Advance(100);
  EXPECT_EQ(buffer->Pop(kTrafficOther), nullptr);
  EXPECT_GT(buffer->BufferedBytes(), 0u);
}

TEST_F(PlayoutBufferTest, AudioOfAnInvalidFormatIsDropped) {
  struct Case {
    uint8_t format;
    bool kept;
  } cases[] = {{0x06, true}, {0x2E, true}, {0x6E, true}, {0x70, false}, {0xF2, false}, {0x80, false}};
  for (const Case& c : cases) {
    StartPlaying(5000);
    buffer->Push(AudioBlock(0, c.format, 64));
    EXPECT_EQ(buffer->BufferedBytes() > 0, c.kept) << int(c.format);
  }
  StartPlaying(5000);
  buffer->Push(EmptyAudio(0));  // an empty message has no format to check
  EXPECT_GT(buffer->BufferedBytes(), 0u);
}

TEST_F(PlayoutBufferTest, VideoWaitsForAKeyFrameAfterTheStreamBegins) {
  StartPlaying(1);
  buffer->Push(VideoFrame(0, 2));
  buffer->Push(VideoFrame(10, 3));
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  buffer->Push(MakeStreamMessage(kMsgVideo, 15, {}));  // empty frames pass
  buffer->Push(VideoFrame(20, 1));
  buffer->Push(VideoFrame(30, 2));
  buffer->Push(VideoFrame(40, 3));
  Advance(1);
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);  // sets the clock reference at 15
  Advance(100);
  EXPECT_EQ(PopAll(kTrafficVideo), (std::vector<uint32_t>{15, 20, 30, 40}));
}

TEST_F(PlayoutBufferTest, TheFirstFrameIsShownFromACopyWhileTheBufferFills) {
  StartPlaying(2000);
  for (uint32_t t = 0; t < 2000; t += 100) buffer->Push(VideoFrame(t, t == 0 ? 1 : 2));
  EXPECT_EQ(buffer->BufferLength(), 1900u);
  StreamMessage* first = buffer->Pop(kTrafficVideo);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Timestamp(), 0u);
  EXPECT_EQ(FrameTypeOf(first), 1u);
  StreamMessage::Dispose(first);
  EXPECT_EQ(buffer->BufferLength(), 1900u);  // the frame itself stays queued
  Advance(5000);
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);
  EXPECT_TRUE(buffer->IsBuffering());
  EXPECT_EQ(Events(), std::vector<std::string>{});

  buffer->Push(VideoFrame(2000, 2));
  EXPECT_FALSE(buffer->IsBuffering());
  Advance(1000);
  EXPECT_EQ(Events(), std::vector<std::string>{"NetStream.Buffer.Full/status"});
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);  // the clock starts at the first frame
  Advance(250);
  EXPECT_EQ(PopAll(kTrafficVideo), (std::vector<uint32_t>{0, 100, 200}));
}

TEST_F(PlayoutBufferTest, ALiveStreamStartsWhenItsAudioPausesAfter40Ms) {
  struct Case {
    bool recorded;
    uint32_t emptyAt;
    bool playing;
  } cases[] = {{false, 40, true}, {false, 30, false}, {true, 40, false}, {false, 400, true}};
  for (const Case& c : cases) {
    StartPlaying(5000);
    buffer->SetRecorded(c.recorded);
    PushAudio(0, c.emptyAt);
    EXPECT_TRUE(buffer->IsBuffering());
    buffer->Push(EmptyAudio(c.emptyAt));
    EXPECT_EQ(!buffer->IsBuffering(), c.playing) << c.recorded << " " << c.emptyAt;
  }
}

TEST_F(PlayoutBufferTest, LateDisposableFramesAreSkippedWhenALaterFrameIsDue) {
  struct Case {
    std::vector<std::pair<uint32_t, uint8_t>> frames;  // stamp, frame type
    uint32_t elapsed;
    std::vector<uint32_t> released;
  } cases[] = {
      {{{0, 1}, {10, 3}, {20, 3}, {30, 2}, {40, 3}}, 35, {0, 30}},
      {{{0, 1}, {10, 3}, {20, 3}, {30, 3}}, 25, {0, 20}},
      {{{0, 1}, {10, 2}, {20, 3}, {30, 2}}, 100, {0, 10, 30}},
      {{{0, 1}, {10, 3}, {20, 2}}, 5, {0}},
  };
  for (const Case& c : cases) {
    StartPlaying(10);
    for (auto [stamp, type] : c.frames) buffer->Push(VideoFrame(stamp, type));
    ASSERT_FALSE(buffer->IsBuffering());
    EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);  // the clock reference: stamp 0 is now
    Advance(c.elapsed);
    EXPECT_EQ(PopAll(kTrafficVideo), c.released) << c.elapsed;
  }
}

TEST_F(PlayoutBufferTest, DataLeavesWhileBufferingOnlyWithoutQueuedVideo) {
  StartPlaying(5000);
  buffer->Push(DataMessage(0));
  buffer->Push(DataMessage(10));
  EXPECT_EQ(buffer->Pop(kTrafficOther), nullptr);  // due once the clock passes its stamp
  Advance(5);
  EXPECT_EQ(PopAll(kTrafficOther), std::vector<uint32_t>{0});
  Advance(10);
  EXPECT_EQ(PopAll(kTrafficOther), std::vector<uint32_t>{10});
  EXPECT_TRUE(buffer->IsBuffering());

  buffer->Push(VideoFrame(20, 1));
  buffer->Push(DataMessage(30));
  Advance(100);
  EXPECT_EQ(buffer->Pop(kTrafficOther), nullptr);
}

TEST_F(PlayoutBufferTest, BufferEventsComeInOrderAtMostOnceASecond) {
  StartPlaying(100);
  Advance(1000);
  buffer->Push(DataMessage(0));
  buffer->Push(DataMessage(100));  // full
  EXPECT_EQ(buffer->Pop(kTrafficOther), nullptr);  // the clock reference
  Advance(500);
  EXPECT_EQ(PopAll(kTrafficOther), (std::vector<uint32_t>{0, 100}));  // then empty
  EXPECT_TRUE(buffer->IsBuffering());
  EXPECT_EQ(Events(), (std::vector<std::string>{"NetStream.Buffer.Full/status",
                                                "NetStream.Buffer.Empty/status"}));
  // Filled again: emptied first, then full; within the second nothing is raised.
  buffer->Push(DataMessage(200));
  buffer->Push(DataMessage(300));
  EXPECT_EQ(Events(), std::vector<std::string>{});
  Advance(999);
  EXPECT_EQ(Events(), std::vector<std::string>{});
  Advance(1);
  EXPECT_EQ(Events(), std::vector<std::string>{"NetStream.Buffer.Full/status"});
  EXPECT_EQ(buffer->Pop(kTrafficOther), nullptr);
  Advance(200);
  EXPECT_EQ(PopAll(kTrafficOther), (std::vector<uint32_t>{200, 300}));
  Advance(10);
  buffer->Push(DataMessage(400));
  buffer->Push(DataMessage(500));
  Advance(1000);
  EXPECT_EQ(Events(), (std::vector<std::string>{"NetStream.Buffer.Empty/status",
                                                "NetStream.Buffer.Full/status"}));
}

TEST_F(PlayoutBufferTest, DrainingPlaysOutWithoutWaitingAndFlushesOnce) {
  StartPlaying(5000);
  buffer->Push(VideoFrame(0, 1));
  buffer->Push(VideoFrame(100, 2));
  StreamMessage* copy = buffer->Pop(kTrafficVideo);  // the first picture
  ASSERT_NE(copy, nullptr);
  StreamMessage::Dispose(copy);
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);
  buffer->MarkDraining();  // stream end
  buffer->MarkDraining();  // and stream dry: one flush
  EXPECT_TRUE(buffer->IsDraining());
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);  // clock reference at 0
  Advance(150);
  EXPECT_EQ(PopAll(kTrafficVideo), (std::vector<uint32_t>{0, 100}));
  Advance(1000);
  EXPECT_EQ(Events(), (std::vector<std::string>{"NetStream.Buffer.Flush/status"}));
  Advance(1000);
  EXPECT_EQ(Events(), std::vector<std::string>{});
  // New media ends the draining: the buffer waits to fill again.
  buffer->Push(VideoFrame(200, 2));
  EXPECT_FALSE(buffer->IsDraining());
  Advance(1000);
  EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);
}

TEST_F(PlayoutBufferTest, SpeechAudioIsConvertedToPcmOnTheWayIn) {
  StartPlaying(1);
  std::vector<uint8_t> payload(1 + 2 * 64, 0);
  payload[0] = kSpeech8k16;
  buffer->Push(MakeStreamMessage(kMsgAudio, 0, payload));
  StreamMessage* m = buffer->Pop(kTrafficAudio);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->data[0], 6);  // 11 kHz 16-bit mono PCM
  EXPECT_EQ(m->Length(), 1u + 2 * 704);
  StreamMessage::Dispose(m);
}

TEST_F(PlayoutBufferTest, QueuesStopAtTheirByteCap) {
  StreamMessage* probe = VideoFrame(0, 1);
  const uint64_t cost = probe->capacity + sizeof(StreamMessage);
  StreamMessage::Dispose(probe);
  buffer->SetMaxBufferedBytes(cost * 8);
  StartPlaying(100000000);  // a buffer time that a flood never reaches
  buffer->Push(VideoFrame(0, 1));
  for (uint32_t i = 1; i < 50; ++i) buffer->Push(VideoFrame(0x40000000 + i, 2));  // far future
  for (uint32_t i = 0; i < 50; ++i) buffer->Push(DataMessage(0x40000000 + i));
  EXPECT_LE(buffer->BufferedBytes(), cost * 8);
  // One frame over the cap, then the video waits for a key frame; all the data.
  EXPECT_EQ(buffer->DroppedOverCap(), 51u);
  EXPECT_FALSE(buffer->IsBuffering());  // full at its cap: playback may start

  // After the cap cut the video, it resumes at a key frame.
  buffer->Reset(false);
  for (uint32_t i = 0; i < 7; ++i) buffer->Push(DataMessage(i));
  buffer->Push(VideoFrame(10, 1));
  buffer->Push(VideoFrame(20, 2));  // over the cap
  EXPECT_EQ(buffer->DroppedOverCap(), 52u);
  ASSERT_EQ(buffer->Pop(kTrafficOther), nullptr);
  Advance(100);
  EXPECT_EQ(PopAll(kTrafficOther).size(), 7u);
  EXPECT_EQ(PopAll(kTrafficVideo), std::vector<uint32_t>{10});
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  buffer->Push(VideoFrame(30, 2));
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  buffer->Push(VideoFrame(40, 1));
  buffer->Push(VideoFrame(50, 2));
  EXPECT_EQ(buffer->BufferedBytes(), 2 * cost);
}

// The left channel of the recording as runs of one exact value.
std::vector<std::pair<int16_t, int>> ValueRuns(const std::vector<int16_t>& stereo) {
  std::vector<std::pair<int16_t, int>> runs;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    if (!runs.empty() && runs.back().first == stereo[i]) ++runs.back().second;
    else runs.emplace_back(stereo[i], 1);
  }
  return runs;
}

TEST_F(PlayoutBufferTest, AudioPlaysThroughTheMixerAndLeadsTheStreamClock) {
  owner.mixer = &mixer;
  StartPlaying(100);
  PushAudio(0, 1000);
  for (uint32_t t = 0; t < 1000; t += 40) buffer->Push(VideoFrame(t, t == 0 ? 1 : 2));
  EXPECT_FALSE(buffer->HasMixerChannel());
  buffer->ServiceMixer();
  ASSERT_TRUE(buffer->HasMixerChannel());
  EXPECT_EQ(mixer.LiveChannels(), 1);

  std::vector<uint32_t> shown;
  for (int tick = 0; tick < 40; ++tick) {
    Play(10);
    buffer->ServiceMixer();
    uint32_t now = buffer->CurrentTime();
    for (uint32_t stamp : PopAll(kTrafficVideo)) {
      EXPECT_LT(stamp, now);
      shown.push_back(stamp);
    }
  }
  EXPECT_EQ(owner.audioCodec, 0u);
  // 400 ms played: the clock follows the played audio within a mixer buffer.
  uint32_t now = buffer->CurrentTime();
  EXPECT_GE(now, 330u);
  EXPECT_LE(now, 470u);
  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.back() + 40, now);
  auto samples = Recording();
  ASSERT_GT(samples.size(), 2u * 44100 * 3 / 10);
  EXPECT_EQ(samples[2 * 8000], 8000);
  EXPECT_EQ(samples[2 * 8000 + 1], 8000);
}

TEST_F(PlayoutBufferTest, TheFirstBlocksPlayWholeInTheirOwnFormat) {
  // Blocks of 20 ms at 22 kHz, each of its own value: every one must be heard
  // for 20 ms, in order, from the first; none is lost to the channel's switch
  // from its initial format to the stream's.
  owner.mixer = &mixer;
  StartPlaying(100);
  for (uint32_t k = 0; k < 30; ++k)
    buffer->Push(AudioBlock(k * 20, kPcm22Mono16, 441, int16_t(1000 * (k + 1))));
  buffer->ServiceMixer();
  ASSERT_TRUE(buffer->HasMixerChannel());
  Play(400);
  std::vector<std::pair<int16_t, int>> runs;
  for (auto run : ValueRuns(Recording()))
    if (run.second > 100 && run.first != 0) runs.push_back(run);
  ASSERT_GE(runs.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(runs[k].first, int16_t(1000 * (k + 1))) << k;
    if (k > 0) {
      EXPECT_NEAR(runs[k].second, 882, 4) << k;  // the first may start in the fade
    }
  }
}

TEST_F(PlayoutBufferTest, Mp3MessagesPlayForTheSamplesOfTheirFrames) {
  // Three seconds of a 440 Hz tone, two MPEG frames a message: each message
  // lasts its frames' samples, so the stream clock and what is consumed keep
  // to the played time.
  std::vector<uint8_t> mp3 = EncodeTone(3 * 44100, 44100);
  ASSERT_FALSE(mp3.empty());
  owner.mixer = &mixer;
  StartPlaying(100);
  std::vector<TimedPayload> messages = Mp3Payloads(mp3, 0x2E, 2);  // MP3, 44 kHz, 16-bit, mono
  ASSERT_GT(messages.size(), 50u);
  for (const TimedPayload& p : messages) buffer->Push(MakeStreamMessage(kMsgAudio, p.stamp, p.bytes));
  uint32_t total = buffer->BufferLength();
  ASSERT_GT(total, 2800u);
  buffer->ServiceMixer();
  Play(1000);
  EXPECT_EQ(owner.audioCodec, 2u);
  uint32_t now = buffer->CurrentTime();
  EXPECT_GE(now, 880u);
  EXPECT_LE(now, 1120u);
  // Consumed: the second played and the mixer's buffers ahead of it.
  uint32_t left = buffer->BufferLength();
  EXPECT_GE(left, total - 1400);
  EXPECT_LE(left, total - 1000);
  // And it is the tone: about 440 rising zero crossings in the last half second.
  auto s = Recording();
  ASSERT_GE(s.size(), 2u * 44100);
  int crossings = 0;
  for (size_t i = s.size() - 2 * 22050; i + 2 < s.size(); i += 2)
    if (s[i] < 0 && s[i + 2] >= 0) ++crossings;
  EXPECT_NEAR(crossings, 220, 10);
}

TEST_F(PlayoutBufferTest, AnEmptyAudioMessagePlaysSilenceUntilAudioResumesAtItsStamp) {
  owner.mixer = &mixer;
  StartPlaying(100);
  PushAudio(0, 200, 5000);
  buffer->Push(EmptyAudio(200));
  buffer->ServiceMixer();
  ASSERT_TRUE(buffer->HasMixerChannel());
  Play(500);
  uint32_t inGap = buffer->CurrentTime();
  EXPECT_GE(inGap, 400u);  // the silence advances the clock
  EXPECT_LT(inGap, 700u);
  PushAudio(2000, 2600, 7000);
  buffer->ServiceMixer();
  Play(300);
  EXPECT_LT(buffer->CurrentTime(), 1100u);  // the resumed audio waits for its time
  Play(1500);
  uint32_t resumed = buffer->CurrentTime();
  EXPECT_GE(resumed, 2000u);
  EXPECT_LE(resumed, 2600u);
  auto runs = ValueRuns(Recording());
  bool heardFirst = false, silence = false, heardSecond = false;
  for (auto [value, length] : runs) {
    if (value == 5000 && length > 1000) heardFirst = true;
    if (heardFirst && value == 0 && length > 44100) silence = true;
    if (silence && value == 7000 && length > 1000) heardSecond = true;
  }
  EXPECT_TRUE(heardFirst);
  EXPECT_TRUE(silence);
  EXPECT_TRUE(heardSecond);
}

TEST_F(PlayoutBufferTest, ARefusedMixerChannelReportsTheAudioItFreed) {
  struct Case {
    bool noMixer;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    owner.refused.clear();
    owner.mixer = c.noMixer ? nullptr : &mixer;
    NullWaveOut::SetOpenFails(!c.noMixer);
    StartPlaying(100);
    PushAudio(0, 300);
    buffer->Push(VideoFrame(0, 1));
    buffer->Push(VideoFrame(100, 2));
    buffer->ServiceMixer();
    EXPECT_FALSE(buffer->HasMixerChannel());
    ASSERT_EQ(owner.refused.size(), 1u);
    EXPECT_EQ(owner.refused[0].first, 30u);
    EXPECT_EQ(owner.refused[0].second, 290u);
    // Video goes on with the wall clock.
    EXPECT_EQ(buffer->Pop(kTrafficVideo), nullptr);
    Advance(150);
    EXPECT_EQ(PopAll(kTrafficVideo), (std::vector<uint32_t>{0, 100}));
  }
  NullWaveOut::SetOpenFails(false);
}

TEST_F(PlayoutBufferTest, APausedVxsStreamHoldsItsAudioAndClock) {
  owner.mixer = &mixer;
  StartPlaying(100);
  PushAudio(0, 500);
  buffer->ServiceMixer();
  Play(200);
  uint32_t before = buffer->CurrentTime();
  uint64_t queued = buffer->BufferedBytes();
  owner.pausedOnVxs = true;
  Play(300);
  EXPECT_EQ(buffer->BufferedBytes(), queued);
  // The buffers mixed before the pause play out; then the clock stands.
  uint32_t paused = buffer->CurrentTime();
  EXPECT_LE(paused, before + 200);
  Play(300);
  EXPECT_EQ(buffer->CurrentTime(), paused);
  owner.pausedOnVxs = false;
  Play(200);
  EXPECT_LT(buffer->BufferedBytes(), queued);
}

TEST_F(PlayoutBufferTest, AResetStopsTheChannelAndForgetsTheClock) {
  owner.mixer = &mixer;
  StartPlaying(100);
  PushAudio(0, 500);
  buffer->ServiceMixer();
  Play(100);
  ASSERT_EQ(mixer.LiveChannels(), 1);
  buffer->Reset(false);
  EXPECT_FALSE(buffer->HasMixerChannel());
  EXPECT_EQ(mixer.LiveChannels(), 0);
  EXPECT_EQ(buffer->BufferedBytes(), 0u);
  EXPECT_TRUE(buffer->IsBuffering());
  EXPECT_EQ(buffer->TakeLastStamp(), kNoBufferTime);
  // The stream plays again from its new stamps.
  PushAudio(5000, 5600);
  buffer->ServiceMixer();
  ASSERT_TRUE(buffer->HasMixerChannel());
  // What the old channel had mixed ahead plays first; the clock counts only
  // the new stream's samples.
  Play(200);
  uint32_t early = buffer->CurrentTime();
  EXPECT_GE(early, 5000u);
  EXPECT_LE(early, 5200u);
  Play(200);
  EXPECT_GE(buffer->CurrentTime(), early + 150);
  EXPECT_LE(buffer->CurrentTime(), 5400u);
}

// The server begins the stream again while the window thread is starting the
// channel: the channel of the old stream goes, and the new stream's audio
// waits for a channel of its own instead of being taken or freed with it.
TEST_F(PlayoutBufferTest, AResetDuringAChannelStartLeavesTheNewStreamItsAudio) {
  struct Case {
    bool mixerRefuses;
  } cases[] = {{true}, {false}};  // the refusing mixer first: it has not opened its device yet
  owner.mixer = &mixer;
  for (const Case& c : cases) {
    owner.refused.clear();
    NullWaveOut::SetOpenFails(c.mixerRefuses);
    StartPlaying(100);
    PushAudio(0, 300);
    owner.whileStarting = [&] {
      buffer->Reset(false);
      PushAudio(5000, 5300);
    };
    buffer->ServiceMixer();
    EXPECT_FALSE(buffer->HasMixerChannel()) << c.mixerRefuses;
    EXPECT_EQ(mixer.LiveChannels(), 0) << c.mixerRefuses;
    EXPECT_TRUE(owner.refused.empty()) << c.mixerRefuses;
    const uint64_t queued = buffer->BufferedBytes();
    EXPECT_GT(queued, 0u);
    // The next service starts a channel for the new stream, or reports what
    // a refusal freed of it.
    buffer->ServiceMixer();
    if (c.mixerRefuses) {
      EXPECT_FALSE(buffer->HasMixerChannel());
      ASSERT_EQ(owner.refused.size(), 1u);
      EXPECT_EQ(owner.refused[0], std::make_pair(30u, 290u));
      continue;
    }
    ASSERT_TRUE(buffer->HasMixerChannel());
    EXPECT_EQ(mixer.LiveChannels(), 1);
    Play(150);
    EXPECT_LT(buffer->BufferedBytes(), queued);
    EXPECT_GE(buffer->CurrentTime(), 5000u);
    EXPECT_LE(buffer->CurrentTime(), 5300u);
    buffer->Reset(false);
    EXPECT_EQ(mixer.LiveChannels(), 0);
  }
  NullWaveOut::SetOpenFails(false);
}

// Fills from a receive thread while the window thread releases and services
// and a mixer thread mixes; the server begins the stream again now and then.
std::atomic<uint32_t> g_sharedNow{1000};
uint32_t SharedClock() { return g_sharedNow.load(); }

TEST_F(PlayoutBufferTest, ConcurrentFillAndReleaseStayConsistent) {
  mixer.SetClock(&SharedClock);
  owner.mixer = &mixer;
  PlayoutBuffer shared(&owner, &SharedClock);
  shared.SetBufferTime(50);
  shared.Reset(false);
  std::atomic<bool> done{false};
  std::thread receive([&] {
    for (uint32_t i = 0; i < 3000; ++i) {
      uint32_t t = i * 5;
      shared.Push(AudioBlock(t, kPcm44Mono16, 220, 100));
      shared.Push(VideoFrame(t, i % 30 == 0 ? 1 : (i % 3 == 0 ? 3 : 2)));
      if (i % 4 == 0) shared.Push(DataMessage(t));
      if (i % 500 == 250) shared.Reset(false);
      if (i % 700 == 699) shared.MarkDraining();
      std::this_thread::yield();
    }
    done = true;
  });
  std::thread mixing([&] {
    while (!done) {
      mixer.FillBuffers();
      NullWaveOut::Advance(10);
      std::this_thread::yield();
    }
  });
  int released = 0;
  RecordingSink events;
  while (!done) {
    g_sharedNow += 2;
    shared.ServiceMixer();
    shared.PostBufferEvents(events);
    for (int c : {kTrafficVideo, kTrafficOther}) {
      while (StreamMessage* m = shared.Pop(c)) {
        ++released;
        StreamMessage::Dispose(m);
      }
    }
    shared.CurrentTime();
    shared.BufferLength();
  }
  receive.join();
  mixing.join();
  // A reset stops only the channel it took away, never one started meanwhile.
  if (shared.HasMixerChannel()) {
    EXPECT_EQ(mixer.LiveChannels(), 1);
  }
  // What is left plays out.
  shared.MarkDraining();
  for (int tick = 0; tick < 100; ++tick) {
    g_sharedNow += 100;
    while (StreamMessage* m = shared.Pop(kTrafficVideo)) {
      ++released;
      StreamMessage::Dispose(m);
    }
  }
  EXPECT_GT(released, 0);
  shared.Reset(true);
  EXPECT_EQ(shared.BufferedBytes(), 0u);
  EXPECT_FALSE(shared.HasMixerChannel());
  mixer.SetClock(&MixerTestClock);
}

}  // namespace
}  // namespace vxm
