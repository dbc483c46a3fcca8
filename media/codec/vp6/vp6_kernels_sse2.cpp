// SSE2 members of the VP6 kernel table. Each gives the plain member's
// results bit for bit for every input: the transform keeps the plain
// member's 32-bit products (low halves of 32 x 32 multiplies), the
// four-tap filters sum in 32 bits, and the reconstruction adds in 16 bits
// with wrap-around before the unsigned saturation that clamps.
#include <emmintrin.h>

#include <cstring>

#include "media/codec/vp6/vp6_kernels.h"

namespace vxm {

namespace {

// The low 32 bits of four 32 x 32 products.
inline __m128i MulLo32(__m128i a, __m128i b) {
  // SSE2 has no packed 32-bit low multiply, so lanes 0 and 2 are multiplied directly and lanes 1
  // and 3 after being shifted down. The multiply is unsigned, which does no harm: the low 32 bits
  // of a product are the same for signed and unsigned operands.
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  // Gathers the low halves and interleaves them back into lane order 0, 1, 2, 3.
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The transform's 32-bit lanes, four a register.
struct Sse2Lanes {
  using V = __m128i;
  static V Add(V a, V b) { return _mm_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
  static V Splat(int32_t k) { return _mm_set1_epi32(k); }
  static V ShiftRight4(V v) { return _mm_srai_epi32(v, 4); }
  // The product wraps to 32 bits before the arithmetic shift, so a wider intermediate would change
  // the result for large inputs.
  static V MulShift16(int32_t k, V v) { return _mm_srai_epi32(MulLo32(_mm_set1_epi32(k), v), 16); }
  // Sign-extends the low 16 bits of each lane: 0x00018000 becomes -32768.
  static V Truncate16(V v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }
};
using L = Sse2Lanes;

#include "media/codec/vp6/vp6_butterfly_vector.inc"

// Transposes a 4 x 4 block of lanes in place. Applying it twice restores the input, which is why
// the row pass can use it both before and after the butterfly.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// work: the dequantised block in natural order.
void TransformWork(const int32_t* work, int16_t* residual) {
  __m128i m[8][2];  // [row][half]
  for (int r = 0; r < 8; ++r)
    for (int h = 0; h < 2; ++h) m[r][h] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + 8 * r + 4 * h));
  // Row pass: lanes are rows, x[k] the samples of column k.
  for (int g = 0; g < 2; ++g) {
    for (int h = 0; h < 2; ++h) Transpose4(m[4 * g][h], m[4 * g + 1][h], m[4 * g + 2][h], m[4 * g + 3][h]);
    __m128i x[8];
    // After the transpose, m[4 * g + j][h] holds column 4 * h + j of the four rows in group g, so
    // column 6 sits in slot 2 of half 1.
    for (int k = 0; k < 8; ++k) x[k] = m[4 * g + (k & 3)][k >> 2];
    Butterfly<false>(x);
    for (int k = 0; k < 8; ++k) m[4 * g + (k & 3)][k >> 2] = x[k];
    for (int h = 0; h < 2; ++h) Transpose4(m[4 * g][h], m[4 * g + 1][h], m[4 * g + 2][h], m[4 * g + 3][h]);
  }
  // Column pass: lanes are columns, x[k] row k.
  for (int h = 0; h < 2; ++h) {
    __m128i x[8];
    for (int k = 0; k < 8; ++k) x[k] = m[k][h];
    Butterfly<true>(x);
    for (int k = 0; k < 8; ++k) m[k][h] = x[k];
  }
  // Narrows with signed saturation, so values outside -32768..32767 stick at the ends instead of
  // wrapping.
  for (int r = 0; r < 8; ++r)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(residual + 8 * r), _mm_packs_epi32(m[r][0], m[r][1]));
}

void InverseTransformFullSse2(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  // Left uninitialised because the loop makes 64 writes; this relies on kVp6Zigzag naming each
  // position 0..63 once.
  alignas(16) int32_t work[64];
  for (int i = 0; i < 64; ++i) work[kVp6Zigzag[i]] = int32_t(coeffs[i]) * dequant[i];
  TransformWork(work, residual);
}

void InverseTransform10Sse2(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  // The clearing is needed here: ten positions are written but the transform reads all 64.
  // Coefficients from index 10 on are ignored, so the result is right only for blocks where they
  // are zero.
  alignas(16) int32_t work[64] = {};
  for (int i = 0; i < 10; ++i) work[kVp6Zigzag[i]] = int32_t(coeffs[i]) * dequant[i];
  TransformWork(work, residual);
}

inline __m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Saturates signed 16-bit values to bytes, -5 to 0 and 300 to 255, and writes exactly eight bytes.
inline void Store8(uint8_t* p, __m128i v16) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v16, v16));
}

inline void Store16(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Weights are in 1/128 units, with 64 added to round. Samples 100 and 200 with taps 96 and 32 give
// (9600 + 6400 + 64) >> 7 = 125. With non-negative taps that sum to 128 the total peaks at 32704,
// so 16-bit lanes are enough.
inline __m128i Bilinear(__m128i s0, __m128i s1, const int16_t* taps) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s0, _mm_set1_epi16(taps[0])),
                                    _mm_mullo_epi16(s1, _mm_set1_epi16(taps[1])));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(64)), 7);
}

// Eight four-tap results from 16-bit samples a, b, c, d, clamped to 0..255.
inline __m128i FourTap(__m128i a, __m128i b, __m128i c, __m128i d, const int16_t* t) {
  // Puts two taps in each 32-bit lane, the first in the low half, to match the interleaved samples
  // that the multiply-add pairs up. The uint16_t casts stop a negative tap from spreading its sign
  // bits over its neighbour.
  const __m128i t01 = _mm_set1_epi32(int32_t(uint16_t(t[0])) | int32_t(uint32_t(uint16_t(t[1])) << 16));
  const __m128i t23 = _mm_set1_epi32(int32_t(uint16_t(t[2])) | int32_t(uint32_t(uint16_t(t[3])) << 16));
  const __m128i round = _mm_set1_epi32(64);
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), t01),
                                                                  _mm_madd_epi16(_mm_unpacklo_epi16(c, d), t23)),
                                                    round),
                                      7);
  const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), t01),
                                                                  _mm_madd_epi16(_mm_unpackhi_epi16(c, d), t23)),
                                                    round),
                                      7);
  const __m128i packed = _mm_packs_epi32(lo, hi);
  // The clamp also applies to the first pass of a diagonal prediction, so the second pass filters
  // values in 0..255 and not raw sums.
  return _mm_min_epi16(_mm_max_epi16(packed, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// The prediction as 16-bit rows of eight; false when the pointers name no case.
bool PredictRows(const uint8_t* p1, const uint8_t* p2, __m128i* out, ptrdiff_t stride, int fxIn, int fyIn,
                 bool fourTap, int setIn) {
  const Vp6PredictSetup setup = Vp6SetUpPrediction(p1, p2, stride, fxIn, fyIn, setIn);
  const Vp6PredictCase kind = setup.kind;
  if (kind == Vp6PredictCase::kNone) return false;
  const uint8_t* t = setup.topLeft;
  const int fx = setup.fx, fy = setup.fy, filterSet = setup.filterSet;
  if (kind != Vp6PredictCase::kDiagonal) {
    // One loop serves both axes: the neighbouring sample is one byte away horizontally and one row
    // away vertically.
    const ptrdiff_t step = kind == Vp6PredictCase::kHorizontal ? 1 : stride;
    const int fraction = kind == Vp6PredictCase::kHorizontal ? fx : fy;
    for (int r = 0; r < 8; ++r) {
      const uint8_t* p = t + r * stride;
      // The four-tap filter reads one sample before and two after the current one, so the vertical
      // case touches source rows -1 to 9.
      out[r] = fourTap ? FourTap(Load8(p - step), Load8(p), Load8(p + step), Load8(p + 2 * step),
                                 kVp6FourTapTaps[filterSet][fraction])
                       : Bilinear(Load8(p), Load8(p + step), kVp6BilinearTaps[fraction]);
    }
    return true;
  }
  if (fourTap) {
    // Holds horizontally filtered source rows -1 to 9, each stored one slot up. Output row r then
    // takes slots r to r + 3, which are source rows r - 1 to r + 2.
    __m128i first[11];
    const int16_t* h = kVp6FourTapTaps[filterSet][fx];
    for (int r = -1; r <= 9; ++r) {
      const uint8_t* p = t + r * stride;
      first[r + 1] = FourTap(Load8(p - 1), Load8(p), Load8(p + 1), Load8(p + 2), h);
    }
    const int16_t* v = kVp6FourTapTaps[filterSet][fy];
    for (int r = 0; r < 8; ++r) out[r] = FourTap(first[r], first[r + 1], first[r + 2], first[r + 3], v);
    return true;
  }
  // Two taps reach only one row further down, so nine rows are enough for eight outputs.
  __m128i first[9];
  for (int r = 0; r <= 8; ++r) {
    const uint8_t* p = t + r * stride;
    first[r] = Bilinear(Load8(p), Load8(p + 1), kVp6BilinearTaps[fx]);
  }
  for (int r = 0; r < 8; ++r) out[r] = Bilinear(first[r], first[r + 1], kVp6BilinearTaps[fy]);
  return true;
}

void PredictBlockSse2(const uint8_t* p1, const uint8_t* p2, int16_t* out, ptrdiff_t stride, int fx,
                      int fy, int fourTap, int filterSet) {
  __m128i rows[8];
  // When the setup names no case, the output block keeps its old contents.
  if (!PredictRows(p1, p2, rows, stride, fx, fy, fourTap != 0, filterSet)) return;
  for (int r = 0; r < 8; ++r) Store16(out + 8 * r, rows[r]);
}

void PredictBlockBilinearSse2(const uint8_t* p1, const uint8_t* p2, uint8_t* out, ptrdiff_t stride,
                              int fx, int fy) {
  __m128i rows[8];
  if (!PredictRows(p1, p2, rows, stride, fx, fy, false, 0)) return;
  // Output rows are packed eight bytes apart; stride applies to the source alone.
  for (int r = 0; r < 8; ++r) Store8(out + 8 * r, rows[r]);
}

void CopyBlock8x8Sse2(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * stride)));
}

void ExpandBlock8x8Sse2(const uint8_t* src, int16_t* out, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r) Store16(out + 8 * r, Load8(src + r * stride));
}

inline __m128i Residual(const int16_t* residual, int r) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual + 8 * r));
}

void ReconstructIntraSse2(int16_t*, uint8_t* dst, const int16_t* residual, ptrdiff_t stride) {
  const __m128i bias = _mm_set1_epi16(128);
  // The sum wraps before it is clamped: a residual of 32767 plus 128 becomes negative and is
  // stored as 0, not 255.
  for (int r = 0; r < 8; ++r) Store8(dst + r * stride, _mm_add_epi16(Residual(residual, r), bias));
}

// Here the prediction is bytes laid out with the same stride as the destination, unlike the packed
// 16-bit block that ReconstructPredictedSse2 takes.
void ReconstructInterSse2(int16_t*, uint8_t* dst, const uint8_t* prediction, const int16_t* residual,
                          ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    Store8(dst + r * stride, _mm_add_epi16(Residual(residual, r), Load8(prediction + r * stride)));
}

// Takes the prediction as eight 16-bit values a row with no gaps, the layout PredictBlockSse2 and
// ExpandBlock8x8Sse2 write.
void ReconstructPredictedSse2(int16_t* prediction, const int16_t* residual, uint8_t* dst, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    Store8(dst + r * stride,
           _mm_add_epi16(Residual(residual, r), _mm_loadu_si128(reinterpret_cast<const __m128i*>(prediction + 8 * r))));
}

}  // namespace

// Overwrites just the entries assigned below. The others, including inverseTransform[0] and [1],
// keep what the caller put there, so the table must be filled before this runs.
void Vp6InstallSse2Kernels(Vp6Kernels* k) {
  k->predictBlock = PredictBlockSse2;
  k->predictBlockBilinear = PredictBlockBilinearSse2;
  k->copyBlock8x8 = CopyBlock8x8Sse2;
  k->expandBlock8x8 = ExpandBlock8x8Sse2;
  // Entries 2 to 10 share the ten-coefficient transform, so an index of 10 or less must mean that
  // nothing nonzero lies past the tenth scan position.
  for (int n = 2; n <= 64; ++n) k->inverseTransform[n] = n <= 10 ? InverseTransform10Sse2 : InverseTransformFullSse2;
  k->reconstructIntra = ReconstructIntraSse2;
  k->reconstructInter = ReconstructInterSse2;
  k->reconstructPredicted = ReconstructPredictedSse2;
}

}  // namespace vxm
