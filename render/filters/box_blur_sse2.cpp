// SSE2 form of the box blur: strips of four rows of 32-bit pixels or groups
// of eight rows of 8-bit samples at once, one 16-bit lane per channel and
// row, so that each output step writes the transposed column of the group
// in one store. The intermediate passes keep the group interleaved. The
// blur of both axes of 32-bit pixels turns its strips back into rows and
// runs its columns down the rows instead (below). Results equal the plain
// form's byte for byte.
#include "render/filters/box_blur.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/raster/raster_worker_pool.h"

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

// --- 32-bit pixels: strips of four rows ---
//
// A strip holds pixel x of four rows side by side (16 bytes a pixel step),
// padded at both ends with copies of the end pixels so that the taps need no
// clamping. Each pass runs along x with the four rows' 16 channels in two
// registers of 16-bit lanes; the last pass writes each step's 16 bytes as
// the four rows' pixels of one target column.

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

// Runs form.template operator()<kExact, kMask>() for the form that the
// divider and the input call for: the exact 16-bit division or floats, and
// masking by alpha or not.
template <typename Form>
void WithForm(const Divider& divider, bool mask, Form&& form) {
  if (divider.exact) {
    if (mask) {
      form.template operator()<true, true>();
    } else {
      form.template operator()<true, false>();
    }
  } else if (mask) {
    form.template operator()<false, true>();
  } else {
    form.template operator()<false, false>();
  }
}

// The registers of one strip step: rows 0-1 and 2-3.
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

// Four source rows into the strip (pixel x of row r at x * kStep + r * 4);
// false when some channel exceeds its pixel's alpha.
bool LoadStrip(const uint8_t* const rows[kStripRows], uint32_t n, uint8_t* strip) {
  __m128i bad = _mm_setzero_si128();
  uint32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128i r[kStripRows];
    for (int k = 0; k < kStripRows; ++k) {
      r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + size_t(x) * 4));
      __m128i alpha = _mm_srli_epi32(r[k], 24);
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
      alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
      bad = _mm_or_si128(bad, _mm_xor_si128(_mm_max_epu8(r[k], alpha), alpha));
    }
    // A 4 x 4 transpose of 32-bit pixels.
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
      const uint8_t* p = rows[k] + size_t(x) * 4;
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
    const uint8_t* const rowsIn[kStripRows] = {from, from + sourceRowBytes, from + 2 * sourceRowBytes,
                                                from + 3 * sourceRowBytes};
    const bool premultiplied = LoadStrip(rowsIn, n, buffers[0]);
    PadStrip(buffers[0], n, pad);
    WithForm(divider, !premultiplied, [&]<bool kExact, bool kMask>() {
      StripPasses<kExact, kMask>(buffers, to, targetStep, n, passes, w, divider, pad);
    });
  }
  MemFree(work);
  const uint32_t done = strips * kStripRows;
  if (done < rows) {
    BoxBlurPass32Plain(source + ptrdiff_t(done) * sourceRowBytes, sourceRowBytes, target + size_t(done) * 4,
                       targetStep, n, rows - done, radius, passes);
  }
}

// --- both axes of 32-bit pixels ---
//
// The column passes run as a pipeline down the image: each pass keeps the
// last rows it made in a ring, which is all the next pass reads, and the
// first reads the rows that the row passes (strips as above, turned back
// into rows) keep in a ring of their own. Every access runs along whole
// rows, and nothing of the size of the image is written between the axes.

// The strip's steps back as four rows.
void UnloadStrip(const uint8_t* strip, uint32_t n, uint8_t* const rows[kStripRows]) {
  uint32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const uint8_t* from = strip + size_t(x) * kStep;
    __m128i s[4];
    for (int k = 0; k < 4; ++k) s[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * kStep));
    const __m128i t0 = _mm_unpacklo_epi32(s[0], s[1]), t1 = _mm_unpacklo_epi32(s[2], s[3]);
    const __m128i t2 = _mm_unpackhi_epi32(s[0], s[1]), t3 = _mm_unpackhi_epi32(s[2], s[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[0] + size_t(x) * 4), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[1] + size_t(x) * 4), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2] + size_t(x) * 4), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[3] + size_t(x) * 4), _mm_unpackhi_epi64(t2, t3));
  }
  for (; x < n; ++x)
    for (int k = 0; k < kStripRows; ++k) std::memcpy(rows[k] + size_t(x) * 4, strip + size_t(x) * kStep + size_t(k) * 4, 4);
}

bool RowIsPremultiplied(const uint8_t* row, uint32_t n) {
  for (uint32_t x = 0; x < n; ++x, row += 4)
    if (row[0] > row[3] || row[1] > row[3] || row[2] > row[3]) return false;
  return true;
}

// The row passes over the rows of a placed source (see BlurSource), four at
// a time where four are left; rows are counted from firstRow of the image.
class RowPasses {
 public:
  RowPasses(const BlurSource& source, uint32_t firstRow, uint32_t n, uint32_t rows, double radius, int passes)
      : source_(source), firstRow_(firstRow), n_(n), rows_(rows), radius_(radius), passes_(passes),
        w_(ComputeBoxWeights(radius, n, false)), pad_(size_t(w_.inner) + 1),
        stripBytes_((size_t(n) + 2 * pad_) * kStep), whole_(source.x == 0 && source.width == n) {}
  ~RowPasses() { MemFree(work_); }
  RowPasses(const RowPasses&) = delete;
  RowPasses& operator=(const RowPasses&) = delete;

  bool Allocate() {
    // Strips (unless the rows are only copied), and rows to place the
    // source's pixels in: four staged and one transparent.
    const size_t strips = CopiesOnly() ? 0 : stripBytes_ * 3;
    const size_t rowBytes = size_t(n_) * 4;
    work_ = static_cast<uint8_t*>(MemAlloc(strips + rowBytes * (kStripRows + 1)));
    if (work_ == nullptr) return false;
    staged_ = work_ + strips;
    zeroRow_ = staged_ + rowBytes * kStripRows;
    std::memset(zeroRow_, 0, rowBytes);
    if (!CopiesOnly()) divider_ = MakeDivider(w_.total);
    return true;
  }
  // How many rows the next Make from row y gives.
  uint32_t CountFrom(uint32_t y) const { return y + kStripRows <= rows_ ? kStripRows : 1; }
  // Rows y .. y + CountFrom(y) - 1 into out; whether their pixels kept their
  // channels within alpha (false when that is not known).
  bool Make(uint32_t y, uint8_t* const out[kStripRows]) {
    const uint32_t count = CountFrom(y);
    const uint8_t* in[kStripRows];
    for (uint32_t k = 0; k < kStripRows; ++k) in[k] = Input(y + (k < count ? k : 0), k);
    if (CopiesOnly()) {
      for (uint32_t k = 0; k < count; ++k) std::memmove(out[k], in[k], size_t(n_) * 4);
      return false;
    }
    if (count == 1) {
      // One row at a time, its pixels 4 bytes apart: a row, not a column
      // (read from a copy when it is written in place).
      const uint8_t* row = in[0];
      if (row == out[0]) {
        std::memcpy(staged_, row, size_t(n_) * 4);
        row = staged_;
      }
      BoxBlurPass32Plain(row, int(n_) * 4, out[0], 4, n_, 1, radius_, passes_);
      return RowIsPremultiplied(row, n_);
    }
    uint8_t* buffers[2] = {work_ + pad_ * kStep, work_ + stripBytes_ + pad_ * kStep};
    uint8_t* result = work_ + 2 * stripBytes_ + pad_ * kStep;
    const bool valid = LoadStrip(in, n_, buffers[0]);
    PadStrip(buffers[0], n_, pad_);
    WithForm(divider_, !valid, [&]<bool kExact, bool kMask>() {
      StripPasses<kExact, kMask>(buffers, result, int(kStep), n_, passes_, w_, divider_, pad_);
    });
    UnloadStrip(result, n_, out);
    return valid;
  }

 private:
  bool CopiesOnly() const { return w_.copyOnly || passes_ <= 0; }

  // Row y of the image (from firstRow): the source's own row where it covers
  // the width, else staged in slot k between transparent pixels.
  const uint8_t* Input(uint32_t y, uint32_t k) {
    const int64_t row = int64_t(firstRow_) + y - source_.y;
    if (row < 0 || row >= int64_t(source_.height) || source_.width == 0) return zeroRow_;
    const uint8_t* pixels = source_.pixels + row * source_.rowBytes;
    if (whole_) return pixels;
    uint8_t* staged = staged_ + size_t(k) * n_ * 4;
    std::memset(staged, 0, size_t(source_.x) * 4);
    std::memcpy(staged + size_t(source_.x) * 4, pixels, size_t(source_.width) * 4);
    std::memset(staged + size_t(source_.x + source_.width) * 4, 0, size_t(n_ - source_.x - source_.width) * 4);
    return staged;
  }

  BlurSource source_;
  uint32_t firstRow_, n_, rows_;
  double radius_;
  int passes_;
  BoxWeights w_;
  size_t pad_, stripBytes_;
  bool whole_;
  Divider divider_;
  uint8_t* work_ = nullptr;
  uint8_t* staged_ = nullptr;
  uint8_t* zeroRow_ = nullptr;
};

// One row of a column pass: out = the box of the rows around it (before and
// after its outer taps, leaving the row that drops out of the box next),
// `box` holding the sums of the inner taps (one 16-bit lane a channel).
template <bool kExact, bool kMask>
void ColumnRow(const uint8_t* before, const uint8_t* after, const uint8_t* leaving, uint8_t* out, uint16_t* box,
               size_t lanes, const BoxWeights& w, const Divider& divider) {
  const size_t vectorLanes = lanes & ~size_t(15);
  int scaleShift = 0;
  while ((1u << scaleShift) < w.scale) ++scaleShift;
  const __m128i scale = _mm_cvtsi32_si128(scaleShift), outer = _mm_set1_epi16(short(w.outer));
  const __m128i zero = _mm_setzero_si128();
  const Divider d = divider;  // in registers, not reread through the reference
  // Eight lanes: the quotient of the box with its outer taps, and the box
  // moved on by one row.
  auto step = [&](__m128i* sums, __m128i a, __m128i b, __m128i l) {
    const __m128i boxed = _mm_loadu_si128(sums);
    const __m128i total = _mm_add_epi16(_mm_sll_epi16(boxed, scale), _mm_mullo_epi16(_mm_add_epi16(a, b), outer));
    __m128i q = Divide<kExact>(total, d);
    if constexpr (kMask) q = MaskByAlpha(total, q);
    _mm_storeu_si128(sums, _mm_sub_epi16(_mm_add_epi16(boxed, a), l));
    return q;
  };
  for (size_t k = 0; k < vectorLanes; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(after + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + k));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + k));
    __m128i* sums = reinterpret_cast<__m128i*>(box + k);
    const __m128i low = step(sums, _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(l, zero));
    const __m128i high =
        step(sums + 1, _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(l, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
  }
  // The last pixels of a row that is not a multiple of four wide.
  for (size_t k = vectorLanes; k < lanes; k += 4) {
    uint32_t totals[4];
    for (int c = 0; c < 4; ++c) totals[c] = w.scale * box[k + c] + w.outer * (uint32_t(before[k + c]) + after[k + c]);
    for (int c = 0; c < 4; ++c) {
      out[k + c] = totals[3] == 0 ? 0 : uint8_t(BoxQuotient(totals[c], w.reciprocal));
      box[k + c] = uint16_t(box[k + c] + after[k + c] - leaving[k + c]);
    }
  }
}

// Up to three column passes down the image, reading whole rows of an image
// or of the row passes, writing rows of the target. A row is masked by
// alpha (see StripPass) only when some row it reads may hold channels above
// alpha; each row made records whether its pixels keep within alpha.
class ColumnPipeline {
 public:
  static constexpr int kMaxPasses = 3;

  // Reading an image whose pixels keep within alpha or not.
  ColumnPipeline(const uint8_t* image, ptrdiff_t imageRowBytes, bool premultiplied, uint32_t width, uint32_t height,
                 int passes, const BoxWeights& w)
      : image_(image), imageRowBytes_(imageRowBytes), imagePremultiplied_(premultiplied), lanes_(size_t(width) * 4),
        last_(int64_t(height) - 1), passes_(passes < kMaxPasses ? passes : kMaxPasses), w_(w),
        ringRows_(size_t(2 * w.inner + 3)) {}
  // Reading what the row passes make.
  ColumnPipeline(RowPasses* rows, uint32_t width, uint32_t height, int passes, const BoxWeights& w)
      : ColumnPipeline(nullptr, 0, false, width, height, passes, w) {
    rows_ = rows;
  }
  ~ColumnPipeline() { MemFree(memory_); }
  ColumnPipeline(const ColumnPipeline&) = delete;
  ColumnPipeline& operator=(const ColumnPipeline&) = delete;

  bool Allocate() {
    // A ring for the row passes (which make up to four rows ahead) and for
    // every column pass but the last; a box for each column pass.
    const size_t sourceRing = rows_ != nullptr ? ringRows_ + kStripRows : 0;
    const size_t ringCount = sourceRing + ringRows_ * size_t(passes_ - 1);
    memory_ = static_cast<uint8_t*>(MemAlloc(ringCount * (lanes_ + 1) + lanes_ * 2 * size_t(passes_)));
    if (memory_ == nullptr) return false;
    uint8_t* at = memory_;
    auto take = [&at](size_t bytes) {
      uint8_t* p = at;
      at += bytes;
      return p;
    };
    // The boxes first, where 16-bit lanes stay aligned; the flags last.
    uint16_t* boxes[kMaxPasses];
    for (int p = 0; p < passes_; ++p) boxes[p] = reinterpret_cast<uint16_t*>(take(lanes_ * 2));
    source_ = {sourceRing, take(sourceRing * lanes_), nullptr, nullptr, 0};
    for (int p = 0; p < passes_; ++p) {
      const size_t ring = p + 1 < passes_ ? ringRows_ : 0;
      stages_[p] = {ring, take(ring * lanes_), nullptr, boxes[p], 0};
    }
    source_.premultiplied = take(sourceRing);
    for (int p = 0; p < passes_; ++p) stages_[p].premultiplied = take(stages_[p].rows);
    return true;
  }

  void Run(uint8_t* target, ptrdiff_t targetRowBytes, const Divider& divider) {
    for (int64_t y = 0; y <= last_; ++y) {
      Ensure(passes_ - 2, std::min(y + w_.inner + 1, last_), divider);
      MakeRow(passes_ - 1, y, target + y * targetRowBytes, divider);
    }
  }

 private:
  struct Ring {
    size_t rows;
    uint8_t* pixels;
    uint8_t* premultiplied;  // a flag a row
    uint16_t* box;
    int64_t next;  // the next row it makes
  };

  uint8_t* RowIn(const Ring& r, int64_t y) const { return r.pixels + size_t(y % int64_t(r.rows)) * lanes_; }

  // Row y (clamped) of what pass p reads, and whether it keeps within alpha.
  const uint8_t* Input(int p, int64_t y, bool* premultiplied) const {
    const int64_t row = Clamp(y, last_);
    if (p == 0 && rows_ == nullptr) {
      *premultiplied = imagePremultiplied_;
      return image_ + row * imageRowBytes_;
    }
    const Ring& r = p == 0 ? source_ : stages_[p - 1];
    *premultiplied = r.premultiplied[row % int64_t(r.rows)] != 0;
    return RowIn(r, row);
  }

  // The row passes have made every row up to `upto`.
  void EnsureSource(int64_t upto) {
    for (Ring& r = source_; r.next <= upto;) {
      const uint32_t y = uint32_t(r.next), count = rows_->CountFrom(y);
      uint8_t* out[kStripRows];
      for (uint32_t k = 0; k < kStripRows; ++k) out[k] = RowIn(r, y + (k < count ? k : 0));
      const bool valid = rows_->Make(y, out);
      for (uint32_t k = 0; k < count; ++k) r.premultiplied[(y + k) % r.rows] = valid ? 1 : 0;
      r.next += count;
    }
  }

  // Pass p has made every row up to `upto`.
  void Ensure(int p, int64_t upto, const Divider& divider) {
    if (p < 0) {
      if (rows_ != nullptr) EnsureSource(upto);
      return;
    }
    Ring& r = stages_[p];
    for (; r.next <= upto; ++r.next) {
      Ensure(p - 1, std::min(r.next + w_.inner + 1, last_), divider);
      r.premultiplied[r.next % int64_t(r.rows)] = MakeRow(p, r.next, RowIn(r, r.next), divider) ? 1 : 0;
    }
  }

  // Row y of pass p into out; whether it keeps within alpha.
  bool MakeRow(int p, int64_t y, uint8_t* out, const Divider& divider) {
    uint16_t* box = stages_[p].box;
    const int64_t i = w_.inner;
    bool premultiplied = true, one = true;
    if (y == 0) {
      std::memset(box, 0, lanes_ * 2);
      for (int64_t j = -i; j <= i; ++j) {
        const uint8_t* r = Input(p, j, &one);
        for (size_t k = 0; k < lanes_; ++k) box[k] = uint16_t(box[k] + r[k]);
      }
    }
    // Every row the box of row y has summed, and its outer taps.
    for (int64_t j = y - i - 1; j <= y + i + 1 && premultiplied; ++j) {
      Input(p, j, &one);
      premultiplied = one;
    }
    const uint8_t* before = Input(p, y - i - 1, &one);
    const uint8_t* after = Input(p, y + i + 1, &one);
    const uint8_t* leaving = Input(p, y - i, &one);
    WithForm(divider, !premultiplied, [&]<bool kExact, bool kMask>() {
      ColumnRow<kExact, kMask>(before, after, leaving, out, box, lanes_, w_, divider);
    });
    return premultiplied;
  }

  const uint8_t* image_;
  ptrdiff_t imageRowBytes_;
  bool imagePremultiplied_;
  RowPasses* rows_ = nullptr;
  size_t lanes_;
  int64_t last_;
  int passes_;
  BoxWeights w_;
  size_t ringRows_;
  uint8_t* memory_ = nullptr;
  Ring source_{};
  Ring stages_[kMaxPasses]{};
};

bool RunColumns(ColumnPipeline* columns, uint8_t* target, ptrdiff_t targetRowBytes, const BoxWeights& w) {
  if (!columns->Allocate()) return false;
  columns->Run(target, targetRowBytes, MakeDivider(w.total));
  return true;
}

// Shared among threads: the row passes over groups of strips into an
// image, then the column passes down bands of columns of it, each group and
// each band a task of the raster's worker pool.
struct SharedBlur {
  BlurSource source;
  uint8_t* image;
  ptrdiff_t imageRowBytes;
  uint8_t* target;
  ptrdiff_t targetRowBytes;
  uint32_t width, height;
  double radiusX;
  int passes;
  BoxWeights columnWeights;
  uint32_t rowsPerTask;     // a multiple of four, so that the strips stay where they are
  uint32_t columnsPerTask;  // a multiple of four
  std::atomic<bool> failed{false};
  std::atomic<bool> raw{false};  // some pixel may hold channels above alpha
};

void RowTask(void* argument, int index) {
  SharedBlur& job = *static_cast<SharedBlur*>(argument);
  const uint32_t y0 = uint32_t(index) * job.rowsPerTask;
  if (y0 >= job.height) return;
  const uint32_t count = std::min(job.rowsPerTask, job.height - y0);
  RowPasses rows(job.source, y0, job.width, count, job.radiusX, job.passes);
  if (!rows.Allocate()) {
    job.failed = true;
    return;
  }
  bool premultiplied = true;
  for (uint32_t y = 0, made = 0; y < count; y += made) {
    made = rows.CountFrom(y);
    uint8_t* out[kStripRows];
    for (uint32_t k = 0; k < kStripRows; ++k)
      out[k] = job.image + ptrdiff_t(y0 + y + (k < made ? k : 0)) * job.imageRowBytes;
    premultiplied = rows.Make(y, out) && premultiplied;
  }
  if (!premultiplied) job.raw = true;
}

void ColumnTask(void* argument, int index) {
  SharedBlur& job = *static_cast<SharedBlur*>(argument);
  const uint32_t x0 = uint32_t(index) * job.columnsPerTask;
  if (x0 >= job.width) return;
  const uint32_t count = std::min(job.columnsPerTask, job.width - x0);
  ColumnPipeline columns(job.image + ptrdiff_t(x0) * 4, job.imageRowBytes, !job.raw, count, job.height, job.passes,
                         job.columnWeights);
  if (!columns.Allocate()) {
    job.failed = true;
    return;
  }
  columns.Run(job.target + ptrdiff_t(x0) * 4, job.targetRowBytes, MakeDivider(job.columnWeights.total));
}

// Every task, on the pool or (when it is taken) on this thread.
void RunTasks(int count, int threads, RasterWorkerPool::Task task, SharedBlur* job) {
  if (RasterWorkerPool::Shared().Run(count, threads, task, nullptr, job)) return;
  for (int i = 0; i < count; ++i) task(job, i);
}

bool BlurShared(const BlurSource& source, uint8_t* target, int targetRowBytes, uint32_t width, uint32_t height,
                double radiusX, const BoxWeights& w, int passes, int threads) {
  const ptrdiff_t imageRowBytes = ptrdiff_t(width) * 4;
  auto* image = static_cast<uint8_t*>(MemAlloc(size_t(imageRowBytes) * height));
  if (image == nullptr) return false;
  SharedBlur job{source, image, imageRowBytes, target, targetRowBytes, width, height, radiusX, passes, w, 0, 0};
  const uint32_t tasks = uint32_t(2 * threads);
  job.rowsPerTask = (height + tasks - 1) / tasks;
  job.rowsPerTask = std::max<uint32_t>(kStripRows, (job.rowsPerTask + kStripRows - 1) / kStripRows * kStripRows);
  job.columnsPerTask = std::max<uint32_t>(16, ((width + tasks - 1) / tasks + 3) / 4 * 4);
  RunTasks(int((height + job.rowsPerTask - 1) / job.rowsPerTask), threads, RowTask, &job);
  if (!job.failed) RunTasks(int((width + job.columnsPerTask - 1) / job.columnsPerTask), threads, ColumnTask, &job);
  MemFree(image);
  return !job.failed;
}

bool BoxBlur32Sse2(const BlurSource& placed, uint8_t* target, int targetRowBytes, uint32_t width, uint32_t height,
                   double radiusX, double radiusY, int passes, int threads) {
  if (width == 0 || height == 0) return true;
  const BlurSource source = ClipBlurSource(placed, width, height);
  const BoxWeights w = ComputeBoxWeights(radiusY, height, false);
  if (threads > 1 && passes > 0 && passes <= ColumnPipeline::kMaxPasses && !w.copyOnly) {
    return BlurShared(source, target, targetRowBytes, width, height, radiusX, w, passes,
                      std::min(threads, RasterWorkerPool::kMaxThreads));
  }
  RowPasses rows(source, 0, width, height, radiusX, passes);
  if (!rows.Allocate()) return false;
  if (w.copyOnly || passes <= 0) {
    // The rows alone, straight into the target (a strip is read whole
    // before its rows are written).
    for (uint32_t y = 0, count = 0; y < height; y += count) {
      count = rows.CountFrom(y);
      uint8_t* out[kStripRows];
      for (uint32_t k = 0; k < kStripRows; ++k) out[k] = target + ptrdiff_t(y + (k < count ? k : 0)) * targetRowBytes;
      rows.Make(y, out);
    }
    return true;
  }
  if (passes <= ColumnPipeline::kMaxPasses) {
    // The row passes stay ahead of the rows written: in place is safe.
    ColumnPipeline columns(&rows, width, height, passes, w);
    return RunColumns(&columns, target, targetRowBytes, w);
  }
  // More column passes: three at a time between two images.
  const ptrdiff_t rowBytes = ptrdiff_t(width) * 4;
  const size_t imageBytes = size_t(rowBytes) * height;
  auto* images = static_cast<uint8_t*>(MemAlloc(imageBytes * 2));
  if (images == nullptr) return false;
  uint8_t* from = images;
  uint8_t* spare = images + imageBytes;
  ColumnPipeline first(&rows, width, height, ColumnPipeline::kMaxPasses, w);
  bool done = RunColumns(&first, from, rowBytes, w);
  for (int left = passes - ColumnPipeline::kMaxPasses; done && left > 0; left -= ColumnPipeline::kMaxPasses) {
    const int now = left < ColumnPipeline::kMaxPasses ? left : ColumnPipeline::kMaxPasses;
    const bool lastGroup = left == now;
    uint8_t* to = lastGroup ? target : spare;
    ColumnPipeline group(from, rowBytes, false, width, height, now, w);
    done = RunColumns(&group, to, lastGroup ? targetRowBytes : rowBytes, w);
    spare = from;
    from = to;
  }
  MemFree(images);
  return done;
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
  static const BoxBlurKernels kSse2 = {BoxBlurPass32Sse2, BoxBlurPass8Sse2, BoxBlur32Sse2};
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
