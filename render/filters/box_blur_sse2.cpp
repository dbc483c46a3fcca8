// SSE2 form of the box blur: four rows of 32-bit pixels (or eight rows of
// 8-bit samples) at once, one 16-bit lane per channel and row, so that each
// output step writes the transposed column of the group in one store. The
// intermediate passes keep the group interleaved. Results equal the plain
// form's byte for byte.
#include "render/filters/box_blur.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// floor(S / D) for lane sums S <= 255 * D < 65536: (S + 0.5) / D lies at
// least 0.5 / D from the next whole number, far more than the float error
// of a quotient below 256.
inline __m128i Quotient(__m128i sums, __m128 inverse) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(sums, zero));
  const __m128 hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(sums, zero));
  return _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(lo, half), inverse)),
                         _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(hi, half), inverse)));
}

// Where a pass reads its group: separate source rows, or the interleaved
// work buffer of the previous pass (all rows' pixel x side by side).
struct GroupInput {
  const uint8_t* rows[8];
  const uint8_t* interleaved;
};

// Pixel x of four 32-bit rows as two registers of 16-bit lanes (rows 0-1, 2-3).
inline void LoadPixels(const GroupInput& in, int64_t x, __m128i* low, __m128i* high) {
  const __m128i zero = _mm_setzero_si128();
  __m128i px;
  if (in.interleaved != nullptr) {
    px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.interleaved + x * 16));
  } else {
    px = _mm_setr_epi32(int(Load32(in.rows[0] + x * 4)), int(Load32(in.rows[1] + x * 4)),
                        int(Load32(in.rows[2] + x * 4)), int(Load32(in.rows[3] + x * 4)));
  }
  *low = _mm_unpacklo_epi8(px, zero);
  *high = _mm_unpackhi_epi8(px, zero);
}

// Sample x of eight 8-bit rows as one register.
inline __m128i LoadSamples(const GroupInput& in, int64_t x) {
  if (in.interleaved != nullptr) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in.interleaved + x * 8)),
                             _mm_setzero_si128());
  }
  return _mm_setr_epi16(in.rows[0][x], in.rows[1][x], in.rows[2][x], in.rows[3][x], in.rows[4][x], in.rows[5][x],
                        in.rows[6][x], in.rows[7][x]);
}

inline int64_t Clamp(int64_t x, int64_t last) { return x < 0 ? 0 : x > last ? last : x; }

// Sums to output pixels; a pixel whose alpha sum is 0 is 0.
inline __m128i PixelQuotient(__m128i sums, __m128 inverse) {
  __m128i zeroAlpha = _mm_cmpeq_epi16(sums, _mm_setzero_si128());
  zeroAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(zeroAlpha, 0xFF), 0xFF);
  return _mm_andnot_si128(zeroAlpha, Quotient(sums, inverse));
}

void PassPixels(const GroupInput& in, uint8_t* out, ptrdiff_t outStep, uint32_t n, const BoxWeights& w) {
  const int64_t last = int64_t(n) - 1, i = w.inner;
  const __m128i scale = _mm_set1_epi16(short(w.scale)), outer = _mm_set1_epi16(short(w.outer));
  const __m128 inverse = _mm_set1_ps(float(1.0 / double(w.total)));
  __m128i boxLow = _mm_setzero_si128(), boxHigh = _mm_setzero_si128(), low, high;
  for (int64_t j = -i; j <= i; ++j) {
    LoadPixels(in, Clamp(j, last), &low, &high);
    boxLow = _mm_add_epi16(boxLow, low);
    boxHigh = _mm_add_epi16(boxHigh, high);
  }
  __m128i beforeLow, beforeHigh;
  LoadPixels(in, Clamp(-i - 1, last), &beforeLow, &beforeHigh);
  for (int64_t x = 0; x < int64_t(n); ++x) {
    __m128i afterLow, afterHigh;
    LoadPixels(in, Clamp(x + i + 1, last), &afterLow, &afterHigh);
    const __m128i sumLow = _mm_add_epi16(_mm_mullo_epi16(boxLow, scale),
                                         _mm_mullo_epi16(_mm_add_epi16(beforeLow, afterLow), outer));
    const __m128i sumHigh = _mm_add_epi16(_mm_mullo_epi16(boxHigh, scale),
                                          _mm_mullo_epi16(_mm_add_epi16(beforeHigh, afterHigh), outer));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * outStep),
                     _mm_packus_epi16(PixelQuotient(sumLow, inverse), PixelQuotient(sumHigh, inverse)));
    LoadPixels(in, Clamp(x - i, last), &beforeLow, &beforeHigh);  // leaves the box, next outer tap
    boxLow = _mm_sub_epi16(_mm_add_epi16(boxLow, afterLow), beforeLow);
    boxHigh = _mm_sub_epi16(_mm_add_epi16(boxHigh, afterHigh), beforeHigh);
  }
}

void PassSamples(const GroupInput& in, uint8_t* out, ptrdiff_t outStep, uint32_t n, const BoxWeights& w) {
  const int64_t last = int64_t(n) - 1, i = w.inner;
  const __m128i scale = _mm_set1_epi16(short(w.scale)), outer = _mm_set1_epi16(short(w.outer));
  const __m128 inverse = _mm_set1_ps(float(1.0 / double(w.total)));
  __m128i box = _mm_setzero_si128();
  for (int64_t j = -i; j <= i; ++j) box = _mm_add_epi16(box, LoadSamples(in, Clamp(j, last)));
  __m128i before = LoadSamples(in, Clamp(-i - 1, last));
  for (int64_t x = 0; x < int64_t(n); ++x) {
    const __m128i after = LoadSamples(in, Clamp(x + i + 1, last));
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(box, scale), _mm_mullo_epi16(_mm_add_epi16(before, after), outer));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * outStep),
                     _mm_packus_epi16(Quotient(sum, inverse), _mm_setzero_si128()));
    before = LoadSamples(in, Clamp(x - i, last));
    box = _mm_sub_epi16(_mm_add_epi16(box, after), before);
  }
}

// Groups of kGroup rows through the vector passes, the rest through the
// plain form (which gives the same bytes).
template <int kBytes, int kGroup>
void BlurGroups(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t n,
                uint32_t rows, double radius, int passes, BoxBlurFunction plain,
                void (*pass)(const GroupInput&, uint8_t*, ptrdiff_t, uint32_t, const BoxWeights&)) {
  if (n == 0 || rows == 0) return;
  const BoxWeights w = ComputeBoxWeights(radius, n, kBytes == 1);
  const uint32_t groups = rows / kGroup;
  const size_t groupBytes = size_t(n) * kBytes * kGroup;
  auto* work = w.copyOnly || passes <= 0 || groups == 0 ? nullptr : static_cast<uint8_t*>(MemAlloc(groupBytes * 2));
  if (work == nullptr) {
    plain(source, sourceRowBytes, target, targetStep, n, rows, radius, passes);
    return;
  }
  uint8_t* buffers[2] = {work, work + groupBytes};
  for (uint32_t g = 0; g < groups; ++g) {
    GroupInput in{};
    for (int k = 0; k < kGroup; ++k) in.rows[k] = source + (ptrdiff_t(g) * kGroup + k) * sourceRowBytes;
    for (int p = 0; p < passes; ++p) {
      if (p == passes - 1) {
        pass(in, target + size_t(g) * kGroup * kBytes, targetStep, n, w);
      } else {
        pass(in, buffers[p & 1], kGroup * kBytes, n, w);
        in.interleaved = buffers[p & 1];
      }
    }
  }
  MemFree(work);
  const uint32_t done = groups * kGroup;
  if (done < rows) {
    plain(source + ptrdiff_t(done) * sourceRowBytes, sourceRowBytes, target + size_t(done) * kBytes, targetStep, n,
          rows - done, radius, passes);
  }
}

void BoxBlurPass32Sse2(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t length,
                       uint32_t rows, double radius, int passes) {
  BlurGroups<4, 4>(source, sourceRowBytes, target, targetStep, length, rows, radius, passes, BoxBlurPass32Plain,
                   PassPixels);
}

void BoxBlurPass8Sse2(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t length,
                      uint32_t rows, double radius, int passes) {
  BlurGroups<1, 8>(source, sourceRowBytes, target, targetStep, length, rows, radius, passes, BoxBlurPass8Plain,
                   PassSamples);
}

}  // namespace

const BoxBlurKernels& Sse2BoxBlurKernels() {
  static const BoxBlurKernels kSse2 = {BoxBlurPass32Sse2, BoxBlurPass8Sse2};
  return kSse2;
}

}  // namespace vxm

#else

namespace vxm {
const BoxBlurKernels& Sse2BoxBlurKernels() {
  static const BoxBlurKernels kNone = {nullptr, nullptr};
  return kNone;
}
}  // namespace vxm

#endif
