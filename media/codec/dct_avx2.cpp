// AVX2 form of the decoder's biased inverse transform (this file alone is
// compiled for AVX2): a whole row of eight 32-bit values a register, the
// plain form's products by true 32-bit multiplies.
#include <immintrin.h>

#include "media/codec/dct.h"
#include "media/codec/transpose_avx2.h"

namespace vxm {

namespace {

using W = __m256i;

inline W Mul(W a, int32_t k) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(k)); }
inline W Add(W a, W b) { return _mm256_add_epi32(a, b); }
inline W Sub(W a, W b) { return _mm256_sub_epi32(a, b); }
inline W AddK(W a, int32_t k) { return _mm256_add_epi32(a, _mm256_set1_epi32(k)); }

// The inverse 1-D pass down x[0..7] (each lane one line), before the final
// rounding shift.
void InversePassRaw(const W* c, W* raw) {
  const W z1 = Mul(Add(c[2], c[6]), 4433);
  const W e2 = Sub(z1, Mul(c[6], 15137));
  const W e3 = Add(z1, Mul(c[2], 6270));
  const W e0 = _mm256_slli_epi32(Add(c[0], c[4]), 13);
  const W e1 = _mm256_slli_epi32(Sub(c[0], c[4]), 13);
  const W t10 = Add(e0, e3), t13 = Sub(e0, e3), t11 = Add(e1, e2), t12 = Sub(e1, e2);
  const W z5 = Mul(Add(Add(c[7], c[3]), Add(c[5], c[1])), 9633);
  const W za = Mul(Add(c[7], c[1]), -7373);
  const W zb = Mul(Add(c[5], c[3]), -20995);
  const W zc = Sub(z5, Mul(Add(c[7], c[3]), 16069));
  const W zd = Sub(z5, Mul(Add(c[5], c[1]), 3196));
  const W o0 = Add(Add(Mul(c[7], 2446), za), zc);
  const W o1 = Add(Add(Mul(c[5], 16819), zb), zd);
  const W o2 = Add(Add(Mul(c[3], 25172), zb), zc);
  const W o3 = Add(Add(Mul(c[1], 12299), za), zd);
  raw[0] = Add(t10, o3);
  raw[1] = Add(t11, o2);
  raw[2] = Add(t12, o1);
  raw[3] = Add(t13, o0);
  raw[4] = Sub(t13, o0);
  raw[5] = Sub(t12, o1);
  raw[6] = Sub(t11, o2);
  raw[7] = Sub(t10, o3);
}


}  // namespace

void InverseDct8x8BiasedAvx2(int32_t* coefficients, uint16_t* out, ptrdiff_t stride) {
  W m[8], raw[8];
  for (int r = 0; r < 8; ++r) m[r] = _mm256_loadu_si256(reinterpret_cast<const W*>(coefficients + 8 * r));
  // Columns (lanes), whose all-zero-AC shortcut gives what the formulas give.
  InversePassRaw(m, raw);
  for (int r = 0; r < 8; ++r) {
    m[r] = _mm256_srai_epi32(AddK(raw[r], 1024), 11);
    _mm256_storeu_si256(reinterpret_cast<W*>(coefficients + 8 * r), m[r]);
  }
  // Rows (lanes after turning): m[k] holds column k of every row.
  Transpose8x8Epi32(m);
  InversePassRaw(m, raw);
  W ac = m[1];
  for (int k = 2; k < 8; ++k) ac = _mm256_or_si256(ac, m[k]);
  const W dcOnly = _mm256_cmpeq_epi32(ac, _mm256_setzero_si256());
  const W dc = AddK(_mm256_srai_epi32(AddK(m[0], 16), 5), 256);
  const W zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(511);
  for (int k = 0; k < 8; ++k) {
    W v = AddK(_mm256_srai_epi32(AddK(raw[k], 131072), 18), 256);
    v = _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
    raw[k] = _mm256_blendv_epi8(v, dc, dcOnly);
  }
  Transpose8x8Epi32(raw);
  for (int r = 0; r < 8; r += 2) {
    // Rows r and r + 1, each eight 16-bit samples (the values wrap as the
    // plain form's stores do).
    const W mask = _mm256_set1_epi32(0xFFFF);
    const W packed = _mm256_packus_epi32(_mm256_and_si256(raw[r], mask), _mm256_and_si256(raw[r + 1], mask));
    const W ordered = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + r * stride), _mm256_castsi256_si128(ordered));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm256_extracti128_si256(ordered, 1));
  }
}

}  // namespace vxm
