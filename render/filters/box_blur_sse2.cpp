// SSE2 form of the box blur: eight rows of 32-bit pixels or of 8-bit samples
// at once, one 16-bit lane per channel and row, so that each output step
// writes the transposed column of the group in one or two stores. The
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

inline int64_t Clamp(int64_t x, int64_t last) { return x < 0 ? 0 : x > last ? last : x; }

// --- 32-bit pixels: strips of eight rows ---
//
// A strip holds pixel x of eight rows side by side (32 bytes a pixel step),
// padded at both ends with copies of the end pixels so that the taps need no
// clamping. Each pass runs along x with the eight rows' 32 channels in four
// registers of 16-bit lanes; the last pass writes each step's 32 bytes as
// the eight rows' pixels of one target column.

constexpr int kStripRows = 4;
constexpr size_t kStep = kStripRows * 4;
constexpr int kVectors = kStripRows / 4;  // 16-byte vectors a step
constexpr int kRegs = kStripRows / 2;     // registers of 16-bit lanes a step

// floor(S / D) for the sums of one box: a 16-bit multiply-high and shift
// where that is exact for every sum up to 255 * D, else through floats.
struct Divider {
  bool exact = false;
  __m128i magic;
  __m128i shift;
  __m128 inverse;
};

Divider MakeDivider(uint32_t d) {
  Divider v;
  v.inverse = _mm_set1_ps(float(1.0 / double(d)));
  for (int sh = 15; sh >= 0; --sh) {
    const uint64_t m = ((uint64_t(1) << (16 + sh)) + d - 1) / d;
    if (m >= 65536) continue;
    // floor(S * m / 2^(16 + sh)) never falls short of floor(S / D); it is
    // exact when it does not overshoot at the top of any quotient's range.
    bool exact = true;
    for (uint64_t q = 0; q < 256 && exact; ++q) {
      const uint64_t top = q == 255 ? 255 * uint64_t(d) : q * d + d - 1;
      exact = ((top * m) >> (16 + sh)) == q;
    }
    if (!exact) continue;
    v.exact = true;
    v.magic = _mm_set1_epi16(short(uint16_t(m)));
    v.shift = _mm_cvtsi32_si128(sh);
    break;
  }
  return v;
}

template <bool kExact>
inline __m128i Divide(__m128i sums, const Divider& v) {
  if constexpr (kExact) {
    return _mm_srl_epi16(_mm_mulhi_epu16(sums, v.magic), v.shift);
  } else {
    return Quotient(sums, v.inverse);
  }
}

// The four registers of one strip step: rows 0-1, 2-3, 4-5, 6-7.
struct Lanes {
  __m128i v[kRegs];
};

inline Lanes LoadStep(const uint8_t* p) {
  const __m128i zero = _mm_setzero_si128();
  Lanes out;
  for (int k = 0; k < kVectors; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    out.v[2 * k] = _mm_unpacklo_epi8(a, zero);
    out.v[2 * k + 1] = _mm_unpackhi_epi8(a, zero);
  }
  return out;
}

// Zero where the pixel's alpha sum is zero.
inline __m128i MaskByAlpha(__m128i sums, __m128i quotients) {
  __m128i zeroAlpha = _mm_cmpeq_epi16(sums, _mm_setzero_si128());
  zeroAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(zeroAlpha, 0xFF), 0xFF);
  return _mm_andnot_si128(zeroAlpha, quotients);
}

// One pass over the padded strip `in` (pixel x at in + x * kStep) into
// out + x * outStep. kMask: the input may hold channels above alpha, so a
// pixel whose alpha sum is 0 is cleared (for premultiplied input every
// channel sum is 0 there anyway).
template <bool kExact, bool kMask>
void StripPass(const uint8_t* in, uint8_t* out, ptrdiff_t outStep, uint32_t n, const BoxWeights& w,
               const Divider& divider) {
  const int64_t i = w.inner;
  // The inner taps' weight is a power of two: a shift.
  int scaleShift = 0;
  while ((1u << scaleShift) < w.scale) ++scaleShift;
  const __m128i scale = _mm_cvtsi32_si128(scaleShift), outer = _mm_set1_epi16(short(w.outer));
  Lanes box;
  for (int k = 0; k < kRegs; ++k) box.v[k] = _mm_setzero_si128();
  for (int64_t j = -i; j <= i; ++j) {
    const Lanes p = LoadStep(in + j * int64_t(kStep));
    for (int k = 0; k < kRegs; ++k) box.v[k] = _mm_add_epi16(box.v[k], p.v[k]);
  }
  Lanes before = LoadStep(in + (-i - 1) * int64_t(kStep));
  const uint8_t* afterAt = in + (i + 1) * int64_t(kStep);
  const uint8_t* leavingAt = in - i * int64_t(kStep);
  for (uint32_t x = 0; x < n; ++x, afterAt += kStep, leavingAt += kStep, out += outStep) {
    const Lanes after = LoadStep(afterAt);
    __m128i q[kRegs];
    for (int k = 0; k < kRegs; ++k) {
      const __m128i sums = _mm_add_epi16(_mm_sll_epi16(box.v[k], scale),
                                         _mm_mullo_epi16(_mm_add_epi16(before.v[k], after.v[k]), outer));
      q[k] = Divide<kExact>(sums, divider);
      if constexpr (kMask) q[k] = MaskByAlpha(sums, q[k]);
    }
    for (int k = 0; k < kVectors; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm_packus_epi16(q[2 * k], q[2 * k + 1]));
    before = LoadStep(leavingAt);  // leaves the box; the next step's outer tap
    for (int k = 0; k < kRegs; ++k) box.v[k] = _mm_sub_epi16(_mm_add_epi16(box.v[k], after.v[k]), before.v[k]);
  }
}

// Copies of the end pixels into the `pad` steps before and after the n steps.
void PadStrip(uint8_t* strip, uint32_t n, size_t pad) {
  for (size_t k = 1; k <= pad; ++k) {
    std::memcpy(strip - k * kStep, strip, kStep);
    std::memcpy(strip + (n - 1 + k) * kStep, strip + (n - 1) * kStep, kStep);
  }
}

// Eight source rows into the strip (pixel x of row r at x * kStep + r * 4);
// false when some channel exceeds its pixel's alpha.
bool LoadStrip(const uint8_t* source, int sourceRowBytes, uint32_t n, uint8_t* strip) {
  __m128i bad = _mm_setzero_si128();
  uint32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i r[kStripRows];
    for (int k = 0; k < kStripRows; ++k) {
      r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + ptrdiff_t(k) * sourceRowBytes + x * 4));
      __m128i alpha = _mm_srli_epi32(r[k], 24);
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
      bad = _mm_or_si128(bad, _mm_xor_si128(_mm_max_epu8(r[k], alpha), alpha));
    }
    // 4 x 4 transposes of 32-bit pixels: rows 0-3 and 4-7.
    for (int half = 0; half < kVectors; ++half) {
      const __m128i* q = r + half * 4;
      const __m128i t0 = _mm_unpacklo_epi32(q[0], q[1]), t1 = _mm_unpacklo_epi32(q[2], q[3]);
      const __m128i t2 = _mm_unpackhi_epi32(q[0], q[1]), t3 = _mm_unpackhi_epi32(q[2], q[3]);
      uint8_t* to = strip + size_t(x) * kStep + size_t(half) * 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kStep), _mm_unpackhi_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * kStep), _mm_unpacklo_epi64(t2, t3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * kStep), _mm_unpackhi_epi64(t2, t3));
    }
  }
  bool valid = _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xFFFF;
  for (; x < n; ++x) {
    for (int k = 0; k < kStripRows; ++k) {
      const uint8_t* p = source + ptrdiff_t(k) * sourceRowBytes + x * 4;
      std::memcpy(strip + size_t(x) * kStep + size_t(k) * 4, p, 4);
      valid = valid && p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3];
    }
  }
  return valid;
}

template <bool kExact, bool kMask>
void StripPasses(uint8_t* buffers[2], uint8_t* target, int targetStep, uint32_t n, int passes, const BoxWeights& w,
                 const Divider& divider, size_t pad) {
  const uint8_t* in = buffers[0];
  for (int p = 0; p < passes; ++p) {
    if (p == passes - 1) {
      StripPass<kExact, kMask>(in, target, targetStep, n, w, divider);
    } else {
      uint8_t* out = buffers[(p + 1) & 1];
      StripPass<kExact, kMask>(in, out, kStep, n, w, divider);
      PadStrip(out, n, pad);
      in = out;
    }
  }
}

void BoxBlurPass32Sse2(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t n,
                       uint32_t rows, double radius, int passes) {
  if (n == 0 || rows == 0) return;
  const BoxWeights w = ComputeBoxWeights(radius, n, false);
  const uint32_t strips = rows / kStripRows;
  const size_t pad = size_t(w.inner) + 1;
  const size_t stripBytes = (size_t(n) + 2 * pad) * kStep;
  auto* work = w.copyOnly || passes <= 0 || strips == 0 ? nullptr : static_cast<uint8_t*>(MemAlloc(stripBytes * 2));
  if (work == nullptr) {
    BoxBlurPass32Plain(source, sourceRowBytes, target, targetStep, n, rows, radius, passes);
    return;
  }
  uint8_t* buffers[2] = {work + pad * kStep, work + stripBytes + pad * kStep};
  const Divider divider = MakeDivider(w.total);
  for (uint32_t s = 0; s < strips; ++s) {
    const uint8_t* from = source + ptrdiff_t(s) * kStripRows * sourceRowBytes;
    uint8_t* to = target + size_t(s) * kStep;
    const bool premultiplied = LoadStrip(from, sourceRowBytes, n, buffers[0]);
    PadStrip(buffers[0], n, pad);
    if (divider.exact) {
      if (premultiplied) {
        StripPasses<true, false>(buffers, to, targetStep, n, passes, w, divider, pad);
      } else {
        StripPasses<true, true>(buffers, to, targetStep, n, passes, w, divider, pad);
      }
    } else if (premultiplied) {
      StripPasses<false, false>(buffers, to, targetStep, n, passes, w, divider, pad);
    } else {
      StripPasses<false, true>(buffers, to, targetStep, n, passes, w, divider, pad);
    }
  }
  MemFree(work);
  const uint32_t done = strips * kStripRows;
  if (done < rows) {
    BoxBlurPass32Plain(source + ptrdiff_t(done) * sourceRowBytes, sourceRowBytes, target + size_t(done) * 4,
                       targetStep, n, rows - done, radius, passes);
  }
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
