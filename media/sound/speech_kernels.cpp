/*
 * Holds the plain forms of the transform and the bit count, and builds the kernel table of each
 * level. The SSE2 table starts from the plain one and the AVX2 table from the SSE2 one, with an
 * install function putting the vector members in place. Each table is built on first use and then
 * shared.
 */
#include "media/sound/speech_kernels.h"

#include "media/codec/cpu_features.h"
#include "media/sound/speech_transform.h"

namespace vxm {

namespace {

void DctIvPlain(const float* in, float* out) {
  const float* cosines = SpeechCosinesByOutput();
  float copy[kSpeechFrame];
  // Every output needs all the inputs, so without the copy an aliased out would spoil the later
  // sums.
  for (int n = 0; n < kSpeechFrame; ++n) copy[n] = in[n];
  for (int k = 0; k < kSpeechFrame; ++k) {
    float sum = 0;
    const float* row = cosines + k * kSpeechFrame;
    for (int n = 0; n < kSpeechFrame; ++n) sum += row[n] * copy[n];
    out[k] = sum;
  }
}

int CountBitsPlain(const int16_t* weights, int16_t threshold, int q) {
  int total = 0;
  for (int j = 0; j < kSpeechWeightSlots; ++j) {
    const int32_t d = int32_t(weights[j]) - threshold;
    if (d < 0) continue;
    // Rounds d / 2^q to the nearest integer: with q = 2, d = 9 gives (2 + 9) >> 2 = 2, while d =
    // 100 gives 25 and counts as 6.
    const int32_t b = ((int32_t(1) << (q - 1)) + d) >> q;
    total += b > 6 ? 6 : int(b);
  }
  return total;
}

SpeechKernels MakePlainKernels() { return SpeechKernels{DctIvPlain, CountBitsPlain}; }

}  // namespace

const SpeechKernels& SpeechPlainKernels() {
  static const SpeechKernels kernels = MakePlainKernels();
  return kernels;
}

const SpeechKernels& SpeechSse2Kernels() {
  static const SpeechKernels kernels = WithMembers(MakePlainKernels(), SpeechInstallSse2Kernels);
  return kernels;
}

const SpeechKernels& SpeechAvx2Kernels() {
  static const SpeechKernels kernels = WithMembers(SpeechSse2Kernels(), SpeechInstallAvx2Kernels);
  return kernels;
}

const SpeechKernels& SpeechKernelsForLevel(int level) {
  return TableOfLevel(level, SpeechPlainKernels, SpeechSse2Kernels, SpeechAvx2Kernels);
}

const SpeechKernels& SpeechSelectedKernels() { return SpeechKernelsForLevel(CodecKernelLevel()); }

}  // namespace vxm
