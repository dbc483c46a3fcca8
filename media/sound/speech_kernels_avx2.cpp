// AVX2 members of the speech codec's kernel table (this file alone is
// compiled for AVX2, without fused multiply-adds): eight outputs of the
// transform a register, the bit counts eight weights at a time.
#include <immintrin.h>

#include "media/sound/speech_kernels.h"
#include "media/sound/speech_transform.h"

namespace vxm {

namespace {

// Eight registers of eight outputs a pass, two passes.
void DctIvAvx2(const float* in, float* out) {
  const float* columns = SpeechCosinesByInput();
  alignas(32) float copy[kSpeechFrame];
  for (int n = 0; n < kSpeechFrame; ++n) copy[n] = in[n];
  for (int k = 0; k < kSpeechFrame; k += 64) {
    __m256 sum[8];
    for (__m256& s : sum) s = _mm256_setzero_ps();
    for (int n = 0; n < kSpeechFrame; ++n) {
      const __m256 x = _mm256_set1_ps(copy[n]);
      const float* column = columns + n * kSpeechFrame + k;
      for (int i = 0; i < 8; ++i)
        sum[i] = _mm256_add_ps(sum[i], _mm256_mul_ps(_mm256_load_ps(column + 8 * i), x));
    }
    for (int i = 0; i < 8; ++i) _mm256_storeu_ps(out + k + 8 * i, sum[i]);
  }
}

int CountBitsAvx2(const int16_t* weights, int16_t threshold, int q) {
  const __m256i t = _mm256_set1_epi32(threshold), half = _mm256_set1_epi32(int32_t(1) << (q - 1));
  const __m128i shift = _mm_cvtsi32_si128(q);
  const __m256i zero = _mm256_setzero_si256(), six = _mm256_set1_epi32(6);
  __m256i total = zero;
  for (int j = 0; j < kSpeechWeightSlots; j += 8) {
    const __m256i w = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + j)));
    // A negative difference gives a sum of at most 0 after the shift.
    __m256i b = _mm256_sra_epi32(_mm256_add_epi32(half, _mm256_sub_epi32(w, t)), shift);
    total = _mm256_add_epi32(total, _mm256_min_epi32(_mm256_max_epi32(b, zero), six));
  }
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(sum);
}

}  // namespace

void SpeechInstallAvx2Kernels(SpeechKernels* k) {
  k->dctIv = DctIvAvx2;
  k->countBits = CountBitsAvx2;
}

}  // namespace vxm
