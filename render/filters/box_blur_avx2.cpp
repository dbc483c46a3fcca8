// AVX2 form of the box blur of 32-bit pixels: the vector blur over 32-byte
// registers (strips of eight rows; box_blur_vector.inc). Every instruction
// of AVX2 used here works within each 16-byte half, so each half does what
// one SSE2 register does and the bytes are the plain form's. The 8-bit
// sample passes stay those of SSE2. Compiled with AVX2 for this file alone
// and chosen at run time.
#include "render/filters/box_blur.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace vxm {
namespace {

struct Avx2Lanes {
  using V = __m256i;
  using F = __m256;
  static constexpr int kBytes = 32;
  static V Zero() { return _mm256_setzero_si256(); }
  static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static V Low(V a) { return _mm256_unpacklo_epi8(a, Zero()); }
  static V High(V a) { return _mm256_unpackhi_epi8(a, Zero()); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V ShiftLeft(V a, __m128i n) { return _mm256_sll_epi16(a, n); }
  static V ShiftRight(V a, __m128i n) { return _mm256_srl_epi16(a, n); }
  static V MulHigh(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V Pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
  static V Splat(short x) { return _mm256_set1_epi16(x); }
  static F SplatFloat(float x) { return _mm256_set1_ps(x); }
  static V ZeroAlpha(V sums) {
    const V zero = _mm256_cmpeq_epi16(sums, Zero());
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(zero, 0xFF), 0xFF);
  }
  static V AndNot(V mask, V v) { return _mm256_andnot_si256(mask, v); }
  static V FloatQuotient(V sums, F inverse) {
    const F half = _mm256_set1_ps(0.5f);
    const F lo = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(sums, Zero()));
    const F hi = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(sums, Zero()));
    return _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(lo, half), inverse)),
                              _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(hi, half), inverse)));
  }
};
using W = Avx2Lanes;

}  // namespace
}  // namespace vxm

#include "render/filters/box_blur_vector.inc"

namespace vxm {

const BoxBlurKernels& Avx2BoxBlurKernels() {
  static const BoxBlurKernels kAvx2 = {VectorBoxBlurPass32, Sse2BoxBlurKernels().pass8, VectorBoxBlur32};
  return kAvx2;
}

}  // namespace vxm

#else

namespace vxm {
const BoxBlurKernels& Avx2BoxBlurKernels() {
  static const BoxBlurKernels kNone = {nullptr, nullptr, nullptr};
  return kNone;
}
}  // namespace vxm

#endif
