// MP3 sounds made by the lame encoder in the test, decoded as event and
// stream sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "media/codec/mpeg_audio_header.h"
#include "media/sound/mp3_decompressor.h"
#include "tests/media/mixer_test_support.h"
#include "tests/media/lame_tone.h"

namespace vxm {
namespace {

int Crossings(const int16_t* samples, int count, int stride) {
  int n = 0;
  for (int i = 0; i + 1 < count; ++i) n += (samples[i * stride] < 0) != (samples[(i + 1) * stride] < 0);
  return n;
}

class Mp3SoundTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    mp3 = EncodeTone(44100, 44100);
    ASSERT_GT(mp3.size(), 1000u) << "lame did not make an MP3";
    format.Init(0x2E, int32_t(mp3.size()), true);  // MP3 44100 Hz 16-bit mono
    format.sampleCount = 44100;
    format.skipCount = 1105;
    format.SetData(mp3.data());
    format.dataLength = uint32_t(mp3.size());
  }
  std::vector<uint8_t> mp3;
  SoundFormat format;
};

TEST_F(Mp3SoundTest, SkipCountDropsTheEncoderDelay) {
  std::unique_ptr<SoundDecompressor> d(CreateSoundDecompressor(0x20));
  ASSERT_NE(d, nullptr);
  d->Start(&format, true);
  std::vector<int16_t> out(4410);
  EXPECT_EQ(d->Decompress(reinterpret_cast<uint8_t*>(out.data()), 4410), 4410);
  // The tone starts at once: it rises from zero like the sine did.
  EXPECT_LT(std::abs(out[0]), 1500);
  EXPECT_GT(out[12], 2000);
  EXPECT_NEAR(Crossings(out.data(), 4410, 1), 88, 2);
}

// Skips shorter than a frame plus the skip count decode and drop: exact. Longer
// ones pass whole frames and restart the decoder just before the target, so
// they match once the decoder has warmed up again.
TEST_F(Mp3SoundTest, SkippingEqualsDecodingAndDropping) {
  struct Case {
    int skip;
    int settle;  // frames after the target that may still differ
    int tolerance;
  };
  for (Case c : {Case{1000, 0, 0}, Case{1100, 0, 0}, Case{20000, 2000, 64}, Case{33333, 2000, 64}}) {
    std::unique_ptr<SoundDecompressor> full(CreateSoundDecompressor(0x20));
    std::unique_ptr<SoundDecompressor> skipped(CreateSoundDecompressor(0x20));
    full->Start(&format, true);
    skipped->Start(&format, true);
    std::vector<int16_t> all(size_t(c.skip) + 4000), tail(4000);
    full->Decompress(reinterpret_cast<uint8_t*>(all.data()), c.skip + 4000);
    EXPECT_EQ(skipped->Decompress(nullptr, c.skip), c.skip);
    EXPECT_EQ(skipped->Decompress(reinterpret_cast<uint8_t*>(tail.data()), 4000), 4000);
    int worst = 0;
    for (int i = c.settle; i < 4000; ++i)
      worst = std::max(worst, std::abs(tail[size_t(i)] - all[size_t(c.skip + i)]));
    EXPECT_LE(worst, c.tolerance) << c.skip;
  }
}

TEST_F(Mp3SoundTest, CorruptDataPlaysSilenceWithoutReadingPastIt) {
  std::vector<uint8_t> junk(mp3.begin(), mp3.begin() + 700);
  for (size_t i = 300; i < junk.size(); ++i) junk[i] = uint8_t(i * 7);
  SoundFormat bad = format;
  bad.SetData(junk.data());
  bad.dataLength = uint32_t(junk.size());
  std::unique_ptr<SoundDecompressor> d(CreateSoundDecompressor(0x20));
  d->Start(&bad, true);
  std::vector<int16_t> out(44100);
  int32_t produced = d->Decompress(reinterpret_cast<uint8_t*>(out.data()), 44100);
  EXPECT_LT(produced, 44100);
  EXPECT_EQ(d->Decompress(nullptr, 100000), 100000);
  d->Decompress(reinterpret_cast<uint8_t*>(out.data()), 1000);
}

TEST_F(Mp3SoundTest, PlaysAsAnEventSound) {
  auto* c = new SoundChannel();
  c->format = &format;
  c->loops = 1;
  ASSERT_EQ(Start(c), 1);
  Play(1200);
  auto s = Recording();
  ASSERT_GT(s.size(), 2u * 44100);
  EXPECT_NEAR(Crossings(s.data() + 2 * 4410, 22050, 2), 440, 3);
  int loud = 0;
  for (size_t f = 0; f < s.size() / 2; ++f) loud += std::abs(s[2 * f]) > 100;
  EXPECT_NEAR(loud, 44100 * 0.97, 44100 * 0.03);
}

struct Mp3Feed {
  const std::vector<uint8_t>* mp3;
  uint32_t position = 0;
};

// Hands the stream two MPEG frames a block; the decoder runs on across them.
int FeedMp3Block(SoundChannel* c) {
  auto* feed = static_cast<Mp3Feed*>(c->streamContext);
  const std::vector<uint8_t>& data = *feed->mp3;
  uint32_t start = feed->position, end = start;
  for (int frame = 0; frame < 2 && end + 4 <= data.size(); ++frame) {
    MpegAudioFrameInfo info;
    if (!ParseMpegAudioHeader(&data[end], &info)) return 0;
    end += info.frameBits / 8;
  }
  if (end == start || end > data.size()) return 0;
  feed->position = end;
  SoundFormat* format = &c->streamOwner->streamFormat;
  format->SetData(&data[start]);
  format->dataLength = end - start;
  c->decompressor->Start(format, false);
  c->blockRemaining = int32_t(format->sampleCount);
  return 1;
}

TEST_F(Mp3SoundTest, PlaysAsAStreamSound) {
  TimelineSoundState state;
  state.streamFormat.Init(0x2E, 0, true);
  state.streamFormat.sampleCount = 2304;
  Mp3Feed feed{&mp3};
  auto* c = new SoundChannel();
  c->format = &state.streamFormat;
  c->streamOwner = &state;
  c->streamContext = &feed;
  c->dataCallback = &FeedMp3Block;
  c->firstBlock = true;
  ASSERT_EQ(Start(c), 1);
  Play(800);
  auto s = Recording();
  ASSERT_GT(s.size(), 2u * 30000);
  EXPECT_NEAR(Crossings(s.data() + 2 * 4410, 22050, 2), 440, 3);
}

}  // namespace
}  // namespace vxm
