#include <gtest/gtest.h>

#include "tests/media/mixer_test_support.h"

namespace vxm {
namespace {

// A timeline's stream feed: every block is the same data; the first calls
// can answer that no block is ready yet.
struct Feed {
  int missingFirst = 0;
  int calls = 0;
};

int FeedBlock(SoundChannel* c) {
  auto* feed = static_cast<Feed*>(c->streamContext);
  if (++feed->calls <= feed->missingFirst) return 0;
  c->decompressor->Start(c->format, true);
  c->blockRemaining = int32_t(c->format->sampleCount);
  return 1;
}

class StreamChannelTest : public MixerTest {
 protected:
  SoundChannel* StreamChannel(const TestSound& block, Feed* feed) {
    state.streamFormat = block.format;
    auto* c = new SoundChannel();
    c->format = &state.streamFormat;
    c->dataCallback = &FeedBlock;
    c->streamContext = feed;
    c->streamOwner = &state;
    c->firstBlock = true;
    return c;
  }
  TimelineSoundState state;
};

TEST_F(StreamChannelTest, NegativeInitialSkipIsALeadInOfSilence) {
  TestSound block = TestSound::Constant16(0x0F, 1000, 10000);
  Feed feed;
  feed.missingFirst = 1;
  SoundChannel* c = StreamChannel(block, &feed);
  c->initialSkip = -500;
  ASSERT_EQ(Start(c), 1);
  Play(60);
  auto s = Recording();
  ASSERT_GT(s.size(), 4096u);
  for (int f = 0; f < 500; ++f) ASSERT_EQ(s[2 * f], 0) << f;
  EXPECT_GT(s[2 * 500], 0);
  // The first buffer fades in; the second plays at full level.
  EXPECT_LT(s[2 * 1000], 10000);
  EXPECT_EQ(s[2 * 2048], 10000);
}

TEST_F(StreamChannelTest, MissingBlocksPlayAsSilenceOfOneBlock) {
  TestSound block = TestSound::Constant16(0x0F, 1000, 10000);
  Feed feed;
  feed.missingFirst = 2;  // first block, then its silent stand-in, are missing
  SoundChannel* c = StreamChannel(block, &feed);
  ASSERT_EQ(Start(c), 1);
  Play(100);
  auto s = Recording();
  ASSERT_GT(s.size(), 8192u);
  for (int f = 0; f < 1000; ++f) ASSERT_EQ(s[2 * f], 0) << f;
  EXPECT_EQ(s[2 * 3000], 10000);
}

TEST_F(StreamChannelTest, StreamFrameExtrapolatesAtMost63Ms) {
  std::vector<uint8_t> data(512);
  TestSound block(0x06, data);  // 11025 Hz 16-bit mono, 256 frames a block
  ASSERT_EQ(block.format.sampleCount, 256u);
  Feed feed;
  SoundChannel* c = StreamChannel(block, &feed);
  c->AddRef();
  ASSERT_EQ(Start(c), 1);
  c->framesPlayed = 1024;
  c->playTime = g_mixerTestNow - 20;
  c->noData = false;
  EXPECT_EQ(c->StreamFrame(), 5);  // (1024 + 220 + 128) / 256
  c->playTime = g_mixerTestNow - 500;
  EXPECT_EQ(c->StreamFrame(), 7);  // (1024 + 693 + 128) / 256
  c->noData = true;
  EXPECT_EQ(c->StreamFrame(), 4);
  c->Stop();
  EXPECT_EQ(c->StreamFrame(), 0);
  c->Release();
}

TEST_F(StreamChannelTest, StreamClockFollowsThePlayedAudio) {
  TestSound block = TestSound::Constant16(0x0F, 1000, 100);
  Feed feed;
  SoundChannel* c = StreamChannel(block, &feed);
  c->AddRef();
  ASSERT_EQ(Start(c), 1);
  for (int second = 1; second <= 3; ++second) {
    Play(1000);
    // 44.1 blocks of 1000 frames a second of audio.
    EXPECT_NEAR(c->StreamFrame(), 44.1 * second, 3) << second;
  }
  c->Release();
}

TEST_F(StreamChannelTest, StreamEndFinishesTheChannelAsComplete) {
  TestSound block = TestSound::Constant16(0x0F, 1000, 100);
  Feed feed;
  SoundChannel* c = StreamChannel(block, &feed);
  c->AddRef();
  ASSERT_EQ(Start(c), 1);
  Play(30);
  EXPECT_EQ(mixer.LiveChannels(), 1);
  state.streamEnd = 1;
  Play(30);
  EXPECT_EQ(mixer.LiveChannels(), 0);
  EXPECT_EQ(c->completed, 1u);
  c->Release();
}

TEST_F(StreamChannelTest, AFeedThatNeverDeliversDoesNotHang) {
  TestSound block(0x0F, {});
  block.format.sampleCount = 0;  // a block length of nothing
  Feed feed;
  feed.missingFirst = 1 << 30;
  SoundChannel* c = StreamChannel(block, &feed);
  ASSERT_EQ(Start(c), 1);
  Play(100);
  auto s = Recording();
  for (int16_t v : s) ASSERT_EQ(v, 0);
}

// A network stream's feed: its channel starts in a placeholder format and the
// first block switches it to the stream's own, for a given number of blocks.
struct SwitchingFeed {
  SoundFormat* channelFormat = nullptr;
  const TestSound* block = nullptr;
  int blocksLeft = 0;
};

int SwitchFormatAndFeed(SoundChannel* c) {
  auto* feed = static_cast<SwitchingFeed*>(c->streamContext);
  if (feed->blocksLeft == 0) {
    c->blockRemaining = 0;
    return 0;
  }
  --feed->blocksLeft;
  *feed->channelFormat = feed->block->format;
  c->decompressor->Start(c->format, true);
  c->blockRemaining = int32_t(c->format->sampleCount);
  return 1;
}

TEST_F(StreamChannelTest, AFormatSwitchedByTheFeedLosesNoAudio) {
  TestSound block = TestSound::Constant16(0x0A, 1000, 10000);  // 22 kHz 16-bit mono
  SoundFormat channelFormat;
  channelFormat.Init(0x0F, 0, true);
  SwitchingFeed feed{&channelFormat, &block, 4};
  auto* c = new SoundChannel();
  c->format = &channelFormat;
  c->dataCallback = &SwitchFormatAndFeed;
  c->streamContext = &feed;
  ASSERT_EQ(Start(c), 1);
  Play(400);
  auto s = Recording();
  int heard = 0;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    if (s[i] == 10000 && s[i + 1] == 10000) ++heard;
  // Four blocks of 1000 frames at 22 kHz are 8000 frames of output.
  EXPECT_NEAR(heard, 8000, 4);
}

}  // namespace
}  // namespace vxm
