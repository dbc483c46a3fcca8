// AVX2 members of the H.263-style decoder's kernel table (this file alone is
// compiled for AVX2): sixteen 16-bit samples a step, with the SSE2 members'
// arithmetic, and the inverse transform with true 32-bit multiplies.
#include <immintrin.h>

#include "media/codec/dct.h"
#include "media/codec/h263/h263_decoder_kernels.h"

namespace vxm {

namespace {

using W = __m256i;

inline W Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const W*>(p)); }
inline void Store(uint16_t* p, W v) { _mm256_storeu_si256(reinterpret_cast<W*>(p), v); }

// The residual carries a bias of 256, so it is taken off before the prediction goes in. With a
// residual of 300 and a prediction of 230 the sum is 300 - 256 + 230 = 274, stored as 255; with 56
// and 100 it is -100, stored as 0.
inline W AddClamp(W residual, W prediction) {
  const W sum = _mm256_adds_epi16(_mm256_subs_epi16(residual, _mm256_set1_epi16(256)), prediction);
  return _mm256_min_epi16(_mm256_max_epi16(sum, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

inline W Predict(const uint16_t* a, ptrdiff_t stride, int hx, int hy) {
  // pavgw gives (a + b + 1) >> 1. With hx set, one sample to the right of the sixteen is read as
  // well, so the reference must be readable there.
  if (!hy) return hx ? _mm256_avg_epu16(Load(a), Load(a + 1)) : Load(a);
  if (!hx) return _mm256_avg_epu16(Load(a), Load(a + stride));
  // The four samples are summed before one rounding, because averaging two averages rounds twice:
  // 0, 1, 0, 0 gives (1 + 2) >> 2 = 0 here, but 1 through two stages of pavgw.
  const W sum = _mm256_add_epi16(_mm256_add_epi16(Load(a), Load(a + 1)),
                                 _mm256_add_epi16(Load(a + stride), Load(a + stride + 1)));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

void AddPrediction16Avx2(uint16_t* dst, const uint16_t* a, ptrdiff_t stride, int hx, int hy) {
  for (int i = 0; i < 16; ++i, a += stride, dst += stride)
    Store(dst, AddClamp(Load(dst), Predict(a, stride, hx, hy)));
}

void ClampBlock16Avx2(uint16_t* block, ptrdiff_t stride) {
  // A zero prediction reduces AddClamp to removing the bias and clamping.
  for (int y = 0; y < 16; ++y, block += stride) Store(block, AddClamp(Load(block), _mm256_setzero_si256()));
}

// x / 2^k rounded towards zero (the sample form) or down (the grouped form).
template <int kShift>
inline W Divide(W x, bool truncating) {
  // The arithmetic shift alone rounds down. Adding 2^k - 1 to the negative lanes turns that into
  // rounding towards zero: -9 / 8 gives (-9 + 7) >> 3 = -1, where the plain shift gives -2.
  if (truncating)
    x = _mm256_add_epi16(x, _mm256_and_si256(_mm256_srai_epi16(x, 15), _mm256_set1_epi16((1 << kShift) - 1)));
  return _mm256_srai_epi16(x, kShift);
}

// Takes a, b before the edge and c, d after it and smooths them in place. For 100, 100, 110, 110
// with strength 4, delta is 30 / 8 = 3 and stays 3, so b becomes 103 and c 107; the outer step is
// limited to 3 / 2 = 1, so a becomes 101 and d 109.
inline void FilterLanes(W s, W& a, W& b, W& c, W& d, bool truncating) {
  const W zero = _mm256_setzero_si256();
  const W top = _mm256_set1_epi16(255);
  const W delta =
      Divide<3>(_mm256_sub_epi16(_mm256_add_epi16(a, _mm256_slli_epi16(_mm256_sub_epi16(c, b), 2)), d), truncating);
  const W negative = _mm256_cmpgt_epi16(zero, delta);
  const W magnitude = _mm256_abs_epi16(delta);
  // The correction grows with the step up to the strength and then falls to zero at twice the
  // strength, so a real picture edge is left alone. With strength 4, a magnitude of 6 has an
  // excess of 4 and leaves 2; a magnitude of 8 leaves 0.
  const W excess = _mm256_max_epi16(zero, _mm256_slli_epi16(_mm256_sub_epi16(magnitude, s), 1));
  const W shrunk = _mm256_max_epi16(zero, _mm256_sub_epi16(magnitude, excess));
  const W d1 = _mm256_sub_epi16(_mm256_xor_si256(shrunk, negative), negative);
  const W limit = _mm256_srai_epi16(shrunk, 1);
  W d2 = Divide<2>(_mm256_sub_epi16(a, d), truncating);
  d2 = _mm256_min_epi16(_mm256_max_epi16(d2, _mm256_sub_epi16(zero, limit)), limit);
  b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(b, d1), zero), top);
  c = _mm256_min_epi16(_mm256_max_epi16(_mm256_sub_epi16(c, d1), zero), top);
  // No clamp is needed for a and d: d2 moves them towards each other by no more than their
  // difference, so samples in 0..255 stay there.
  a = _mm256_sub_epi16(a, d2);
  d = _mm256_add_epi16(d, d2);
}

// Two groups a step: the strengths of groups g and g + 1 in the two halves.
void FilterHorizontalEdgeAvx2(const uint16_t* source, uint16_t* c, ptrdiff_t stride,
                              const uint8_t* strengths, int groups, bool truncating) {
  int g = 0;
  for (; g + 2 <= groups; g += 2, c += 16, source += 16) {
    // All four rows are loaded before the first store, which lets source and c be the same rows.
    W a = Load(source - 2 * stride), b = Load(source - stride), cc = Load(source),
      d = Load(source + stride);
    // A group of strength 0 may share the step with a filtered one: its lanes shrink to a
    // correction of 0 and come out unchanged.
    if ((strengths[g] | strengths[g + 1]) != 0) {
      const W s = _mm256_setr_m128i(_mm_set1_epi16(strengths[g]), _mm_set1_epi16(strengths[g + 1]));
      FilterLanes(s, a, b, cc, d, truncating);
    }
    Store(c - 2 * stride, a);
    Store(c - stride, b);
    Store(c, cc);
    Store(c + stride, d);
  }
  // An odd last group is left to the eight-sample member. source and c have already moved on with
  // the loop, while strengths still needs the offset g.
  if (g < groups) H263Sse2Kernels().filterHorizontalEdge(source, c, stride, strengths + g, groups - g, truncating);
}

// Eight rows of the four samples around two vertical edges, turned so that
// each of a, b, c, d holds one column of the rows (the first edge's in the
// low half, the second's in the high half). One load of sixteen samples a
// row holds both when the edges are eight columns apart; else two.
inline void LoadAcross(const uint16_t* p, const uint16_t* q, ptrdiff_t stride, W& a, W& b, W& c,
                       W& d) {
  W r[8];
  if (q == p + 8) {
    for (int i = 0; i < 8; ++i) r[i] = Load(p + i * stride);
  } else {
    for (int i = 0; i < 8; ++i)
      r[i] = _mm256_setr_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i * stride)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + i * stride)));
  }
  // These unpacks work within each 128-bit half, so the two edges are transposed side by side
  // without mixing. t0 starts a0 a1 b0 b1, u0 holds a0..a3 and b0..b3, and a ends as a0..a7.
  // Samples beyond the fourth of each half are dropped.
  const W t0 = _mm256_unpacklo_epi16(r[0], r[1]), t1 = _mm256_unpacklo_epi16(r[2], r[3]);
  const W t2 = _mm256_unpacklo_epi16(r[4], r[5]), t3 = _mm256_unpacklo_epi16(r[6], r[7]);
  const W u0 = _mm256_unpacklo_epi32(t0, t1), u1 = _mm256_unpackhi_epi32(t0, t1);
  const W u2 = _mm256_unpacklo_epi32(t2, t3), u3 = _mm256_unpackhi_epi32(t2, t3);
  a = _mm256_unpacklo_epi64(u0, u2);
  b = _mm256_unpackhi_epi64(u0, u2);
  c = _mm256_unpacklo_epi64(u1, u3);
  d = _mm256_unpackhi_epi64(u1, u3);
}

// Writes back just four samples a row for each edge. Both edges were loaded before either is
// stored, so their columns must not overlap, which the spacing of four columns ensures.
inline void StoreAcross(uint16_t* p, uint16_t* q, ptrdiff_t stride, W a, W b, W c, W d) {
  const W t0 = _mm256_unpacklo_epi16(a, b), t1 = _mm256_unpacklo_epi16(c, d);
  const W t2 = _mm256_unpackhi_epi16(a, b), t3 = _mm256_unpackhi_epi16(c, d);
  const W rows[4] = {_mm256_unpacklo_epi32(t0, t1), _mm256_unpackhi_epi32(t0, t1),
                     _mm256_unpacklo_epi32(t2, t3), _mm256_unpackhi_epi32(t2, t3)};
  for (int i = 0; i < 4; ++i) {
    const __m128i lo = _mm256_castsi256_si128(rows[i]), hi = _mm256_extracti128_si256(rows[i], 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * i * stride), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (2 * i + 1) * stride), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 2 * i * stride), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + (2 * i + 1) * stride), _mm_unpackhi_epi64(hi, hi));
  }
}

void FilterVerticalEdgesAvx2(uint16_t* rows, ptrdiff_t stride, const int32_t* columns,
                             const uint8_t* strengths, int edges, bool truncating) {
  int e = 0;
  for (; e + 2 <= edges; e += 2) {
    // The rows are filtered in place, so nothing has to be copied when both strengths are 0.
    if ((strengths[e] | strengths[e + 1]) == 0) continue;
    uint16_t* p = rows + columns[e] - 2;
    uint16_t* q = rows + columns[e + 1] - 2;
    W a, b, c, d;
    LoadAcross(p, q, stride, a, b, c, d);
    const W s = _mm256_setr_m128i(_mm_set1_epi16(strengths[e]), _mm_set1_epi16(strengths[e + 1]));
    FilterLanes(s, a, b, c, d, truncating);
    StoreAcross(p, q, stride, a, b, c, d);
  }
  // The column positions count from rows, so only columns and strengths are advanced for the odd
  // last edge.
  if (e < edges)
    H263Sse2Kernels().filterVerticalEdges(rows, stride, columns + e, strengths + e, edges - e, truncating);
}

}  // namespace

// The 8 x 8 entries of addPrediction and clampBlock are not touched, so the table must already
// hold a lower level's members.
void H263InstallAvx2Kernels(H263DecoderKernels* k) {
  k->inverseDctBiased = InverseDct8x8BiasedAvx2;
  k->addPrediction[1] = AddPrediction16Avx2;
  k->clampBlock[1] = ClampBlock16Avx2;
  k->filterHorizontalEdge = FilterHorizontalEdgeAvx2;
  k->filterVerticalEdges = FilterVerticalEdgesAvx2;
}

}  // namespace vxm
