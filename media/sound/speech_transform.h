// The speech codec's windowed MDCT pair over 128-sample frames, carrying a
// 64-value overlap state from frame to frame.
#pragma once

#include "media/sound/speech_kernels.h"

namespace vxm {

inline constexpr int kSpeechFrame = 128;
inline constexpr int kSpeechOverlap = 64;

// Orthonormal DCT-IV of 128 values (its own inverse); in and out may alias.
// The plain kernel.
void SpeechDctIv(const float* in, float* out);
// 128 samples -> 128 coefficients; updates the 64-value state.
void SpeechForwardTransform(const float* samples, float* state, float* coefficients,
                            const SpeechKernels& kernels = SpeechPlainKernels());
// 128 coefficients -> 128 samples; updates the 64-value state.
void SpeechInverseTransform(const float* coefficients, float* state, float* samples,
                            const SpeechKernels& kernels = SpeechPlainKernels());

}  // namespace vxm
