// The vector kernels of the speech codec: its DCT-IV and the bit counting of
// its bit allocation, reached through one table per kernel level. Every
// member gives the plain member's results exactly: the transform's vector
// forms work out several outputs at once, each with the plain form's
// products and sums in the plain form's order.
#pragma once

#include <cstdint>

namespace vxm {

inline constexpr int kSpeechWeightSlots = 128;  // 124 coded coefficients and padding

struct SpeechKernels {
  // Orthonormal DCT-IV of 128 values (its own inverse); in and out may alias.
  void (*dctIv)(const float* in, float* out);
  // The bits the allocation gives at `threshold` with shift q (1..30):
  // the sum over the 128 weights of min(6, (2^(q-1) + w - threshold) >> q)
  // for w >= threshold, else 0. Padding weights are -32768 (they count 0).
  int (*countBits)(const int16_t* weights, int16_t threshold, int q);
};

const SpeechKernels& SpeechPlainKernels();
const SpeechKernels& SpeechSse2Kernels();
const SpeechKernels& SpeechAvx2Kernels();
// The table of a kernel level (CodecKernelLevel's values), and of the
// process's current level: codec handles take it when created.
const SpeechKernels& SpeechKernelsForLevel(int level);
const SpeechKernels& SpeechSelectedKernels();

// The transform's cosines by input: column n holds the 128 outputs' factors
// for input n (the plain form reads them by output).
const float* SpeechCosinesByInput();
const float* SpeechCosinesByOutput();

void SpeechInstallSse2Kernels(SpeechKernels* kernels);
void SpeechInstallAvx2Kernels(SpeechKernels* kernels);

}  // namespace vxm
