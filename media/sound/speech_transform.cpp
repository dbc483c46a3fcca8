/*
 * Builds the window and cosine tables on first use and folds frames with them into and out of the
 * DCT-IV. The forward side joins the current frame with state kept from the previous one, and the
 * inverse side undoes this with state of its own, so samples come back one frame late. Each
 * direction needs a separate state array and its frames in order.
 */
#include "media/sound/speech_transform.h"

#include <cmath>

#include "media/sound/speech_kernels.h"

namespace vxm {
namespace {

struct TransformTables {
  float window[kSpeechFrame];
  alignas(32) float cosine[kSpeechFrame][kSpeechFrame];     // [output][input]
  alignas(32) float byInput[kSpeechFrame][kSpeechFrame];    // [input][output]
  TransformTables() {
    const double pi = 3.14159265358979323846;
    // With this sine window w[i]^2 + w[127 - i]^2 = 1, which lets the inverse's overlapped halves
    // add up to the original samples.
    for (int n = 0; n < kSpeechFrame; ++n) window[n] = float(std::sin(pi * (n + 0.5) / 256.0));
    for (int k = 0; k < kSpeechFrame; ++k)
      for (int n = 0; n < kSpeechFrame; ++n) {
        // The factor 0.125 is sqrt(2 / 128), the scale at which the transform is its own inverse.
        cosine[k][n] = float(0.125 * std::cos(pi / 128.0 * (n + 0.5) * (k + 0.5)));
        byInput[n][k] = cosine[k][n];
      }
  }
};

const TransformTables& Tables() {
  static const TransformTables tables;
  return tables;
}

}  // namespace

const float* SpeechCosinesByOutput() { return &Tables().cosine[0][0]; }
const float* SpeechCosinesByInput() { return &Tables().byInput[0][0]; }

void SpeechDctIv(const float* in, float* out) { SpeechPlainKernels().dctIv(in, out); }

void SpeechForwardTransform(const float* x, float* s, float* coefficients,
                            const SpeechKernels& kernels) {
  const float* w = Tables().window;
  float u[kSpeechFrame];
  for (int i = 0; i < 32; ++i) {
    u[63 - i] = -w[i] * x[127 - i] - w[127 - i] * x[i];
    u[i] = -w[64 + i] * x[63 - i] - w[63 - i] * x[64 + i];
    // The previous frame's state has to be read here, before the last two statements replace it.
    u[64 + i] = s[i];
    u[127 - i] = s[63 - i];
    s[i] = w[i] * x[i] - w[127 - i] * x[127 - i];
    s[63 - i] = w[63 - i] * x[63 - i] - w[64 + i] * x[64 + i];
  }
  kernels.dctIv(u, coefficients);
}

void SpeechInverseTransform(const float* c, float* s, float* out, const SpeechKernels& kernels) {
  const float* w = Tables().window;
  float u[kSpeechFrame];
  kernels.dctIv(c, u);
  for (int i = 0; i < 32; ++i) {
    out[i] = w[i] * u[64 + i] + w[127 - i] * s[i];
    out[127 - i] = w[i] * s[i] - w[127 - i] * u[64 + i];
    out[63 - i] = w[63 - i] * u[127 - i] + w[64 + i] * s[63 - i];
    out[64 + i] = w[63 - i] * s[63 - i] - w[64 + i] * u[127 - i];
  }
  // This half of u belongs to the newer frame and waits for the next call to complete it.
  for (int i = 0; i < 32; ++i) {
    s[i] = -u[63 - i];
    s[63 - i] = -u[i];
  }
}

}  // namespace vxm
