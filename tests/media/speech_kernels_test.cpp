// The speech codec's vector kernels against the plain ones on random inputs,
// exactly, and whole streams decoded through each kernel level.
#include "media/sound/speech_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/sound/speech_codec.h"

namespace vxm {
namespace {

// Pairs a kernel table with the name that is printed when one of its outputs differs.
struct Level {
  const char* name;
  const SpeechKernels* kernels;
};

// Lists only the tables this processor can run. Below SSE2 the list is empty, and the two
// comparing tests pass without a trial.
std::vector<Level> VectorLevels() {
  std::vector<Level> levels;
  if (ProcessorKernelLevel() >= kKernelsSse2) levels.push_back({"SSE2", &SpeechSse2Kernels()});
  if (ProcessorKernelLevel() >= kKernelsAvx2) levels.push_back({"AVX2", &SpeechAvx2Kernels()});
  return levels;
}

// Compares bit patterns, so 0.0 and -0.0 count as different, which == would hide. Two NaNs count
// as equal whatever their payload bits, since those may differ without the result being another
// number.
bool SameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y || (std::isnan(a) && std::isnan(b));
}

TEST(SpeechKernels, TransformsEqualThePlainOneBitForBit) {
  std::mt19937 random(62);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const Level& level : VectorLevels())
    for (int trial = 0; trial < 300; ++trial) {
      alignas(32) float in[128], plain[128], vector[128];
      // Coefficient-like values of every size, some zeros, some overflowing.
      const float scale = std::ldexp(1.0f, int(random() % 60) - 10);
      // One value in five is exactly zero; the others lie within plus or minus a power of two from
      // 2^-10 to 2^49.
      for (float& x : in) x = random() % 5 == 0 ? 0.0f : unit(random) * scale;
      // Six of the 300 trials carry an infinity, so both kernels must also agree on the infinities
      // and NaNs that follow from it.
      if (trial % 50 == 0) in[random() % 124] = std::numeric_limits<float>::infinity();
      SpeechPlainKernels().dctIv(in, plain);
      level.kernels->dctIv(in, vector);
      for (int k = 0; k < 128; ++k)
        ASSERT_TRUE(SameBits(plain[k], vector[k]))
            << level.name << " trial " << trial << " output " << k << ": " << plain[k] << " " << vector[k];
      // In place, as the decoder's inverse transform may call it.
      level.kernels->dctIv(in, in);
      for (int k = 0; k < 128; ++k) ASSERT_TRUE(SameBits(plain[k], in[k])) << level.name << " in place";
    }
}

TEST(SpeechKernels, BitCountsEqualThePlainOneOnRandomWeights) {
  std::mt19937 random(63);
  for (const Level& level : VectorLevels())
    for (int trial = 0; trial < 5000; ++trial) {
      alignas(32) int16_t weights[kSpeechWeightSlots];
      for (int j = 0; j < 124; ++j) weights[j] = int16_t(random());
      for (int j = 124; j < kSpeechWeightSlots; ++j) weights[j] = -32768;
      // Every third threshold is the lowest int16, equal to the filler in the slots from 124 on,
      // which tries the comparison at its edge.
      const int16_t threshold = trial % 3 == 0 ? int16_t(-32768) : int16_t(random());
      const int q = 1 + int(random() % 26);
      ASSERT_EQ(level.kernels->countBits(weights, threshold, q),
                SpeechPlainKernels().countBits(weights, threshold, q))
          << level.name << " threshold " << threshold << " q " << q;
    }
}

// A clock that moves at every reading, so that noise signs vary; each
// decoding starts it again.
uint32_t clockTicks = 0;
// Gives 0, 7919, 15838 and so on, wrapping as unsigned arithmetic does.
uint32_t MovingClock() { return clockTicks++ * 7919u; }

// A speech-like stream from our encoder, decoded with the same noise draws on
// each level, gives the same samples.
TEST(SpeechKernels, StreamsDecodeTheSameOnEveryLevel) {
  SpeechCodecHandle* encoder = nullptr;
  ASSERT_EQ(SpeechCodec::CreateEncoder(&encoder), kSpeechOk);
  std::mt19937 random(64);
  std::vector<uint8_t> stream(200 * kSpeechBlockBytes);
  int16_t samples[kSpeechBlockSamples];
  for (int b = 0; b < 200; ++b) {
    for (int i = 0; i < kSpeechBlockSamples; ++i) {
      // The time runs on across blocks, so the tone has no jump where one block meets the next.
      const double t = (b * kSpeechBlockSamples + i) / 22050.0;
      // The peak is 8000 + 1000 = 9000, well inside int16. In three blocks of every twenty the
      // tone shrinks to 80 and lies under the noise.
      samples[i] = int16_t(8000 * std::sin(2 * M_PI * (180 + 60 * std::sin(t)) * t) *
                               (b % 20 < 3 ? 0.01 : 1.0) +
                           int(random() % 2001) - 1000);
    }
    SpeechRequest request;
    request.samples = samples;
    request.bytes = stream.data() + b * kSpeechBlockBytes;
    request.byteCount = kSpeechBlockBytes;
    ASSERT_EQ(SpeechCodec::Encode(encoder, &request), kSpeechOk);
  }
  SpeechCodec::DestroyEncoder(&encoder);
  // The level is forced only while the decoder is created and put back before the first block is
  // decoded.
  auto decode = [&](int level) {
    SetCodecKernelLevel(level);
    SpeechCodecHandle* decoder = nullptr;
    EXPECT_EQ(SpeechCodec::CreateDecoder(&decoder), kSpeechOk);
    SetCodecKernelLevel(ProcessorKernelLevel());
    SpeechCodec::SetNoiseClock(decoder, &MovingClock);
    // Without this restart the second run would draw other noise than the first, and equal kernels
    // would still give different samples.
    clockTicks = 0;
    std::vector<int16_t> out(200 * kSpeechBlockSamples);
    for (int b = 0; b < 200; ++b) {
      SpeechRequest request;
      request.samples = out.data() + b * kSpeechBlockSamples;
      request.bytes = stream.data() + b * kSpeechBlockBytes;
      request.byteCount = kSpeechBlockBytes;
      EXPECT_EQ(SpeechCodec::Decode(decoder, &request), kSpeechOk);
    }
    SpeechCodec::DestroyDecoder(&decoder);
    return out;
  };
  const std::vector<int16_t> plain = decode(kKernelsPlain);
  int loud = 0;
  for (int16_t s : plain) loud += s > 2000 || s < -2000;
  // Guards against a comparison of near-silent outputs, which would be equal without proving much.
  EXPECT_GT(loud, 1000);
  for (int level = kKernelsSse2; level <= ProcessorKernelLevel(); ++level)
    EXPECT_TRUE(decode(level) == plain) << "level " << level;
}

}  // namespace
}  // namespace vxm
