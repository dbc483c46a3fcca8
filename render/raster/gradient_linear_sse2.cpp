// SSE2 form of the single-precision painters' linear gradient span, four
// pixels a vector: the same positions (32-bit wrapping steps), the same
// index rule (the 16-bit clamp, or reflect and repeat), the ramp entries
// widened into lanes by unpacking their bytes.
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace vxm {

void GradientLinearSpanSse2(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  SPoint start{int32_t(uint32_t(x1) << 8), int32_t(uint32_t(fill->context->rowY) << 8)};
  SMatrix::TransformPointInline(g.matrix, start, &start);
  const int32_t step = g.matrix.a >> 8;
  const uint8_t spread = g.flags & kGradientSpreadMask;
  const bool reflect = spread > 3 && (spread >> 2) == 1, wrap = spread > 3;
  const __m128i steps4 = _mm_set1_epi32(int32_t(uint32_t(step) * 4u));
  const __m128i bias = _mm_set1_epi32(128), low = _mm_set1_epi32(255), bit8 = _mm_set1_epi32(256);
  const __m128i zero = _mm_setzero_si128();
  __m128i gx = _mm_add_epi32(_mm_set1_epi32(start.x),
                             _mm_setr_epi32(0, step, int32_t(uint32_t(step) * 2u), int32_t(uint32_t(step) * 3u)));
  int x = x1;
  alignas(16) int32_t index[4];
  for (; x + 4 <= x2; x += 4, out += 4) {
    const __m128i t = _mm_add_epi32(_mm_srai_epi32(gx, 15), bias);
    __m128i i;
    if (wrap) {
      // Reflect: 255 - (t & 255) where bit 8 is set, which is (t & 255) ^ 255.
      const __m128i flip = reflect ? _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(t, bit8), bit8), low) : zero;
      i = _mm_and_si128(_mm_xor_si128(t, flip), low);
    } else {
      // The low 16 bits as a signed number, clamped to [0, 256].
      const __m128i s = _mm_srai_epi32(_mm_slli_epi32(t, 16), 16);
      const __m128i positive = _mm_andnot_si128(_mm_cmplt_epi32(s, zero), s);
      const __m128i over = _mm_cmpgt_epi32(positive, bit8);
      i = _mm_or_si128(_mm_andnot_si128(over, positive), _mm_and_si128(over, bit8));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
    const __m128i words = _mm_setr_epi32(int32_t(g.ramp[index[0]]), int32_t(g.ramp[index[1]]),
                                         int32_t(g.ramp[index[2]]), int32_t(g.ramp[index[3]]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(words, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi8(words, zero));
    gx = _mm_add_epi32(gx, steps4);
  }
  if (x < x2) {
    // The rest from the position reached, by the plain form.
    GradientLinearRunMmx(g, _mm_cvtsi128_si32(gx), step, x2 - x, out);
  }
}

}  // namespace vxm

#endif
