// SSE2 forms of the bitmap kernels: four words a step, the rest of a row
// by the plain loop's arithmetic.
#include "render/bitmapdata/bitmap_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace vxm {
namespace {

void FillSse2(uint32_t* words, uint32_t value, int count) {
  const __m128i v = _mm_set1_epi32(int32_t(value));
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), v);
  for (; i < count; ++i) words[i] = value;
}

void ScaleSse2(uint32_t* words, uint32_t m, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(int16_t(m));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
    // Bytes times m (at most 255 x 256) fit 16 bits unsigned: the low half of the product.
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(w, zero), factor), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(w, zero), factor), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), _mm_packus_epi16(lo, hi));
  }
  const BitmapKernels& plain = PlainBitmapKernels();
  if (i < count) plain.scale(words + i, m, count - i);
}

// Unsigned 32-bit comparisons through the sign flip.
inline __m128i Flip(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi32(int32_t(0x80000000u))); }

template <int Op>
inline __m128i Passes(__m128i v, __m128i t) {
  const __m128i fv = Flip(v), ft = Flip(t);
  const __m128i ones = _mm_set1_epi32(-1);
  if constexpr (Op == 0) return _mm_cmplt_epi32(fv, ft);
  else if constexpr (Op == 1) return _mm_cmpgt_epi32(fv, ft);
  else if constexpr (Op == 2) return _mm_cmpeq_epi32(v, t);
  else if constexpr (Op == 3) return _mm_xor_si128(_mm_cmpeq_epi32(v, t), ones);
  else if constexpr (Op == 4) return _mm_xor_si128(_mm_cmpgt_epi32(fv, ft), ones);
  else return _mm_xor_si128(_mm_cmplt_epi32(fv, ft), ones);
}

template <int Op>
int ThresholdRowSse2(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  const __m128i mask = _mm_set1_epi32(int32_t(a.mask));
  const __m128i threshold = _mm_set1_epi32(int32_t(a.threshold));
  const __m128i colour = _mm_set1_epi32(int32_t(a.colour));
  int passed = 0;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i pass = Passes<Op>(_mm_and_si128(s, mask), threshold);
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
    passed += __builtin_popcount(unsigned(bits));
    __m128i keep = a.copySource ? s : _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    keep = _mm_or_si128(_mm_and_si128(pass, colour), _mm_andnot_si128(pass, keep));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), keep);
  }
  if (i < count) passed += PlainBitmapKernels().threshold(out + i, in + i, count - i, a);
  return passed;
}

int ThresholdSse2(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  switch (a.operation) {
    case 1: return ThresholdRowSse2<1>(out, in, count, a);
    case 2: return ThresholdRowSse2<2>(out, in, count, a);
    case 3: return ThresholdRowSse2<3>(out, in, count, a);
    case 4: return ThresholdRowSse2<4>(out, in, count, a);
    case 5: return ThresholdRowSse2<5>(out, in, count, a);
    default: return ThresholdRowSse2<0>(out, in, count, a);
  }
}

}  // namespace

const BitmapKernels& Sse2BitmapKernels() {
  static const BitmapKernels kSse2 = {FillSse2, ScaleSse2, ThresholdSse2};
  return kSse2;
}

}  // namespace vxm

#else

namespace vxm {

const BitmapKernels& Sse2BitmapKernels() {
  static const BitmapKernels kNone = {nullptr, nullptr, nullptr};
  return kNone;
}

}  // namespace vxm

#endif
