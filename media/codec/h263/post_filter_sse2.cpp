// SSE2 form of the grouped edge filter: eight consecutive positions at once,
// with the same rounding as the plain grouped form.
#include <emmintrin.h>

#include "media/codec/h263/post_filter.h"

namespace vxm {

// Samples must lie in 0..255 so that the sums fit signed 16-bit lanes. All four rows are loaded
// before any store because both corrections use unfiltered values. With strength 4, samples 100,
// 100, 108, 108 give delta 3 and come out as 101, 103, 105, 107.
void FilterEdgeGroupSse2(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
  auto load = [](const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  auto store = [](uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  const __m128i va = load(a), vb = load(b), vc = load(c), vd = load(d);
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_set1_epi16(255);
  const __m128i s = _mm_set1_epi16(static_cast<int16_t>(strength));
  // d = (A - 4B + 4C - D) >> 3
  __m128i delta = _mm_sub_epi16(_mm_add_epi16(va, _mm_slli_epi16(_mm_sub_epi16(vc, vb), 2)), vd);
  delta = _mm_srai_epi16(delta, 3);
  const __m128i negative = _mm_cmplt_epi16(delta, zero);
  const __m128i magnitude = _mm_max_epi16(delta, _mm_sub_epi16(zero, delta));
  // Magnitudes up to the strength pass whole, then fall to 0 at twice the strength, which leaves
  // large steps alone: with strength 4, 6 becomes 2 and 8 becomes 0.
  const __m128i excess = _mm_max_epi16(zero, _mm_slli_epi16(_mm_sub_epi16(magnitude, s), 1));
  const __m128i shrunk = _mm_max_epi16(zero, _mm_sub_epi16(magnitude, excess));
  const __m128i d1 = _mm_sub_epi16(_mm_xor_si128(shrunk, negative), negative);
  store(b, _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(vb, d1), zero), top));
  store(c, _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(vc, d1), zero), top));
  const __m128i limit = _mm_srai_epi16(shrunk, 1);
  __m128i d2 = _mm_srai_epi16(_mm_sub_epi16(va, vd), 2);
  d2 = _mm_min_epi16(_mm_max_epi16(d2, _mm_sub_epi16(zero, limit)), limit);
  // No clamp is needed: d2 moves the outer samples towards each other and never past the other's
  // old value.
  store(a, _mm_sub_epi16(va, d2));
  store(d, _mm_add_epi16(vd, d2));
}

}  // namespace vxm
