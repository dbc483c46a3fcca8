// SSE2 form of the box blur: the vector blur of 32-bit pixels over 16-byte
// registers (strips of four rows; box_blur_vector.inc), and groups of eight
// rows of 8-bit samples at once, one 16-bit lane a row, so that each output
// step writes the transposed column of the group in one store. The
// intermediate passes keep the group interleaved. Results equal the plain
// form's byte for byte.
#include "render/filters/box_blur.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace vxm {
namespace {

struct Sse2Lanes {
  using V = __m128i;
  using F = __m128;
  static constexpr int kBytes = 16;
  static V Zero() { return _mm_setzero_si128(); }
  static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static V Low(V a) { return _mm_unpacklo_epi8(a, Zero()); }
  static V High(V a) { return _mm_unpackhi_epi8(a, Zero()); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mul(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V ShiftLeft(V a, __m128i n) { return _mm_sll_epi16(a, n); }
  static V ShiftRight(V a, __m128i n) { return _mm_srl_epi16(a, n); }
  static V MulHigh(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
  static V Splat(short x) { return _mm_set1_epi16(x); }
  static F SplatFloat(float x) { return _mm_set1_ps(x); }
  static V ZeroAlpha(V sums) {
    const V zero = _mm_cmpeq_epi16(sums, Zero());
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(zero, 0xFF), 0xFF);
  }
  static V AndNot(V mask, V v) { return _mm_andnot_si128(mask, v); }
  static V FloatQuotient(V sums, F inverse) {
    const F half = _mm_set1_ps(0.5f);
    const F lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(sums, Zero()));
    const F hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(sums, Zero()));
    return _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(lo, half), inverse)),
                           _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(hi, half), inverse)));
  }
};
using W = Sse2Lanes;

}  // namespace
}  // namespace vxm

#include "render/filters/box_blur_vector.inc"

namespace vxm {
namespace {

// Where a sample pass reads its group: separate source rows, or the
// interleaved work buffer of the previous pass (all rows' sample x side by
// side).
struct GroupInput {
  const uint8_t* rows[8];
  const uint8_t* interleaved;
};

// Sample x of eight 8-bit rows as one register.
inline __m128i LoadSamples(const GroupInput& in, int64_t x) {
  if (in.interleaved != nullptr) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in.interleaved + x * 8)),
                             _mm_setzero_si128());
  }
  return _mm_setr_epi16(in.rows[0][x], in.rows[1][x], in.rows[2][x], in.rows[3][x], in.rows[4][x], in.rows[5][x],
                        in.rows[6][x], in.rows[7][x]);
}

// --- 8-bit samples: groups of eight rows ---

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

void BoxBlurPass8Sse2(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t length,
                      uint32_t rows, double radius, int passes) {
  BlurGroups<1, 8>(source, sourceRowBytes, target, targetStep, length, rows, radius, passes, BoxBlurPass8Plain,
                   PassSamples);
}

}  // namespace

const BoxBlurKernels& Sse2BoxBlurKernels() {
  static const BoxBlurKernels kSse2 = {VectorBoxBlurPass32, BoxBlurPass8Sse2, VectorBoxBlur32};
  return kSse2;
}

}  // namespace vxm

#else

namespace vxm {
const BoxBlurKernels& Sse2BoxBlurKernels() {
  static const BoxBlurKernels kNone = {nullptr, nullptr, nullptr};
  return kNone;
}
}  // namespace vxm

#endif
