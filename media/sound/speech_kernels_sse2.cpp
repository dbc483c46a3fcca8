// SSE2 members of the speech codec's kernel table: four outputs of the
// transform a register, the bit counts four weights at a time.
#include <emmintrin.h>

#include "media/sound/speech_kernels.h"
#include "media/sound/speech_transform.h"

namespace vxm {

namespace {

// Eight registers of four outputs a pass: each lane adds its products in
// the order of the inputs, as the plain form does.
void DctIvSse2(const float* in, float* out) {
  const float* columns = SpeechCosinesByInput();
  alignas(16) float copy[kSpeechFrame];
  for (int n = 0; n < kSpeechFrame; ++n) copy[n] = in[n];
  for (int k = 0; k < kSpeechFrame; k += 32) {
    __m128 sum[8];
    for (__m128& s : sum) s = _mm_setzero_ps();
    for (int n = 0; n < kSpeechFrame; ++n) {
      const __m128 x = _mm_set1_ps(copy[n]);
      const float* column = columns + n * kSpeechFrame + k;
      for (int i = 0; i < 8; ++i) sum[i] = _mm_add_ps(sum[i], _mm_mul_ps(_mm_load_ps(column + 4 * i), x));
    }
    for (int i = 0; i < 8; ++i) _mm_storeu_ps(out + k + 4 * i, sum[i]);
  }
}

int CountBitsSse2(const int16_t* weights, int16_t threshold, int q) {
  const __m128i t = _mm_set1_epi32(threshold), half = _mm_set1_epi32(int32_t(1) << (q - 1));
  const __m128i shift = _mm_cvtsi32_si128(q), zero = _mm_setzero_si128(), six = _mm_set1_epi32(6);
  __m128i total = zero;
  for (int j = 0; j < kSpeechWeightSlots; j += 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + j));
    const __m128i halves[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16),
                               _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16)};
    for (const __m128i& wide : halves) {
      // A negative difference gives a sum of at most 0 after the shift.
      __m128i b = _mm_sra_epi32(_mm_add_epi32(half, _mm_sub_epi32(wide, t)), shift);
      b = _mm_and_si128(b, _mm_cmpgt_epi32(b, zero));
      const __m128i big = _mm_cmpgt_epi32(b, six);
      b = _mm_or_si128(_mm_and_si128(big, six), _mm_andnot_si128(big, b));
      total = _mm_add_epi32(total, b);
    }
  }
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(total);
}

}  // namespace

void SpeechInstallSse2Kernels(SpeechKernels* k) {
  k->dctIv = DctIvSse2;
  k->countBits = CountBitsSse2;
}

}  // namespace vxm
