// SSE2 form of CompositeOver, two pixels a vector. Each pixel's lane pairs
// are multiplied by 256 - alpha as 16-bit lanes, which for lanes of at most
// 255 leaves the 32-bit products of the plain form; the shift, the add and
// the mask are then the plain form's word operations.
#include "render/raster/lane_color.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace vxm {

void CompositeOverSse2(const LaneColor* source, LaneColor* destination, int n) {
  const __m128i k256 = _mm_set1_epi16(256);
  const __m128i mask = _mm_set1_epi32(int(kLaneMask));
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
    // 256 - alpha in every lane of its pixel.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m128i products = _mm_mullo_epi16(d, _mm_sub_epi16(k256, alpha));
    const __m128i over = _mm_and_si128(_mm_add_epi32(c, _mm_srli_epi32(products, 8)), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), over);
  }
  if (i < n) CompositeOver(source + i, destination + i, n - i);
}

}  // namespace vxm

#endif  // __SSE2__
