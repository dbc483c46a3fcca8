// SSE2 sums of the motion search; results equal the plain full sums.
#include <emmintrin.h>

#include "media/codec/pixel_kernels.h"

namespace vxm {

namespace {
// Loads exactly eight bytes and zeroes the upper half, so a row at the end of a buffer is not read
// past and the upper half adds nothing to a sum.
inline __m128i Load8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// The SAD instruction leaves one sum in each 64-bit half. Sixteen rows bring a half to at most 16
// * 8 * 255 = 32640, so the low 32 bits are enough.
inline uint32_t Total(__m128i sad) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sad) + _mm_cvtsi128_si32(_mm_srli_si128(sad, 8)));
}
// One of the two saturating subtractions is always 0, so the OR is the absolute difference: 10 and
// 30 give 0 | 20.
inline __m128i AbsDiff8(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}
}  // namespace

uint32_t Sad16x16Sse2(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                      uint32_t) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 16; ++y, a += strideA, b += strideB)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(a), Load16(b)));
  return Total(sum);
}

uint32_t Sad8x8Sse2(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                    uint32_t) {
  __m128i sum = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; y += 2, a += 2 * strideA, b += 2 * strideB) {
    __m128i d0 = AbsDiff8(Load8(a), Load8(b));
    __m128i d1 = AbsDiff8(Load8(a + strideA), Load8(b + strideB));
    // The saturating addition caps each column's pair at 255; the SAD against zero then adds the
    // eight bytes up.
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_adds_epu8(d0, d1), zero));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

uint32_t Sum8x8Sse2(const uint8_t* block, ptrdiff_t stride) {
  __m128i sum = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, block += stride)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load8(block), zero));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

}  // namespace vxm
