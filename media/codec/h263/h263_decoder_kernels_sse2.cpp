// SSE2 members of the H.263-style decoder's kernel table: eight 16-bit
// samples a step. Motion compensation averages with pavgw (the plain form's
// rounding for two samples) and sums four in 16 bits (reference samples are
// at most 255); residual sums saturate, which the clamp to 0..255 hides.
#include <emmintrin.h>

#include "media/codec/dct.h"
#include "media/codec/h263/h263_decoder_kernels.h"
#include "media/codec/h263/post_filter.h"

namespace vxm {

namespace {

using V = __m128i;

// Unaligned access is needed: a motion vector can put the reference on any sample.
inline V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void Store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }

// Biased residual + prediction, clamped to 0..255.
inline V AddClamp(V residual, V prediction) {
  // The order matters for the saturation: the bias goes first, then the prediction of 0..255 is
  // added. A residual of 260 over a prediction of 10 gives 4 + 10 = 14.
  const V sum = _mm_adds_epi16(_mm_subs_epi16(residual, _mm_set1_epi16(256)), prediction);
  return _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(255));
}

inline V Predict(const uint16_t* a, ptrdiff_t stride, int hx, int hy) {
  // With hx and hy both 0 the whole-sample position is copied and neither the next column nor the
  // next row is read.
  if (!hy) return hx ? _mm_avg_epu16(Load(a), Load(a + 1)) : Load(a);
  if (!hx) return _mm_avg_epu16(Load(a), Load(a + stride));
  // Four samples of 255 and the rounding 2 make 1022, far inside 16 bits; the shift by 2 then
  // gives 255 again.
  const V sum = _mm_add_epi16(_mm_add_epi16(Load(a), Load(a + 1)),
                              _mm_add_epi16(Load(a + stride), Load(a + stride + 1)));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// dst is both input and output: it holds the biased residual and receives the finished samples, so
// a block must go through this exactly once. kSize must be a multiple of 8, as each step stores
// eight samples.
template <int kSize>
void AddPredictionSse2(uint16_t* dst, const uint16_t* a, ptrdiff_t stride, int hx, int hy) {
  for (int i = 0; i < kSize; ++i, a += stride, dst += stride)
    for (int j = 0; j < kSize; j += 8) Store(dst + j, AddClamp(Load(dst + j), Predict(a + j, stride, hx, hy)));
}

template <int kSize>
void ClampBlockSse2(uint16_t* block, ptrdiff_t stride) {
  for (int y = 0; y < kSize; ++y, block += stride)
    for (int x = 0; x < kSize; x += 8) Store(block + x, AddClamp(Load(block + x), _mm_setzero_si128()));
}

// x / 2^k rounded towards zero (the sample form) or down (the grouped form).
template <int kShift>
inline V Divide(V x, bool truncating) {
  // The mask from the sign bit picks the negative lanes, which alone get the rounding term: for a
  // shift of 2, -5 becomes (-5 + 3) >> 2 = -1 instead of -2.
  if (truncating) x = _mm_add_epi16(x, _mm_and_si128(_mm_srai_epi16(x, 15), _mm_set1_epi16((1 << kShift) - 1)));
  return _mm_srai_epi16(x, kShift);
}

// The edge filter on eight lanes with strengths s.
inline void FilterLanes(V s, V& a, V& b, V& c, V& d, bool truncating = false) {
  const V zero = _mm_setzero_si128();
  const V top = _mm_set1_epi16(255);
  // d = (A - 4B + 4C - D) / 8
  const V delta = Divide<3>(_mm_sub_epi16(_mm_add_epi16(a, _mm_slli_epi16(_mm_sub_epi16(c, b), 2)), d), truncating);
  const V negative = _mm_cmplt_epi16(delta, zero);
  // SSE2 has no 16-bit absolute value, so the larger of delta and -delta is taken.
  const V magnitude = _mm_max_epi16(delta, _mm_sub_epi16(zero, delta));
  // Twice the amount above the strength is taken back. With strength 6, a magnitude of 5 is kept,
  // 8 falls to 8 - 4 = 4, and 12 or more falls to 0.
  const V excess = _mm_max_epi16(zero, _mm_slli_epi16(_mm_sub_epi16(magnitude, s), 1));
  const V shrunk = _mm_max_epi16(zero, _mm_sub_epi16(magnitude, excess));
  // Puts the sign back: with an all-ones mask, (3 ^ -1) - (-1) is -4 + 1 = -3; with a zero mask
  // the value stays.
  const V d1 = _mm_sub_epi16(_mm_xor_si128(shrunk, negative), negative);
  const V limit = _mm_srai_epi16(shrunk, 1);
  V d2 = Divide<2>(_mm_sub_epi16(a, d), truncating);
  // The outer samples may move by at most half the inner correction, in either direction; a
  // correction of 0 or 1 therefore leaves them as they are.
  d2 = _mm_min_epi16(_mm_max_epi16(d2, _mm_sub_epi16(zero, limit)), limit);
  b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(b, d1), zero), top);
  c = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(c, d1), zero), top);
  a = _mm_sub_epi16(a, d2);
  d = _mm_add_epi16(d, d2);
}

void FilterHorizontalEdgeSse2(const uint16_t* source, uint16_t* c, ptrdiff_t stride,
                              const uint8_t* strengths, int groups, bool truncating) {
  for (int g = 0; g < groups; ++g, c += 8, source += 8) {
    V a = Load(source - 2 * stride), b = Load(source - stride), cc = Load(source),
      d = Load(source + stride);
    // Filtering is skipped for strength 0, but the stores below still run, since c may lie in
    // another frame that needs the samples.
    if (strengths[g] != 0) FilterLanes(_mm_set1_epi16(strengths[g]), a, b, cc, d, truncating);
    Store(c - 2 * stride, a);
    Store(c - stride, b);
    Store(c, cc);
    Store(c + stride, d);
  }
}

// Eight rows of the four samples around one vertical edge, turned so that
// each of a, b, c, d holds one column of the eight rows, and back.
inline void LoadAcross(const uint16_t* p, ptrdiff_t stride, V& a, V& b, V& c, V& d) {
  V r[8];
  // Only the four samples from p are loaded in each row, so nothing to the right of them is read.
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadl_epi64(reinterpret_cast<const V*>(p + i * stride));
  const V t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpacklo_epi16(r[2], r[3]);
  const V t2 = _mm_unpacklo_epi16(r[4], r[5]), t3 = _mm_unpacklo_epi16(r[6], r[7]);
  const V u0 = _mm_unpacklo_epi32(t0, t1), u1 = _mm_unpackhi_epi32(t0, t1);
  const V u2 = _mm_unpacklo_epi32(t2, t3), u3 = _mm_unpackhi_epi32(t2, t3);
  // u0 and u2 hold columns a and b of the upper and lower four rows, u1 and u3 columns c and d, so
  // joining 64-bit halves completes each column.
  a = _mm_unpacklo_epi64(u0, u2);
  b = _mm_unpackhi_epi64(u0, u2);
  c = _mm_unpacklo_epi64(u1, u3);
  d = _mm_unpackhi_epi64(u1, u3);
}

inline void StoreAcross(uint16_t* p, ptrdiff_t stride, V a, V b, V c, V d) {
  const V t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpacklo_epi16(c, d);
  const V t2 = _mm_unpackhi_epi16(a, b), t3 = _mm_unpackhi_epi16(c, d);
  const V rows[4] = {_mm_unpacklo_epi32(t0, t1), _mm_unpackhi_epi32(t0, t1),
                     _mm_unpacklo_epi32(t2, t3), _mm_unpackhi_epi32(t2, t3)};
  // Each vector of rows carries two picture rows of four samples: the low half goes to row 2i, the
  // high half to row 2i + 1.
  for (int i = 0; i < 4; ++i) {
    _mm_storel_epi64(reinterpret_cast<V*>(p + 2 * i * stride), rows[i]);
    _mm_storel_epi64(reinterpret_cast<V*>(p + (2 * i + 1) * stride), _mm_unpackhi_epi64(rows[i], rows[i]));
  }
}

void FilterVerticalEdgesSse2(uint16_t* rows, ptrdiff_t stride, const int32_t* columns,
                             const uint8_t* strengths, int edges, bool truncating) {
  for (int e = 0; e < edges; ++e) {
    if (strengths[e] == 0) continue;
    // The four columns start two to the left of the edge, so columns[e] must be at least 2 for p
    // to stay inside the row.
    uint16_t* p = rows + columns[e] - 2;
    V a, b, c, d;
    LoadAcross(p, stride, a, b, c, d);
    FilterLanes(_mm_set1_epi16(strengths[e]), a, b, c, d, truncating);
    StoreAcross(p, stride, a, b, c, d);
  }
}

}  // namespace

// Filters one group of eight consecutive samples at each pointer, with the divisions rounded down,
// as truncating keeps its default. The four loads come before any store.
void FilterEdgeGroupSse2(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
  V va = Load(a), vb = Load(b), vc = Load(c), vd = Load(d);
  FilterLanes(_mm_set1_epi16(static_cast<int16_t>(strength)), va, vb, vc, vd);
  Store(a, va);
  Store(b, vb);
  Store(c, vc);
  Store(d, vd);
}

// Fills every member of the table, so it can also serve as the base on which the AVX2 installer
// replaces some.
void H263InstallSse2Kernels(H263DecoderKernels* k) {
  k->inverseDctBiased = InverseDct8x8BiasedSse2;
  k->addPrediction[0] = AddPredictionSse2<8>;
  k->addPrediction[1] = AddPredictionSse2<16>;
  k->clampBlock[0] = ClampBlockSse2<8>;
  k->clampBlock[1] = ClampBlockSse2<16>;
  k->filterHorizontalEdge = FilterHorizontalEdgeSse2;
  k->filterVerticalEdges = FilterVerticalEdgesSse2;
}

}  // namespace vxm
