/*
 * Checks how a format byte becomes a wave format, and how the output device handles sound blocks
 * on the null backend. The fixture builds a player as owner and three blocks that point into its
 * own storage; the tests write them and step virtual time with NullWaveOut::Advance. A block's
 * done field turns 1 when the device gives it back, and after playing, its endTime shows up as the
 * owner's PlayTime.
 */
#include "media/sound/wave_out_device.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/sound/stream_sound_player.h"
#include "media/sound/wave_format.h"

namespace vxm {
namespace {

// No test here moves this clock, so passing clock time cannot enter the PlayTime comparisons.
uint32_t g_deviceNow = 50;
uint32_t DeviceClock() { return g_deviceNow; }

TEST(WaveFormat, FromTheFormatByte) {
  struct Case {
    uint32_t format, rate;
    uint16_t channels, bits, align;
  };
  // In these rows bit 0 goes with stereo and bit 1 with 16-bit samples. 0x4C and 0x43 both give
  // 16000 Hz although their bits 2 and 3 differ.
  const Case cases[] = {
      {0x4C, 16000, 1, 8, 1}, {0x43, 16000, 2, 16, 4}, {0x52, 8000, 1, 16, 2},
      {0x0F, 44100, 2, 16, 4}, {0x62, 5512, 1, 16, 2},  {0x09, 22050, 2, 8, 2},
  };
  for (const Case& c : cases) {
    WaveFormat f = MakeWaveFormat(c.format);
    EXPECT_EQ(f.sampleRate, c.rate) << c.format;
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.blockAlign, c.align);
    EXPECT_EQ(f.avgBytesPerSec, c.rate * c.align);
  }
}

class WaveOutDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    NullWaveOut::SetVirtualTime(true);
    NullWaveOut::SetOpenFails(false);
    NullWaveOut::RefuseRate(0);
    owner.reset(new StreamSoundPlayer(nullptr, nullptr, false, &DeviceClock));
    for (int i = 0; i < 3; ++i) {
      blocks[i].owner = owner.get();
      blocks[i].capacity = 441 * 2;  // 40 ms of the owner's 8000 Hz format
      blocks[i].data = storage[i];
      // 640 bytes are 320 frames of 16-bit mono, which last 40 ms at 8000 Hz.
      blocks[i].length = 320 * 2;
      blocks[i].endTime = uint32_t(1000 * (i + 1));
      blocks[i].done = 0;
    }
  }
  std::unique_ptr<StreamSoundPlayer> owner;
  StreamSoundBuffer blocks[3];
  uint8_t storage[3][882] = {};
};

TEST_F(WaveOutDeviceTest, WritesWhilePausedWaitAndResumePlaysThemInOrder) {
  WaveOutDevice device(owner.get());
  ASSERT_EQ(device.Open(), 1);
  EXPECT_EQ(device.Open(), 1);
  for (auto& b : blocks) ASSERT_EQ(device.Prepare(&b), 1);
  device.Pause();
  for (auto& b : blocks) device.Write(&b);
  NullWaveOut::Advance(500);
  for (auto& b : blocks) EXPECT_EQ(b.done, 0u);
  device.Resume();
  EXPECT_EQ(device.IsPaused(), 0);
  for (int i = 0; i < 3; ++i) {
    NullWaveOut::Advance(40);  // 320 frames at 8000 Hz
    EXPECT_EQ(blocks[i].done, 1u) << i;
    if (i + 1 < 3) {
      EXPECT_EQ(blocks[i + 1].done, 0u) << i;
    }
    // PlayTime steps through 1000, 2000 and 3000 as the blocks finish.
    EXPECT_EQ(owner->PlayTime(), blocks[i].endTime);
  }
  for (auto& b : blocks) EXPECT_EQ(device.Unprepare(&b), 1);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
}

TEST_F(WaveOutDeviceTest, ResetReturnsHeldAndQueuedBlocksUnplayed) {
  WaveOutDevice device(owner.get());
  ASSERT_EQ(device.Open(), 1);
  for (auto& b : blocks) device.Prepare(&b);
  device.Write(&blocks[0]);
  device.Pause();
  device.Write(&blocks[1]);
  device.Write(&blocks[2]);
  device.Reset();
  // No time was advanced, so done here means returned, not played.
  for (auto& b : blocks) EXPECT_EQ(b.done, 1u);
  EXPECT_EQ(device.IsPaused(), 0);
}

TEST_F(WaveOutDeviceTest, RefusedOpenReportsFalse) {
  WaveOutDevice device(owner.get());
  NullWaveOut::SetOpenFails(true);
  EXPECT_EQ(device.Open(), 0);
  NullWaveOut::SetOpenFails(false);
  EXPECT_EQ(device.Close(), 0);
}

}  // namespace
}  // namespace vxm
