// AVX2 form of the area average of 32-bit bitmaps: a window of at most four
// consecutive columns takes its covered rows two at a time, one row in each
// 16-byte half of a vector, by the SSE2 form's steps (every instruction here
// works within each half); a last odd row fills one half. The rest is the
// SSE2 form's (bitmap_area_vector.inc). The sums are whole numbers added in
// another order, so they and the pixels equal the plain form's exactly.
// Compiled with AVX2 for this file alone and chosen at run time.
#include "render/pixels/bitmap_fill.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "render/pixels/bitmap_area_vector.inc"

namespace vxm {
namespace {

// Weighted sums of a window of one to four consecutive columns, a pair of
// rows at a time: blue and green, red and alpha as 64-bit lanes in each
// half, and the counted weights.
class NarrowWindowSum {
 public:
  NarrowWindowSum(int64_t columns, bool skipClear) : columns_(int(columns)), skipClear_(skipClear), lanes_(columns_) {}

  // Adds the row's pixels from column first on (first + columns inside the row).
  void AddRow(const uint8_t* line, int64_t first, int64_t width, uint32_t firstWeight, uint32_t innerWeight,
              uint32_t lastWeight) {
    const __m128i p = WindowPixels(line, first, width, columns_);
    const __m128i w = lanes_.Weights(firstWeight, innerWeight, lastWeight);
    if (!pending_) {
      pendingPixels_ = p;
      pendingWeights_ = w;
      pending_ = true;
      return;
    }
    pending_ = false;
    AddPair(pendingPixels_, pendingWeights_, p, w);
  }

  void Into(AreaSum* sum) {
    if (pending_) AddPair(pendingPixels_, pendingWeights_, _mm_setzero_si128(), _mm_setzero_si128());
    pending_ = false;
    const __m128i blueGreen = _mm_add_epi64(_mm256_castsi256_si128(blueGreen_), _mm256_extracti128_si256(blueGreen_, 1));
    const __m128i redAlpha = _mm_add_epi64(_mm256_castsi256_si128(redAlpha_), _mm256_extracti128_si256(redAlpha_, 1));
    const __m128i weights = _mm_add_epi32(_mm256_castsi256_si128(weightSum_), _mm256_extracti128_si256(weightSum_, 1));
    alignas(16) uint64_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), blueGreen);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2), redAlpha);
    alignas(16) uint32_t counted[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(counted), weights);
    for (int k = 0; k < 4; ++k) sum->sum[k] = lanes[k];
    sum->total = uint64_t(counted[0]) + counted[1] + counted[2] + counted[3];
  }

 private:
  // Two rows' pixels and weights, one a half.
  void AddPair(__m128i p0, __m128i w0, __m128i p1, __m128i w1) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(p0), p1, 1);
    __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(w0), w1, 1);
    if (skipClear_) w = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), zero), w);
    weightSum_ = _mm256_add_epi32(weightSum_, w);
    // Weights of at most 256 times channels of at most 255 fit 16 bits.
    const __m256i packed = _mm256_packs_epi32(w, w);
    const __m256i w16 = _mm256_unpacklo_epi16(packed, packed);
    const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi32(w16, w16));
    const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi32(w16, w16));
    const __m256i row =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(lo, zero), _mm256_unpackhi_epi16(lo, zero)),
                         _mm256_add_epi32(_mm256_unpacklo_epi16(hi, zero), _mm256_unpackhi_epi16(hi, zero)));
    blueGreen_ = _mm256_add_epi64(blueGreen_, _mm256_unpacklo_epi32(row, zero));
    redAlpha_ = _mm256_add_epi64(redAlpha_, _mm256_unpackhi_epi32(row, zero));
  }

  int columns_;
  bool skipClear_;
  WindowLanes lanes_;
  bool pending_ = false;
  __m128i pendingPixels_ = _mm_setzero_si128();
  __m128i pendingWeights_ = _mm_setzero_si128();
  __m256i blueGreen_ = _mm256_setzero_si256();
  __m256i redAlpha_ = _mm256_setzero_si256();
  // Per column at most 256 a row: a window of fewer than 2^24 rows fits.
  __m256i weightSum_ = _mm256_setzero_si256();
};

}  // namespace

void AverageAreaRow32Avx2(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  AverageAreaRow32Vector<NarrowWindowSum>(s, position, count, out);
}

}  // namespace vxm

#endif  // __AVX2__
