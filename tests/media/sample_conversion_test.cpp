/*
 * Checks the arithmetic of the mixer's sample routines on small buffers with results worked out by
 * hand. The conversion tests change rate, width and channel count; the others scale samples by a
 * SoundEnvelope that varies over time or by a fixed SoundTransform. The routines work in place, so
 * a buffer must have room for the larger of its input and output. Expected values pin down
 * rounding and clamping, which a rewrite could easily shift by one.
 */
#include "media/sound/sample_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/sound/sound_envelope.h"
#include "media/sound/sound_transform.h"

namespace vxm {
namespace {

TEST(SampleConversion, Mono8At11kBecomesStereo16At44k) {
  // Sized for the output: 2048 stereo frames of 16 bits take 8192 bytes, although the input fills
  // only the first 512. The count passed on is in 44 kHz frames, four for each input frame.
  std::vector<uint8_t> buffer(2048 * 4, 0);
  for (int i = 0; i < 512; ++i) buffer[i] = uint8_t(128 + (i % 64));
  const uint8_t previous[4] = {64, 0, 0, 0};
  ConvertSamples(buffer.data(), 2048, 0x04, 0x0F, previous);
  auto* out = reinterpret_cast<int16_t*>(buffer.data());
  // Each doubling interpolates frame 0 from the previous frame (64): 96, then 80.
  EXPECT_EQ(out[0], (80 - 128) * 256);
  EXPECT_EQ(out[2], (96 - 128) * 256);
  EXPECT_EQ(out[1], out[0]);
  // Input frame k lands at output frame 4k + 3 after two doublings.
  for (int k = 1; k < 512; ++k) {
    // Subtracting the 8-bit midpoint 128 and multiplying by 256 gives the value: for k = 1, input
    // 129 becomes 256 at output frame 7.
    EXPECT_EQ(out[(4 * k + 3) * 2], (k % 64) * 256) << k;
    EXPECT_EQ(out[(4 * k + 3) * 2 + 1], (k % 64) * 256) << k;
  }
}

// Mono drops every second sample, whereas stereo averages each pair of frames per channel.
TEST(SampleConversion, HalvingMonoKeepsEveryOtherFrame) {
  int16_t mono[5] = {10, 20, 30, 40, 50};
  HalveRate16(mono, 5, false);
  EXPECT_EQ(mono[0], 10);
  EXPECT_EQ(mono[1], 30);
  EXPECT_EQ(mono[2], 50);
  int16_t stereo[8] = {1, -1, 4, -4, 100, -101, 0, 0};
  HalveRate16(stereo, 4, true);
  EXPECT_EQ(stereo[0], 2);    // (1 + 4) / 2
  EXPECT_EQ(stereo[1], -2);   // truncated toward zero
  EXPECT_EQ(stereo[2], 50);
  EXPECT_EQ(stereo[3], -50);
  // Bytes are averaged as unsigned values and rounded down: (255 + 254) / 2 gives 254 and (0 + 1)
  // / 2 gives 0.
  uint8_t s8[4] = {255, 0, 254, 1};
  HalveRate8(s8, 2, true);
  EXPECT_EQ(s8[0], 254);
  EXPECT_EQ(s8[1], 0);
}

TEST(SampleConversion, DoublingInterpolatesFromThePreviousFrame) {
  int16_t b[8] = {100, 200, 0, 0, 0, 0, 0, 0};
  const int16_t previous[1] = {-100};
  // Each input frame is preceded by its average with the one before: (-100 + 100) / 2 = 0, then
  // 100, then (100 + 200) / 2 = 150, then 200.
  DoubleRate16(b, 2, false, previous);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 100);
  EXPECT_EQ(b[2], 150);
  EXPECT_EQ(b[3], 200);
}

TEST(SampleConversion, WidthAndChannels) {
  uint8_t wide[8] = {0, 255, 128, 0};
  Widen8To16(wide, 3, false);
  auto* w = reinterpret_cast<int16_t*>(wide);
  EXPECT_EQ(w[0], -32768);
  EXPECT_EQ(w[1], 32512);
  EXPECT_EQ(w[2], 0);
  int16_t narrow[3] = {-1, 32767, -32768};
  Narrow16To8(reinterpret_cast<uint8_t*>(narrow), 3, false);
  auto* n = reinterpret_cast<uint8_t*>(narrow);
  // Narrowing rounds down, not toward zero: -1 falls in the step below the midpoint and gives 127,
  // not 128.
  EXPECT_EQ(n[0], 127);
  EXPECT_EQ(n[1], 255);
  EXPECT_EQ(n[2], 0);
  int16_t st[4] = {-3, 0, 7, 8};
  StereoToMono16(st, 2);
  // Averaging truncates toward zero instead, so (-3 + 0) / 2 gives -1.
  EXPECT_EQ(st[0], -1);
  EXPECT_EQ(st[1], 7);
  int16_t mono[4] = {5, 6};
  MonoToStereo16(mono, 2);
  EXPECT_EQ(mono[0], 5);
  EXPECT_EQ(mono[1], 5);
  EXPECT_EQ(mono[2], 6);
  EXPECT_EQ(mono[3], 6);
  uint8_t st8[4] = {255, 254, 0, 3};
  StereoToMono8(st8, 2);
  EXPECT_EQ(st8[0], 254);
  EXPECT_EQ(st8[1], 1);
}

TEST(SampleConversion, EqualFormatsOrZeroCountDoNothing) {
  uint8_t b[4] = {1, 2, 3, 4};
  ConvertSamples(b, 4, 0x2F, 0x0F, nullptr);  // codec nibbles ignored
  // The formats differ here, so only the zero count keeps the buffer unchanged.
  ConvertSamples(b, 0, 0x00, 0x0F, nullptr);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
}

// A single point makes a constant level over the whole buffer. Levels run to 32768, which is full
// volume.
SoundEnvelope OnePoint(uint32_t position, uint16_t left, uint16_t right) {
  SoundEnvelope e;
  e.count = 1;
  e.points[0] = {position, left, right};
  return e;
}

TEST(SoundEnvelope, ConstantLevelsHalveLeftAndAverageForMono) {
  int16_t stereo[8] = {1000, 1000, -2000, -2000, 30000, 30000, 0, 0};
  ApplyEnvelope(0x0F, reinterpret_cast<uint8_t*>(stereo), 4, 0, OnePoint(0, 16384, 32768));
  EXPECT_EQ(stereo[0], 500);
  EXPECT_EQ(stereo[1], 1000);
  EXPECT_EQ(stereo[2], -1000);
  EXPECT_EQ(stereo[3], -2000);
  EXPECT_EQ(stereo[4], 15000);
  int16_t mono[2] = {32000, -32000};
  ApplyEnvelope(0x0E, reinterpret_cast<uint8_t*>(mono), 2, 0, OnePoint(0, 16384, 32768));
  // Mono has one gain, the mean of left and right: (16384 + 32768) / 2 = 24576, or three quarters.
  EXPECT_EQ(mono[0], 24000);   // gain 24576 / 32768
  EXPECT_EQ(mono[1], -24000);
  uint8_t eight[2] = {255, 0};
  ApplyEnvelope(0x0C, eight, 2, 0, OnePoint(0, 0, 0));
  // Unsigned 8-bit silence is 128, so a zero gain must pull both extremes there and not to 0.
  EXPECT_EQ(eight[0], 128);
  EXPECT_EQ(eight[1], 128);
}

TEST(SoundEnvelope, RampEndsInsideBufferAndNextLevelsHold) {
  SoundEnvelope e;
  e.count = 2;
  e.points[0] = {0, 0, 0};
  e.points[1] = {4, 32768, 32768};
  std::vector<int16_t> mono(8, 1000);
  ApplyEnvelope(0x0E, reinterpret_cast<uint8_t*>(mono.data()), 8, 0, e);
  // The gain rises by a quarter per frame up to the point at 4, then holds.
  const int16_t expected[8] = {0, 250, 500, 750, 1000, 1000, 1000, 1000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mono[i], expected[i]) << i;
  // Starting mid-ramp picks up the ramp's level there.
  std::vector<int16_t> later(2, 1000);
  ApplyEnvelope(0x0E, reinterpret_cast<uint8_t*>(later.data()), 2, 2, e);
  EXPECT_EQ(later[0], 500);
  EXPECT_EQ(later[1], 750);
}

TEST(SoundEnvelope, PointsCloserThanOneFrameDoNotDivideByZero) {
  SoundEnvelope e;
  e.count = 3;
  e.points[0] = {0, 32768, 32768};
  e.points[1] = {2, 0, 0};  // 2 units apart: less than one 11025 Hz frame (4 units)
  e.points[2] = {3, 16384, 16384};
  std::vector<int16_t> mono(6, 1000);
  // Positions and the count are in 44 kHz units, so 24 covers six samples. Sample 1 sits at unit
  // 4, already past the last point, and takes its half level.
  ApplyEnvelope(0x06, reinterpret_cast<uint8_t*>(mono.data()), 24, 0, e);
  EXPECT_EQ(mono[0], 1000);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(mono[i], 500) << i;
}

TEST(SoundTransform, ComposeAndApply) {
  SoundTransform half{50, 100, 0, 0, 100}, swap{100, 0, 100, 100, 0}, out;
  ComposeSoundTransform(&out, half, swap);
  // Volumes are percentages and multiply: 50 x 100 / 100 = 50, and half with itself gives 25.
  EXPECT_EQ(out.volume, 50);
  EXPECT_EQ(out.ll, 0);
  EXPECT_EQ(out.lr, 100);
  EXPECT_EQ(out.rl, 100);
  EXPECT_EQ(out.rr, 0);
  ComposeSoundTransform(&half, half, half);  // out may be a
  EXPECT_EQ(half.volume, 25);
  EXPECT_EQ(half.ll, 100);

  struct Case {
    SoundTransform t;
    int16_t in[2];
    int16_t out[2];
  };
  // The rows cover opposite channels cancelling, clamping at both ends (40000 becomes 32767),
  // swapped channels, and halves truncated toward zero.
  const Case cases[] = {
      {{100, 50, 50, 50, 50}, {1000, -1000}, {0, 0}},
      {{200, 100, 0, 0, 100}, {20000, 0}, {32767, 0}},
      {{200, 100, 0, 0, 100}, {-20000, 10}, {-32768, 20}},
      {{100, 0, 100, 100, 0}, {5, 7}, {7, 5}},
      {{50, 100, 0, 0, 100}, {-3, 3}, {-1, 1}},
  };
  for (const Case& c : cases) {
    int16_t b[2] = {c.in[0], c.in[1]};
    ApplySoundTransform(reinterpret_cast<uint8_t*>(b), 1, 0x0F, c.t);
    EXPECT_EQ(b[0], c.out[0]);
    EXPECT_EQ(b[1], c.out[1]);
  }
  int16_t mono[1] = {30000};
  ApplySoundTransform(reinterpret_cast<uint8_t*>(mono), 1, 0x0E, {150, 100, 0, 0, 100});
  EXPECT_EQ(mono[0], 32767);
  uint8_t eight[2] = {200, 10};
  // 8-bit samples are left alone: even a transform of all zeros keeps 200.
  ApplySoundTransform(eight, 1, 0x0D, {0, 0, 0, 0, 0});
  EXPECT_EQ(eight[0], 200);
}

}  // namespace
}  // namespace vxm
