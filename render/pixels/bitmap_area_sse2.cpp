// SSE2 form of the area average of 32-bit bitmaps. A window of at most four
// consecutive columns (the usual minification) takes each covered row in
// one vector: the four pixels times their weights, one 16-bit lane per
// channel. Wider windows sum each row as its first column, its whole inner
// columns and its last column: the inner columns all weigh the row's
// weight, so they are added unweighted (four pixels at a time) and
// multiplied once (bitmap_area_vector.inc). The sums, and so the pixels,
// equal the plain form's exactly.
#include "render/pixels/bitmap_fill.h"

#if defined(__SSE2__)

#include "render/pixels/bitmap_area_vector.inc"

namespace vxm {
namespace {

// Weighted sums of a window of one to four consecutive columns, row by row:
// blue and green, red and alpha as 64-bit lanes, and the counted weights.
class NarrowWindowSum {
 public:
  NarrowWindowSum(int64_t columns, bool skipClear) : columns_(int(columns)), skipClear_(skipClear), lanes_(columns_) {}

  // Adds the row's pixels from column first on (first + columns inside the row).
  void AddRow(const uint8_t* line, int64_t first, int64_t width, uint32_t firstWeight, uint32_t innerWeight,
              uint32_t lastWeight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = WindowPixels(line, first, width, columns_);
    __m128i w = lanes_.Weights(firstWeight, innerWeight, lastWeight);
    if (skipClear_) w = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero), w);
    weightSum_ = _mm_add_epi32(weightSum_, w);
    // Weights of at most 256 times channels of at most 255 fit 16 bits.
    const __m128i w16 = _mm_unpacklo_epi16(_mm_packs_epi32(w, w), _mm_packs_epi32(w, w));
    const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi32(w16, w16));
    const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi32(w16, w16));
    const __m128i row = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero)),
                                      _mm_add_epi32(_mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)));
    blueGreen_ = _mm_add_epi64(blueGreen_, _mm_unpacklo_epi32(row, zero));
    redAlpha_ = _mm_add_epi64(redAlpha_, _mm_unpackhi_epi32(row, zero));
  }

  void Into(AreaSum* sum) const {
    alignas(16) uint64_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), blueGreen_);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2), redAlpha_);
    alignas(16) uint32_t weights[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(weights), weightSum_);
    for (int k = 0; k < 4; ++k) sum->sum[k] = lanes[k];
    sum->total = uint64_t(weights[0]) + weights[1] + weights[2] + weights[3];
  }

 private:
  int columns_;
  bool skipClear_;
  WindowLanes lanes_;
  __m128i blueGreen_ = _mm_setzero_si128();
  __m128i redAlpha_ = _mm_setzero_si128();
  // Per column at most 256 a row: a window of fewer than 2^24 rows fits.
  __m128i weightSum_ = _mm_setzero_si128();
};

}  // namespace

void AverageAreaRow32Sse2(BitmapSampler* s, SPoint* position, int count, LaneColor* out) {
  AverageAreaRow32Vector<NarrowWindowSum>(s, position, count, out);
}

}  // namespace vxm

#endif  // __SSE2__
