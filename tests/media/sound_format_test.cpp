/*
 * Pins down what SoundFormat derives from a format byte and a data length: frame count, sample
 * rate, frame size, duration and validity. The upper nibble names the codec; in the lower one bits
 * 2 and 3 give the rate, bit 1 means 16-bit samples and bit 0 stereo.
 */
#include "media/sound/sound_format.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

struct CountCase {
  uint32_t format;
  int32_t length;
  uint32_t expected;
};

TEST(SoundFormat, SampleCountsFollowCodecAndLength) {
  // A length of zero or less gives a default count. Otherwise speech counts whole 64-byte blocks
  // of 256 samples: 130 bytes make two, so 512.
  const CountCase cases[] = {
      {0x52, 0, 256},    {0x42, 0, 768},    {0x42, 130, 512},  {0x0F, 4096, 1024},
      {0x0F, 3, 0},      {0x0E, 0, 1024},   {0x02, 0, 128},    {0x3A, 100, 50},
      {0x26, 0, 1152},   {0x26, 99999, 1152}, {0x12, 500, 256}, {0x1E, 0, 2048},
      {0x62, 0, 256},    {0x66, 0, 512},    {0x6A, -5, 1024},  {0x6E, 0, 2048},
      {0x6E, 64, 256},   {0x50, 63, 0},     {0x70, 10, 1024},  {0xF3, 0, 1024},
  };
  for (const CountCase& c : cases) {
    SoundFormat f;
    f.Init(c.format, c.length, true);
    EXPECT_EQ(f.sampleCount, c.expected) << std::hex << c.format << " length " << std::dec << c.length;
  }
}

TEST(SoundFormat, DerivedValuesOfSpeechAt8k) {
  SoundFormat f;
  f.Init(0x52, 0, true);
  EXPECT_EQ(f.SampleRate(), 8000u);
  EXPECT_EQ(RateShiftOf(0x52), 3);
  EXPECT_EQ(BytesPerFrame(0x52), 2);
  // Nibble 4 fixes 16000 Hz whatever the rate bits say, while nibble 6 follows them.
  EXPECT_EQ(SampleRateOf(0x4F), 16000u);
  EXPECT_EQ(SampleRateOf(0x6B), 22050u);
  EXPECT_EQ(BytesPerFrame(0x0F), 4);
  EXPECT_EQ(BytesPerFrame(0x01), 2);
  EXPECT_EQ(BytesPerFrame(0x00), 1);
}

TEST(SoundFormat, InitWithoutResetKeepsFieldsAndRecounts) {
  SoundFormat f;
  f.Init(0x0E, 0, true);
  static const uint8_t data[4] = {};
  f.SetData(data);
  f.dataLength = 4;
  f.skipCount = 7;
  // Only the length takes effect: 400 bytes of the stored 16-bit mono format are 200 frames.
  f.Init(0x00, 400, false);  // the stored byte stays
  EXPECT_EQ(f.format, 0x0Eu);
  EXPECT_EQ(f.sampleCount, 200u);
  EXPECT_EQ(f.data, data);
  EXPECT_EQ(f.skipCount, 7);
  f.Init(0x26, 0, true);
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.skipCount, 0);
}

TEST(SoundFormat, DurationInWholeMilliseconds) {
  SoundFormat f;
  f.Init(0x52, 0, true);
  EXPECT_EQ(f.DurationMs(), 32u);
  f.Init(0x2A, 0, true);
  EXPECT_EQ(f.DurationMs(), 52u);
  // Long sounds: the product with 1000 does not wrap in 32 bits.
  f.Init(0x0E, 0, true);
  f.sampleCount = 5000000;
  // 5000000 * 1000 exceeds 4294967295. The quotient of about 113378.68 is cut, not rounded.
  EXPECT_EQ(f.DurationMs(), 113378u);
}

TEST(SoundFormat, ValidFormatsAreNibblesZeroToSix) {
  for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(IsValidSoundFormat(b), b < 0x70) << b;
}

}  // namespace
}  // namespace vxm
