/*
 * Tests the speech codec from both ends: the request interface with its result codes, and the
 * transform, bit allocation and normalizing steps inside it. A block is 64 bytes for 256 samples
 * and begins with the gain indexes, lowest bit first. Encoder and decoder carry state from block
 * to block, so the blocks of one signal must go through in order. The decoder's noise takes its
 * sign from a clock, which the tests replace with constant ones so that its output repeats.
 */
#include "media/sound/speech_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/random.h"
#include "media/sound/speech_bit_allocation.h"
#include "media/sound/speech_codec_tables.h"
#include "media/sound/speech_transform.h"

namespace vxm {
namespace {

// Clock values whose noise hash picks each sign.
uint32_t FindClock(bool negative) {
  // Runs until a value fits, with no upper limit, so it relies on the hash giving both signs. Each
  // call repeats the same search from 0, which makes the two clocks below constant.
  for (uint32_t t = 0;; ++t)
    if ((NoiseHash(int32_t(t)) >= 16384) == negative) return t;
}
uint32_t ClockPositive() { return FindClock(false); }
uint32_t ClockNegative() { return FindClock(true); }

// Owns one encoder and one decoder for the length of a test. A failed ASSERT in Encode or Decode
// only leaves that helper, so the test body goes on.
struct Codec {
  SpeechCodecHandle* encoder = nullptr;
  SpeechCodecHandle* decoder = nullptr;
  Codec() {
    EXPECT_EQ(SpeechCodec::CreateEncoder(&encoder), kSpeechOk);
    EXPECT_EQ(SpeechCodec::CreateDecoder(&decoder), kSpeechOk);
    SpeechCodec::SetNoiseClock(decoder, &ClockPositive);
  }
  ~Codec() {
    SpeechCodec::DestroyEncoder(&encoder);
    SpeechCodec::DestroyDecoder(&decoder);
  }
  void Encode(int16_t* samples, uint8_t* bytes) {
    SpeechRequest r;
    r.samples = samples;
    r.sampleCount = 256;
    r.bytes = bytes;
    r.byteCount = 64;
    ASSERT_EQ(SpeechCodec::Encode(encoder, &r), kSpeechOk);
  }
  void Decode(uint8_t* bytes, int16_t* samples) {
    SpeechRequest r;
    r.samples = samples;
    r.bytes = bytes;
    r.byteCount = 64;
    ASSERT_EQ(SpeechCodec::Decode(decoder, &r), kSpeechOk);
    // The request went in without a sample count; the decoder has to fill it in.
    EXPECT_EQ(r.sampleCount, 256);
  }
};

// Reads a field whose lowest bit is stored first, counting from bit 0 of each byte. The 5 bits at
// offset 6 are thus the top two bits of byte 0 followed by the low three of byte 1.
uint32_t ReadField(const uint8_t* bytes, int bitOffset, int bits) {
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i) {
    int at = bitOffset + i;
    value |= uint32_t((bytes[at / 8] >> (at % 8)) & 1) << i;
  }
  return value;
}

TEST(SpeechCodec, ResultCodesComeInTheirCheckOrder) {
  Codec codec;
  int16_t samples[256] = {};
  uint8_t bytes[64] = {};
  SpeechRequest r;
  r.samples = samples;
  r.bytes = bytes;
  r.byteCount = 64;
  EXPECT_EQ(SpeechCodec::Decode(codec.encoder, &r), kSpeechNotDecoder);
  EXPECT_EQ(SpeechCodec::Encode(codec.decoder, &r), kSpeechNotEncoder);
  EXPECT_EQ(SpeechCodec::Decode(nullptr, &r), kSpeechBadHandle);
  EXPECT_EQ(SpeechCodec::Decode(codec.decoder, nullptr), kSpeechNullRequest);

  struct Case {
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*damage)(SpeechRequest*);
    int16_t expected;
  };
  const Case cases[] = {
      {[](SpeechRequest* q) { q->readBit = 8; }, kSpeechBadReadBit},
      {[](SpeechRequest* q) { q->writeBit = 9; }, kSpeechBadWriteBit},
      {[](SpeechRequest* q) { q->readByte = 64; }, kSpeechBadReadByte},
      {[](SpeechRequest* q) { q->writeByte = 64; }, kSpeechBadWriteByte},
      {[](SpeechRequest* q) { q->samples = nullptr; }, kSpeechNullSamples},
      {[](SpeechRequest* q) { q->bytes = nullptr; }, kSpeechNullBytes},
      // Earlier checks win: bytes before samples, byte indexes before bits.
      {[](SpeechRequest* q) { q->bytes = nullptr; q->samples = nullptr; }, kSpeechNullBytes},
      {[](SpeechRequest* q) { q->readBit = 8; q->readByte = 70; }, kSpeechBadReadByte},
      {[](SpeechRequest* q) { q->readBit = 8; q->writeBit = 8; }, kSpeechBadReadBit},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's damage from reaching the next.
    SpeechRequest q = r;
    c.damage(&q);
    EXPECT_EQ(SpeechCodec::Decode(codec.decoder, &q), c.expected);
  }
  int16_t untouched[256];
  std::memcpy(untouched, samples, sizeof untouched);
  SpeechRequest bad = r;
  bad.readBit = 8;
  SpeechCodec::Decode(codec.decoder, &bad);
  // A refused request must leave the output buffer as it was.
  EXPECT_EQ(std::memcmp(untouched, samples, sizeof untouched), 0);
}

TEST(SpeechCodec, DestroyChecksKindAndClearsPointer) {
  SpeechCodecHandle* encoder = nullptr;
  ASSERT_EQ(SpeechCodec::CreateEncoder(&encoder), kSpeechOk);
  EXPECT_EQ(SpeechCodec::DestroyDecoder(&encoder), kSpeechNotEncoder);
  // The refused call leaves the pointer set, so the matching Destroy can still free the encoder.
  // That one clears it, which turns a repeated call into kSpeechBadHandle instead of a double
  // free.
  EXPECT_NE(encoder, nullptr);
  EXPECT_EQ(SpeechCodec::DestroyEncoder(&encoder), kSpeechOk);
  EXPECT_EQ(encoder, nullptr);
  EXPECT_EQ(SpeechCodec::DestroyEncoder(&encoder), kSpeechBadHandle);
  EXPECT_EQ(SpeechCodec::DestroyEncoder(nullptr), kSpeechNullRequest);
}

TEST(SpeechCodec, SilentBlockCodesFloorGains) {
  Codec codec;
  int16_t samples[256] = {};
  uint8_t bytes[64];
  // The first index is expected to be 0, so the buffer starts with another pattern to show that
  // Encode really writes it.
  std::memset(bytes, 0xAA, sizeof bytes);
  codec.Encode(samples, bytes);
  EXPECT_EQ(ReadField(bytes, 0, 6), 0u);  // 3134
  EXPECT_EQ(ReadField(bytes, 6, 5), 9u);  // -3030
  // Every later band moves toward gain 0.
  float g = kSpeechBand0Gains[0] + kSpeechGainDifferences[9];
  // The running gain starts at 3134 - 3030 = 104. Each later field is a step from the band before
  // it, 5 bits long at bit 6 + 5 * (band - 1), and the magnitude may grow by at most 1.
  for (int band = 2; band < kSpeechBands; ++band) {
    float next = g + kSpeechGainDifferences[ReadField(bytes, 6 + 5 * (band - 1), 5)];
    EXPECT_LE(std::fabs(next), std::fabs(g) + 1) << band;
    g = next;
  }
  // Decoding gives low-level noise: every sample is small.
  int16_t out[256];
  codec.Decode(bytes, out);
  for (int16_t s : out) EXPECT_LE(std::abs(s), 200);
}

TEST(SpeechCodec, NoiseSignFollowsTheClock) {
  // Loud band 0 and flat differences: high gains, noise where bits run out.
  uint8_t bytes[64] = {};
  bytes[0] = 63;
  // Writes 17, binary 10001, into each 5-bit field. For band 1 that sets bits 6 and 10: byte 0
  // goes from 63 to 127 and byte 1 gains 4.
  for (int band = 1; band < kSpeechBands; ++band)
    for (int i = 0; i < 5; ++i)
      if ((17 >> i) & 1) bytes[(6 + 5 * (band - 1) + i) / 8] |= uint8_t(1 << ((6 + 5 * (band - 1) + i) % 8));
  Codec a, b;
  SpeechCodec::SetNoiseClock(b.decoder, &ClockNegative);
  int16_t outA[256], outB[256];
  a.Decode(bytes, outA);
  b.Decode(bytes, outB);
  EXPECT_NE(std::memcmp(outA, outB, sizeof outA), 0);
  // A third decoder with the first one's clock repeats the first one's output, so the difference
  // above comes from the clock and not from the instance.
  Codec c;
  int16_t outC[256];
  c.Decode(bytes, outC);
  EXPECT_EQ(std::memcmp(outA, outC, sizeof outA), 0);
}

TEST(SpeechCodec, TransformPairReproducesInputOneFrameLate) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-20000, 20000);
  std::vector<float> input(128 * 6), output(128 * 6);
  for (float& v : input) v = value(random);
  // Overlap carried from frame to frame, one array for each direction. Both start at zero and must
  // outlive the loop body, or the frames would not join up.
  float forwardState[64] = {}, inverseState[64] = {};
  for (int f = 0; f < 6; ++f) {
    float c[128];
    SpeechForwardTransform(&input[f * 128], forwardState, c);
    SpeechInverseTransform(c, inverseState, &output[f * 128]);
  }
  // The output lags by 128 samples: the first frame comes out as silence, and frame f returns
  // input frame f - 1.
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(output[i], 0, 0.05f);
  for (int i = 128; i < 128 * 6; ++i) EXPECT_NEAR(output[i], input[i - 128], 0.1f) << i;
}

TEST(SpeechCodec, DctIvIsItsOwnInverse) {
  float x[128], y[128], z[128];
  for (int i = 0; i < 128; ++i) x[i] = float((i * 37) % 101) - 50;
  SpeechDctIv(x, y);
  // Applying the transform twice returns x without a factor, so the scaling is already contained
  // in each pass.
  SpeechDctIv(y, z);
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(z[i], x[i], 1e-3f);
}

TEST(SpeechCodec, AllocationStaysWithinBudgetAndSixBits) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> index0(0, 63), diff(0, 31);
  for (int trial = 0; trial < 2000; ++trial) {
    float bandGains[kSpeechBands];
    // Gains are built the way a block codes them, a start value plus differences, and then each
    // band's gain is spread over its coefficients.
    bandGains[0] = kSpeechBand0Gains[index0(random)];
    for (int b = 1; b < kSpeechBands; ++b)
      bandGains[b] = bandGains[b - 1] + kSpeechGainDifferences[diff(random)];
    float gains[124];
    for (int b = 0; b < kSpeechBands; ++b)
      for (int j = kSpeechBandStart[b]; j < kSpeechBandStart[b + 1]; ++j) gains[j] = bandGains[b];
    uint8_t bits[124];
    int padding = SpeechBitAllocation(gains, bits);
    int sum = 0;
    for (uint8_t b : bits) {
      ASSERT_LE(b, 6);
      sum += b;
    }
    ASSERT_LE(sum, 198);
    // The budget is 198 bits for 124 coefficients, and whatever stays unused is returned as
    // padding.
    ASSERT_EQ(padding, 198 - sum);
  }
}

TEST(SpeechCodec, NormalizeShifts) {
  // The shift brings the highest set bit of the magnitude to bit 30, or to bit 14 for 16-bit
  // values. Negative values shift as far as their magnitude would, so -1 gives 30 just like 1.
  EXPECT_EQ(NormalizeShift32(1), 30);
  EXPECT_EQ(NormalizeShift32(1 << 30), 0);
  EXPECT_EQ(NormalizeShift32(-1), 30);
  EXPECT_EQ(NormalizeShift32(-(1 << 30)), 0);
  EXPECT_EQ(NormalizeShift32(0x7FFFFFFF), 0);
  EXPECT_EQ(NormalizeShift16(1), 14);
  EXPECT_EQ(NormalizeShift16(-32768), 0);
  EXPECT_EQ(NormalizeShift16(-1), 14);
}

TEST(SpeechCodec, RoundTripKeepsATone) {
  Codec codec;
  const int blocks = 8;
  std::vector<int16_t> input(256 * blocks), output(256 * blocks);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * double(i) / 8000));
  for (int b = 0; b < blocks; ++b) {
    uint8_t bytes[64];
    codec.Encode(&input[b * 256], bytes);
    codec.Decode(bytes, &output[b * 256]);
  }
  double signal = 0, error = 0;
  // Leaves out the first block, where the codec starts from empty state, and compares with the
  // input 128 samples earlier because of the transform's delay.
  for (size_t i = 256; i < input.size(); ++i) {
    double d = double(output[i]) - input[i - 128];
    signal += double(input[i - 128]) * input[i - 128];
    error += d * d;
  }
  // More than 10 dB means that the tone has over ten times the power of the error.
  EXPECT_GT(10 * std::log10(signal / error), 10.0);
}

}  // namespace
}  // namespace vxm
