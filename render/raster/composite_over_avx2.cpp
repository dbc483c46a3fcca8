// AVX2 form of CompositeOver, four pixels a vector, by the SSE2 form's
// steps (every instruction here works within each 16-byte half); the last
// pixels go through the SSE2 form. Compiled with AVX2 for this file alone
// and chosen at run time.
#include "render/raster/lane_color.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace vxm {

void CompositeOverAvx2(const LaneColor* source, LaneColor* destination, int n) {
  const __m256i k256 = _mm256_set1_epi16(256);
  const __m256i mask = _mm256_set1_epi32(int(kLaneMask));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
    // 256 - alpha in every lane of its pixel.
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m256i products = _mm256_mullo_epi16(d, _mm256_sub_epi16(k256, alpha));
    const __m256i over = _mm256_and_si256(_mm256_add_epi32(c, _mm256_srli_epi32(products, 8)), mask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), over);
  }
  if (i < n) CompositeOverSse2(source + i, destination + i, n - i);
}

}  // namespace vxm

#endif  // __AVX2__
