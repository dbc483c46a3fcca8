// AVX2 members of the VP6 kernel table (this file alone is compiled for
// AVX2): the inverse transforms with a whole line of eight 32-bit values a
// register and the plain member's products as true 32-bit multiplies. Their
// coefficients lie column by column, so that the row pass reads them as
// they are and only the column pass needs the block turned.
#include <immintrin.h>

#include <cstring>

#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/transpose_avx2.h"

namespace vxm {

namespace {

using W = __m256i;

// The transform's 32-bit lanes, eight a register.
struct Avx2Lanes {
  using V = W;
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V Splat(int32_t k) { return _mm256_set1_epi32(k); }
  static V ShiftRight4(V v) { return _mm256_srai_epi32(v, 4); }
  static V MulShift16(int32_t k, V v) { return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(k), v), 16); }
  static V Truncate16(V v) { return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16); }
};
using L = Avx2Lanes;

#include "media/codec/vp6/vp6_butterfly_vector.inc"


// The buffer position of natural position n (row n / 8, column n % 8):
// column by column, so that each loaded row of the buffer is a column.
constexpr int Turned(int n) { return (n % 8) * 8 + n / 8; }

// Coefficients and factors in turned order, the lanes the mask leaves.
void Transform(const int16_t* coeffs, const int16_t* dequant, const int16_t* keep, int16_t* residual) {
  W m[8];
  for (int r = 0; r < 8; r += 2) {
    const W c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const W*>(coeffs + 8 * r)),
                                 _mm256_loadu_si256(reinterpret_cast<const W*>(keep + 8 * r)));
    const W q = _mm256_loadu_si256(reinterpret_cast<const W*>(dequant + 8 * r));
    // Full 32-bit products of the 16-bit values, rows r and r + 1.
    const W lo = _mm256_mullo_epi16(c, q), hi = _mm256_mulhi_epi16(c, q);
    const W a = _mm256_unpacklo_epi16(lo, hi), b = _mm256_unpackhi_epi16(lo, hi);
    m[r] = _mm256_permute2x128_si256(a, b, 0x20);
    m[r + 1] = _mm256_permute2x128_si256(a, b, 0x31);
  }
  // m[k]: column k of every row (lanes: rows).
  Butterfly<false>(m);
  Transpose8x8Epi32(m);  // m[k]: row k
  Butterfly<true>(m);
  for (int r = 0; r < 8; r += 2) {
    const W packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(m[r], m[r + 1]), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<W*>(residual + 8 * r), packed);
  }
}

struct Masks {
  alignas(32) int16_t all[64];
  alignas(32) int16_t firstTen[64] = {};
  Masks() {
    for (int16_t& m : all) m = -1;
    for (int i = 0; i < 10; ++i) firstTen[Turned(kVp6Zigzag[i])] = -1;
  }
};

const Masks& TransformMasks() {
  static const Masks masks;
  return masks;
}

void InverseTransformFullAvx2(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  Transform(coeffs, dequant, TransformMasks().all, residual);
}

void InverseTransform10Avx2(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  Transform(coeffs, dequant, TransformMasks().firstTen, residual);
}

// Prediction: two rows of eight 16-bit samples a register (row r in the
// low half, row r + 1 in the high half), with the SSE2 members' arithmetic.

inline __m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Rows r and r + 1 from `p` (row r) on.
inline W LoadPair(const uint8_t* p, ptrdiff_t stride) {
  return _mm256_setr_m128i(Load8(p), Load8(p + stride));
}

// The pairs (r + 1, r + 2) of two consecutive pairs (r, r + 1), (r + 2, r + 3).
inline W Between(W first, W second) { return _mm256_permute2x128_si256(first, second, 0x21); }

inline W Bilinear(W s0, W s1, const int16_t* taps) {
  const W sum = _mm256_add_epi16(_mm256_mullo_epi16(s0, _mm256_set1_epi16(taps[0])),
                                 _mm256_mullo_epi16(s1, _mm256_set1_epi16(taps[1])));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(64)), 7);
}

inline W FourTap(W a, W b, W c, W d, const int16_t* t) {
  const W t01 = _mm256_set1_epi32(int32_t(uint16_t(t[0])) | int32_t(uint32_t(uint16_t(t[1])) << 16));
  const W t23 = _mm256_set1_epi32(int32_t(uint16_t(t[2])) | int32_t(uint32_t(uint16_t(t[3])) << 16));
  const W round = _mm256_set1_epi32(64);
  const W lo = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), t01),
                                        _mm256_madd_epi16(_mm256_unpacklo_epi16(c, d), t23)),
                       round),
      7);
  const W hi = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), t01),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(c, d), t23)),
                       round),
      7);
  const W packed = _mm256_packs_epi32(lo, hi);
  return _mm256_min_epi16(_mm256_max_epi16(packed, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// The prediction as four pairs of rows; false when the pointers name no case.
bool PredictPairs(const uint8_t* p1, const uint8_t* p2, W* out, ptrdiff_t stride, int fxIn, int fyIn,
                  bool fourTap, int setIn) {
  const Vp6PredictSetup setup = Vp6SetUpPrediction(p1, p2, stride, fxIn, fyIn, setIn);
  const Vp6PredictCase kind = setup.kind;
  if (kind == Vp6PredictCase::kNone) return false;
  const uint8_t* t = setup.topLeft;
  const int fx = setup.fx, fy = setup.fy, filterSet = setup.filterSet;
  if (kind != Vp6PredictCase::kDiagonal) {
    const ptrdiff_t step = kind == Vp6PredictCase::kHorizontal ? 1 : stride;
    const int fraction = kind == Vp6PredictCase::kHorizontal ? fx : fy;
    for (int r = 0; r < 8; r += 2) {
      const uint8_t* p = t + r * stride;
      out[r / 2] = fourTap ? FourTap(LoadPair(p - step, stride), LoadPair(p, stride),
                                     LoadPair(p + step, stride), LoadPair(p + 2 * step, stride),
                                     kVp6FourTapTaps[filterSet][fraction])
                           : Bilinear(LoadPair(p, stride), LoadPair(p + step, stride), kVp6BilinearTaps[fraction]);
    }
    return true;
  }
  if (fourTap) {
    // First pass over rows -1..9 in pairs (the last pair's high half, row
    // 10, is outside the area the decoder keeps readable: it is not read).
    W first[6];
    const int16_t* h = kVp6FourTapTaps[filterSet][fx];
    for (int r = -1; r <= 7; r += 2) {
      const uint8_t* p = t + r * stride;
      first[(r + 1) / 2] = FourTap(LoadPair(p - 1, stride), LoadPair(p, stride), LoadPair(p + 1, stride),
                                   LoadPair(p + 2, stride), h);
    }
    const uint8_t* last = t + 9 * stride;
    const __m128i zero = _mm_setzero_si128();
    first[5] = FourTap(_mm256_setr_m128i(Load8(last - 1), zero), _mm256_setr_m128i(Load8(last), zero),
                       _mm256_setr_m128i(Load8(last + 1), zero), _mm256_setr_m128i(Load8(last + 2), zero), h);
    // first[k] holds rows 2k - 1 and 2k; output rows r, r + 1 take rows
    // r - 1 .. r + 3 of the first pass.
    const int16_t* v = kVp6FourTapTaps[filterSet][fy];
    for (int k = 0; k < 4; ++k)
      out[k] = FourTap(first[k], Between(first[k], first[k + 1]), first[k + 1],
                       Between(first[k + 1], first[k + 2]), v);
    return true;
  }
  W first[5];
  for (int r = 0; r < 8; r += 2) {
    const uint8_t* p = t + r * stride;
    first[r / 2] = Bilinear(LoadPair(p, stride), LoadPair(p + 1, stride), kVp6BilinearTaps[fx]);
  }
  const uint8_t* last = t + 8 * stride;
  first[4] = _mm256_castsi128_si256(_mm256_castsi256_si128(
      Bilinear(_mm256_castsi128_si256(Load8(last)), _mm256_castsi128_si256(Load8(last + 1)), kVp6BilinearTaps[fx])));
  for (int k = 0; k < 4; ++k) out[k] = Bilinear(first[k], Between(first[k], first[k + 1]), kVp6BilinearTaps[fy]);
  return true;
}

void PredictBlockAvx2(const uint8_t* p1, const uint8_t* p2, int16_t* out, ptrdiff_t stride, int fx,
                      int fy, int fourTap, int filterSet) {
  W pairs[4];
  if (!PredictPairs(p1, p2, pairs, stride, fx, fy, fourTap != 0, filterSet)) return;
  for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<W*>(out + 16 * k), pairs[k]);
}

void PredictBlockBilinearAvx2(const uint8_t* p1, const uint8_t* p2, uint8_t* out, ptrdiff_t stride,
                              int fx, int fy) {
  W pairs[4];
  if (!PredictPairs(p1, p2, pairs, stride, fx, fy, false, 0)) return;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(pairs[k]), _mm256_extracti128_si256(pairs[k], 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), bytes);
  }
}

// The prediction loop filter on 16-bit lanes: r = bound((A - D + 3 (C - B)
// + 4) >> 3, t) by min(|v|, max(0, 2t - |v|)) with v's sign; B + r and C - r
// clamp as they are packed to bytes.
inline void LoopFilterLanes(__m128i a, __m128i b, __m128i c, __m128i d, __m128i t2, __m128i* newB,
                            __m128i* newC) {
  const __m128i diff = _mm_sub_epi16(c, b);
  const __m128i v = _mm_srai_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(a, d), _mm_add_epi16(diff, _mm_add_epi16(diff, diff))),
                    _mm_set1_epi16(4)),
      3);
  const __m128i magnitude = _mm_abs_epi16(v);
  const __m128i bounded = _mm_min_epi16(magnitude, _mm_max_epi16(_mm_setzero_si128(), _mm_sub_epi16(t2, magnitude)));
  const __m128i r = _mm_sign_epi16(bounded, v);
  *newB = _mm_add_epi16(b, r);
  *newC = _mm_sub_epi16(c, r);
}

inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline void Store4(uint8_t* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}

// Twelve samples of a row: eight, then four.
inline void LoadRow12(const uint8_t* p, __m128i* low, __m128i* high) {
  *low = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  *high = _mm_cvtepu8_epi16(Load4(p + 8));
}

inline void StoreRow12(uint8_t* p, __m128i low, __m128i high) {
  const __m128i bytes = _mm_packus_epi16(low, high);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
  Store4(p + 8, _mm_srli_si128(bytes, 8));
}

void LoopFilterHorizontalEdgeAvx2(int quantizer, uint8_t* p, ptrdiff_t stride) {
  const int threshold = kVp6LoopFilterThresholds[quantizer & 63];
  const __m128i t2 = _mm_set1_epi16(int16_t(2 * threshold));
  __m128i a[2], b[2], c[2], d[2];
  LoadRow12(p - 2 * stride, &a[0], &a[1]);
  LoadRow12(p - stride, &b[0], &b[1]);
  LoadRow12(p, &c[0], &c[1]);
  LoadRow12(p + stride, &d[0], &d[1]);
  __m128i nb[2], nc[2];
  for (int h = 0; h < 2; ++h) LoopFilterLanes(a[h], b[h], c[h], d[h], t2, &nb[h], &nc[h]);
  StoreRow12(p - stride, nb[0], nb[1]);
  StoreRow12(p, nc[0], nc[1]);
}

// Across a vertical edge: the four samples around it in each of twelve rows
// turned into columns A..D by byte shuffles, and the two new middle samples
// of each row put back.
void LoopFilterVerticalEdgeAvx2(int quantizer, uint8_t* p, ptrdiff_t stride) {
  const int threshold = kVp6LoopFilterThresholds[quantizer & 63];
  const __m128i t2 = _mm_set1_epi16(int16_t(2 * threshold));
  const __m128i turn = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  __m128i groups[3];  // rows 4g..4g+3: [A B C D], four bytes each
  for (int g = 0; g < 3; ++g) {
    const uint8_t* row = p - 2 + 4 * g * stride;
    int32_t words[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&words[i], row + i * stride, 4);
    groups[g] = _mm_shuffle_epi8(_mm_setr_epi32(words[0], words[1], words[2], words[3]), turn);
  }
  // Rows 0..7 in eight lanes, rows 8..11 in four.
  const __m128i ab = _mm_unpacklo_epi32(groups[0], groups[1]), cd = _mm_unpackhi_epi32(groups[0], groups[1]);
  __m128i nb[2], nc[2];
  LoopFilterLanes(_mm_cvtepu8_epi16(ab), _mm_cvtepu8_epi16(_mm_srli_si128(ab, 8)), _mm_cvtepu8_epi16(cd),
                  _mm_cvtepu8_epi16(_mm_srli_si128(cd, 8)), t2, &nb[0], &nc[0]);
  const __m128i last = groups[2];
  LoopFilterLanes(_mm_cvtepu8_epi16(last), _mm_cvtepu8_epi16(_mm_srli_si128(last, 4)),
                  _mm_cvtepu8_epi16(_mm_srli_si128(last, 8)), _mm_cvtepu8_epi16(_mm_srli_si128(last, 12)), t2, &nb[1],
                  &nc[1]);
  // Each row's B and C as one 16-bit word, B first.
  const __m128i pairs[2] = {_mm_unpacklo_epi8(_mm_packus_epi16(nb[0], nb[0]), _mm_packus_epi16(nc[0], nc[0])),
                            _mm_unpacklo_epi8(_mm_packus_epi16(nb[1], nb[1]), _mm_packus_epi16(nc[1], nc[1]))};
  alignas(16) uint16_t words[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(words), pairs[0]);
  _mm_store_si128(reinterpret_cast<__m128i*>(words + 8), pairs[1]);
  for (int r = 0; r < 12; ++r) std::memcpy(p - 1 + r * stride, &words[r], 2);
}

void CopyBlock12x12Avx2(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStride, ptrdiff_t dstStride) {
  for (int r = 0; r < 12; ++r) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * dstStride),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * srcStride)));
    Store4(dst + r * dstStride + 8, Load4(src + r * srcStride + 8));
  }
}

}  // namespace

void Vp6InstallAvx2Kernels(Vp6Kernels* k) {
  k->predictBlock = PredictBlockAvx2;
  k->loopFilterVerticalEdge = LoopFilterVerticalEdgeAvx2;
  k->loopFilterHorizontalEdge = LoopFilterHorizontalEdgeAvx2;
  k->copyBlock12x12 = CopyBlock12x12Avx2;
  k->predictBlockBilinear = PredictBlockBilinearAvx2;
  for (int i = 0; i < 64; ++i) k->coefficientOrder[i] = uint8_t(Turned(kVp6Zigzag[i]));
  for (int n = 2; n <= 64; ++n) k->inverseTransform[n] = n <= 10 ? InverseTransform10Avx2 : InverseTransformFullAvx2;
}

}  // namespace vxm
