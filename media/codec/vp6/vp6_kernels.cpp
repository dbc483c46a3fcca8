/*
 * Supplies the portable sample arithmetic of the decoder and gathers it in tables of function
 * pointers, one table per instruction set level. A block passes through in two halves: a
 * prediction is interpolated from reference samples, and coefficients are dequantised and inverse
 * transformed into a residual; a reconstruct function then adds the two and clamps to bytes. The
 * edge filters work in place on samples that already exist. The functions keep no state between
 * calls, and each table is built once, on first use.
 */
#include "media/codec/vp6/vp6_kernels.h"

#include <cstring>

#include "media/codec/cpu_features.h"
#include "media/codec/vp6/vp6_post_filter.h"

namespace vxm {

// Indexed by the fraction in eighths of a sample. The two weights add up to 128, matching the
// shift by 7 in Bilinear.
const int16_t kVp6BilinearTaps[8][2] = {{128, 0}, {112, 16}, {96, 32}, {80, 48},
                                        {64, 64}, {48, 80},  {32, 96}, {16, 112}};

// Indexed by filter set, fraction in eighths, then tap. Each row adds up to 128, so flat areas
// keep their value, and fraction 0 returns the sample unchanged. Sets 3 and 10 are not exact
// mirror images around the half position, so one half cannot be generated from the other.
const int16_t kVp6FourTapTaps[17][8][4] = {
    {{0, 128, 0, 0}, {-3, 122, 9, 0}, {-4, 109, 24, -1}, {-5, 91, 45, -3}, {-4, 68, 68, -4}, {-3, 45, 91, -5}, {-1, 24, 109, -4}, {0, 9, 122, -3}},
    {{0, 128, 0, 0}, {-4, 124, 9, -1}, {-5, 110, 25, -2}, {-6, 91, 46, -3}, {-5, 69, 69, -5}, {-3, 46, 91, -6}, {-2, 25, 110, -5}, {-1, 9, 124, -4}},
    {{0, 128, 0, 0}, {-4, 123, 10, -1}, {-6, 110, 26, -2}, {-7, 92, 47, -4}, {-6, 70, 70, -6}, {-4, 47, 92, -7}, {-2, 26, 110, -6}, {-1, 10, 123, -4}},
    {{0, 128, 0, 0}, {-5, 124, 10, -1}, {-7, 110, 27, -2}, {-7, 91, 48, -4}, {-6, 70, 70, -6}, {-4, 48, 92, -8}, {-2, 27, 110, -7}, {-1, 10, 124, -5}},
    {{0, 128, 0, 0}, {-6, 124, 11, -1}, {-8, 111, 28, -3}, {-8, 92, 49, -5}, {-7, 71, 71, -7}, {-5, 49, 92, -8}, {-3, 28, 111, -8}, {-1, 11, 124, -6}},
    {{0, 128, 0, 0}, {-6, 123, 12, -1}, {-9, 111, 29, -3}, {-9, 93, 50, -6}, {-8, 72, 72, -8}, {-6, 50, 93, -9}, {-3, 29, 111, -9}, {-1, 12, 123, -6}},
    {{0, 128, 0, 0}, {-7, 124, 12, -1}, {-10, 111, 30, -3}, {-10, 93, 51, -6}, {-9, 73, 73, -9}, {-6, 51, 93, -10}, {-3, 30, 111, -10}, {-1, 12, 124, -7}},
    {{0, 128, 0, 0}, {-7, 123, 13, -1}, {-11, 112, 31, -4}, {-11, 94, 52, -7}, {-10, 74, 74, -10}, {-7, 52, 94, -11}, {-4, 31, 112, -11}, {-1, 13, 123, -7}},
    {{0, 128, 0, 0}, {-8, 124, 13, -1}, {-12, 112, 32, -4}, {-12, 94, 53, -7}, {-10, 74, 74, -10}, {-7, 53, 94, -12}, {-4, 32, 112, -12}, {-1, 13, 124, -8}},
    {{0, 128, 0, 0}, {-9, 124, 14, -1}, {-13, 112, 33, -4}, {-13, 95, 54, -8}, {-11, 75, 75, -11}, {-8, 54, 95, -13}, {-4, 33, 112, -13}, {-1, 14, 124, -9}},
    {{0, 128, 0, 0}, {-9, 123, 15, -1}, {-14, 113, 34, -5}, {-14, 95, 55, -8}, {-12, 76, 76, -12}, {-8, 55, 95, -14}, {-5, 34, 112, -13}, {-1, 15, 123, -9}},
    {{0, 128, 0, 0}, {-10, 124, 15, -1}, {-14, 113, 34, -5}, {-15, 96, 56, -9}, {-13, 77, 77, -13}, {-9, 56, 96, -15}, {-5, 34, 113, -14}, {-1, 15, 124, -10}},
    {{0, 128, 0, 0}, {-10, 123, 16, -1}, {-15, 113, 35, -5}, {-16, 98, 56, -10}, {-14, 78, 78, -14}, {-10, 56, 98, -16}, {-5, 35, 113, -15}, {-1, 16, 123, -10}},
    {{0, 128, 0, 0}, {-11, 124, 17, -2}, {-16, 113, 36, -5}, {-17, 98, 57, -10}, {-14, 78, 78, -14}, {-10, 57, 98, -17}, {-5, 36, 113, -16}, {-2, 17, 124, -11}},
    {{0, 128, 0, 0}, {-12, 125, 17, -2}, {-17, 114, 37, -6}, {-18, 99, 58, -11}, {-15, 79, 79, -15}, {-11, 58, 99, -18}, {-6, 37, 114, -17}, {-2, 17, 125, -12}},
    {{0, 128, 0, 0}, {-12, 124, 18, -2}, {-18, 114, 38, -6}, {-19, 99, 59, -11}, {-16, 80, 80, -16}, {-11, 59, 99, -19}, {-6, 38, 114, -18}, {-2, 18, 124, -12}},
    {{0, 128, 0, 0}, {-4, 118, 16, -2}, {-7, 106, 34, -5}, {-8, 90, 53, -7}, {-8, 72, 72, -8}, {-7, 53, 90, -8}, {-5, 34, 106, -7}, {-2, 16, 118, -4}},
};

// Indexed by quantizer 0..63; the limit falls from 14 to 2 as the index rises.
const uint8_t kVp6LoopFilterThresholds[64] = {
    14, 14, 13, 13, 12, 12, 10, 10, 10, 10, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, 8, 8, 8, 7, 7, 7, 7, 7, 7, 6, 6,
    6,  6,  6,  6,  5,  5,  5,  5,  4,  4,  4, 4, 4, 4, 4, 3, 3, 3, 3, 2};

// Maps a scan position to its row-major position, 8 * row + column. The first ten entries stay
// within rows 0..3, which InverseTransform10 relies on.
const uint8_t kVp6Zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A 32-bit product kept to its low 32 bits, then shifted right by 16.
inline int32_t MulShift16(int32_t k, int32_t v) {
  // Unsigned multiplication makes the wrap-around defined, where signed overflow would not be. The
  // shift then rounds down: 46341 * 80 = 3707280 gives 56.
  return int32_t(uint32_t(k) * uint32_t(v)) >> 16;
}

// The outer taps can be negative, so the sum can leave the byte range. Taps -4, 68, 68, -4 over 0,
// 255, 255, 0 give 271, which is clamped to 255.
inline int FourTap(const int16_t* t, int a, int b, int c, int d) {
  return Clamp255((t[0] * a + t[1] * b + t[2] * c + t[3] * d + 64) >> 7);
}

// No clamp is needed: the weights are not negative and add up to 128, so bytes in give 0..255 out.
inline int Bilinear(const int16_t* t, int a, int b) { return (t[0] * a + t[1] * b + 64) >> 7; }

// Fractions of 65536, as MulShift16 expects; kC4 is about 0.7071.
constexpr int32_t kC1 = 64277, kC2 = 60547, kC3 = 54491, kC4 = 46341, kC5 = 36410,
                  kC6 = 25080, kC7 = 12785;

// One pass of the butterfly over x[0], x[step], ... x[7 step]. Rows truncate
// their outputs to 16 bits; columns round by 8 and shift by 4.
template <bool kColumn>
void Butterfly(int32_t* x, int step) {
  // All eight inputs are read before anything is written, so the pass can work in place.
  const int32_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step], x4 = x[4 * step],
                x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  const int32_t a = MulShift16(kC1, x1) + MulShift16(kC7, x7);
  const int32_t b = MulShift16(kC7, x1) - MulShift16(kC1, x7);
  const int32_t c = MulShift16(kC3, x3) + MulShift16(kC5, x5);
  const int32_t d = MulShift16(kC3, x5) - MulShift16(kC5, x3);
  const int32_t ad = MulShift16(kC4, a - c), bd = MulShift16(kC4, b - d);
  const int32_t cd = a + c, dd = b + d;
  const int32_t e = MulShift16(kC4, int32_t(uint32_t(x0) + uint32_t(x4)));
  const int32_t f = MulShift16(kC4, int32_t(uint32_t(x0) - uint32_t(x4)));
  const int32_t g = MulShift16(kC2, x2) + MulShift16(kC6, x6);
  const int32_t h = MulShift16(kC6, x2) - MulShift16(kC2, x6);
  int32_t ed = e - g, gd = e + g, add = f + ad, bdd = bd - h, fd = f - ad, hd = bd + h;
  int32_t out[8];
  if (kColumn) {
    // The rounding term goes into the four even-part sums. Each of them feeds two outputs, so
    // every output receives it exactly once.
    gd += 8;
    add += 8;
    ed += 8;
    fd += 8;
    out[0] = (gd + cd) >> 4;
    out[7] = (gd - cd) >> 4;
    out[1] = (add + hd) >> 4;
    out[2] = (add - hd) >> 4;
    out[3] = (ed + dd) >> 4;
    out[4] = (ed - dd) >> 4;
    out[5] = (fd + bdd) >> 4;
    out[6] = (fd - bdd) >> 4;
  } else {
    out[0] = gd + cd;
    out[7] = gd - cd;
    out[1] = add + hd;
    out[2] = add - hd;
    out[3] = ed + dd;
    out[4] = ed - dd;
    out[5] = fd + bdd;
    out[6] = fd - bdd;
  }
  for (int i = 0; i < 8; ++i) x[i * step] = int16_t(out[i]);
}

// D holds the dequantised coefficients in natural order; `rows` rows may be
// non-zero.
void TransformWork(int32_t* work, int rows, int16_t* residual) {
  // An all-zero row can be skipped because the row pass has no rounding term and would return
  // zeros again.
  for (int r = 0; r < rows; ++r) {
    int32_t* row = work + 8 * r;
    bool any = false;
    for (int i = 0; i < 8; ++i) any |= row[i] != 0;
    if (any) Butterfly<false>(row, 1);
  }
  // A processed column reads all eight rows, so the caller must have zeroed those from `rows`
  // onwards. An all-zero column gives zeros, since (0 + 8) >> 4 is 0.
  for (int c = 0; c < 8; ++c) {
    bool any = false;
    for (int r = 0; r < rows; ++r) any |= work[8 * r + c] != 0;
    if (any) Butterfly<true>(work + c, 8);
    else
      for (int r = 0; r < 8; ++r) work[8 * r + c] = 0;
  }
  for (int i = 0; i < 64; ++i) residual[i] = int16_t(work[i]);
}

// Gives the plain table a callable entry, as the plain functions leave nothing to clear.
void NoSimdState() {}

Vp6Kernels MakePlainKernels() {
  Vp6Kernels k{};
  // The plain transforms take coefficients in scan order, hence the identity mapping.
  for (int i = 0; i < 64; ++i) k.coefficientOrder[i] = uint8_t(i);
  k.predictBlock = Vp6PredictBlock;
  k.predictBlockBilinear = PredictBlockBilinear;
  k.copyBlock12x12 = CopyBlock12x12;
  k.copyBlock8x8 = CopyBlock8x8;
  k.expandBlock8x8 = ExpandBlock8x8;
  k.clearSimdState = NoSimdState;
  // Entry n serves blocks whose non-zero coefficients all lie in the first n scan positions. The
  // shorter transforms ignore whatever lies beyond their reach, so an n that is too small drops
  // coefficients.
  for (int n = 0; n <= 64; ++n)
    k.inverseTransform[n] = n <= 1 ? InverseTransformDc
                            : n <= 10 ? InverseTransform10
                                      : InverseTransformFull;
  k.reconstructIntra = ReconstructIntra;
  k.reconstructInter = ReconstructInter;
  k.reconstructPredicted = ReconstructPredicted;
  k.loopFilterVerticalEdge = LoopFilterVerticalEdge;
  k.loopFilterHorizontalEdge = LoopFilterHorizontalEdge;
  k.buildBoundingTable = BuildBoundingTable;
  k.postLoopFilterVerticalEdge = PostLoopFilterVerticalEdge;
  k.postLoopFilterHorizontalEdge = PostLoopFilterHorizontalEdge;
  k.deblockBand = DeblockBand;
  k.deringBlockStrong = DeringBlockStrong;
  k.deringBlockWeak = DeringBlockWeak;
  return k;
}

}  // namespace

// Recovers the direction of interpolation from the distance between two reference pointers,
// whichever comes first. With stride 48, distances 1, 48 and 49 mean horizontal, vertical and
// diagonal. Equal pointers and other distances name no case and set topLeft to null.
Vp6PredictCase Vp6PredictCaseOf(const uint8_t* p1, const uint8_t* p2, ptrdiff_t stride,
                                const uint8_t** topLeft) {
  const uint8_t* base = p1 < p2 ? p1 : p2;
  const ptrdiff_t d = p1 < p2 ? p2 - p1 : p1 - p2;
  *topLeft = base;
  if (d == 1) return Vp6PredictCase::kHorizontal;
  if (d == stride) return Vp6PredictCase::kVertical;
  if (d == stride + 1) return Vp6PredictCase::kDiagonal;
  // Here the pair is the top-right and bottom-left corner, such as distance 47 at stride 48, so
  // the top-left sample lies one before the lower address. The zero test keeps equal pointers out
  // when stride is 1.
  if (d == stride - 1 && d != 0) {
    *topLeft = base - 1;
    return Vp6PredictCase::kDiagonal;
  }
  *topLeft = nullptr;
  return Vp6PredictCase::kNone;
}

Vp6PredictSetup Vp6SetUpPrediction(const uint8_t* p1, const uint8_t* p2, ptrdiff_t stride, int fx,
                                   int fy, int filterSet) {
  Vp6PredictSetup setup{};
  setup.kind = Vp6PredictCaseOf(p1, p2, stride, &setup.topLeft);
  // Masking keeps the fractions inside the tap tables, and a filter set outside 0..16 falls back
  // to 16.
  setup.fx = fx & 7;
  setup.fy = fy & 7;
  setup.filterSet = filterSet < 0 || filterSet > 16 ? 16 : filterSet;
  return setup;
}

namespace {

// The prediction in ints; false when the pointer pair names no case.
bool PredictInts(const uint8_t* p1, const uint8_t* p2, int* out, ptrdiff_t stride, int fxIn, int fyIn,
                 bool fourTap, int setIn) {
  const Vp6PredictSetup setup = Vp6SetUpPrediction(p1, p2, stride, fxIn, fyIn, setIn);
  const Vp6PredictCase kind = setup.kind;
  if (kind == Vp6PredictCase::kNone) return false;
  const uint8_t* t = setup.topLeft;
  const int fx = setup.fx, fy = setup.fy, filterSet = setup.filterSet;
  auto s = [&](int r, int c) -> int { return t[r * stride + c]; };
  // Along one axis a single pass is enough, and the fraction of the other axis is ignored. Four
  // taps read one sample before the block and two after it along that axis.
  if (kind != Vp6PredictCase::kDiagonal) {
    const bool horizontal = kind == Vp6PredictCase::kHorizontal;
    const ptrdiff_t step = horizontal ? 1 : stride;
    const int fraction = horizontal ? fx : fy;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const uint8_t* p = t + r * stride + c;
        out[8 * r + c] = fourTap ? FourTap(kVp6FourTapTaps[filterSet][fraction], p[-step], p[0],
                                           p[step], p[2 * step])
                                 : Bilinear(kVp6BilinearTaps[fraction], p[0], p[step]);
      }
    return true;
  }
  if (fourTap) {
    // The vertical taps need one row above the block and two below, so the horizontal pass covers
    // rows -1..9, and first[r] is the row above output row r. The first pass is already rounded
    // and clamped, so swapping the passes could change the result.
    int first[11][8];
    const int16_t* h = kVp6FourTapTaps[filterSet][fx];
    const int16_t* v = kVp6FourTapTaps[filterSet][fy];
    for (int r = -1; r <= 9; ++r)
      for (int c = 0; c < 8; ++c)
        first[r + 1][c] = FourTap(h, s(r, c - 1), s(r, c), s(r, c + 1), s(r, c + 2));
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        out[8 * r + c] = FourTap(v, first[r][c], first[r + 1][c], first[r + 2][c], first[r + 3][c]);
    return true;
  }
  // Two taps need one extra row below and one extra column to the right, so 9 x 9 samples are
  // read.
  int first[9][8];
  const int16_t* h = kVp6BilinearTaps[fx];
  const int16_t* v = kVp6BilinearTaps[fy];
  for (int r = 0; r <= 8; ++r)
    for (int c = 0; c < 8; ++c) first[r][c] = Bilinear(h, s(r, c), s(r, c + 1));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out[8 * r + c] = Bilinear(v, first[r][c], first[r + 1][c]);
  return true;
}

}  // namespace

// Writes 64 values, eight per row without gaps; stride applies to the source. When the pointers
// name no case, out keeps its old contents.
void Vp6PredictBlock(const uint8_t* p1, const uint8_t* p2, int16_t* out, ptrdiff_t stride, int fx,
                     int fy, int fourTap, int filterSet) {
  int values[64];
  if (!PredictInts(p1, p2, values, stride, fx, fy, fourTap != 0, filterSet)) return;
  for (int i = 0; i < 64; ++i) out[i] = int16_t(values[i]);
}

// The narrowing to bytes loses nothing, because the bilinear results stay within 0..255. The
// filter set passed on is not used in this mode.
void PredictBlockBilinear(const uint8_t* p1, const uint8_t* p2, uint8_t* out, ptrdiff_t stride,
                             int fx, int fy) {
  int values[64];
  if (!PredictInts(p1, p2, values, stride, fx, fy, false, 0)) return;
  for (int i = 0; i < 64; ++i) out[i] = uint8_t(values[i]);
}

// 12 x 12 samples are enough to hold the 11 x 11 area that a diagonal four-tap prediction reads.
void CopyBlock12x12(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStride, ptrdiff_t dstStride) {
  for (int r = 0; r < 12; ++r) std::memcpy(dst + r * dstStride, src + r * srcStride, 12);
}

void CopyBlock8x8(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, src + r * stride, 8);
}

void ExpandBlock8x8(const uint8_t* src, int16_t* out, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out[8 * r + c] = src[r * stride + c];
}

// Coefficients and dequantisers share the scan index, and the zigzag places each product. It
// visits all 64 positions once, so work needs no clearing first.
void InverseTransformFull(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  int32_t work[64];
  for (int i = 0; i < 64; ++i) work[kVp6Zigzag[i]] = int32_t(coeffs[i]) * dequant[i];
  TransformWork(work, 8, residual);
}

void InverseTransform10(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  // The clearing is required: ten positions are filled, but the transform reads the others too.
  int32_t work[64] = {};
  for (int i = 0; i < 10; ++i) work[kVp6Zigzag[i]] = int32_t(coeffs[i]) * dequant[i];
  TransformWork(work, 4, residual);
}

void InverseTransformDc(const int16_t* coeffs, const int16_t* dequant, int16_t* residual) {
  // Stands in for both passes, whose two factors of about 0.7071 and final shift by 4 amount to a
  // division by 32. Coefficient 10 with dequantiser 8 gives (80 + 15) >> 5 = 2, and the full
  // transform also reaches 2.
  const int16_t v = int16_t((int32_t(coeffs[0]) * dequant[0] + 15) >> 5);
  for (int i = 0; i < 64; ++i) residual[i] = v;
}

namespace {

// The sum in 16 bits with wrap-around, read as signed, then clamped.
inline uint8_t WrapClamp(int a, int b) { return uint8_t(Clamp255(int16_t(uint16_t(a + b)))); }

}  // namespace

// The residual is centred on 128, so a zero residual gives mid-grey. WrapClamp wraps before it
// clamps: 32767 + 128 becomes -32641 and ends as 0, not 255.
void ReconstructIntra(int16_t*, uint8_t* dst, const int16_t* residual, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = WrapClamp(residual[8 * r + c], 128);
}

// The prediction is read with the stride of the destination, so it must be laid out like a frame
// plane.
void ReconstructInter(int16_t*, uint8_t* dst, const uint8_t* prediction, const int16_t* residual,
                         ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      dst[r * stride + c] = WrapClamp(residual[8 * r + c], prediction[r * stride + c]);
}

// Unlike ReconstructInter, this takes a packed prediction of eight values per row, as
// Vp6PredictBlock writes it.
void ReconstructPredicted(int16_t* prediction, const int16_t* residual, uint8_t* dst,
                             ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      dst[r * stride + c] = WrapClamp(residual[8 * r + c], prediction[8 * r + c]);
}

namespace {

// p is the first sample after the edge and step leads across it. Four samples are read, but just
// the two next to the edge change, by the same amount in opposite directions. For 100, 100 | 108,
// 108 the correction before bounding is (-8 + 24 + 4) >> 3 = 2.
inline void LoopFilterLine(uint8_t* p, ptrdiff_t step, int t) {
  const int a = p[-2 * step], b = p[-step], c = p[0], d = p[step];
  const int r = Vp6Bound((a - d + 3 * (c - b) + 4) >> 3, t);
  p[-step] = uint8_t(Clamp255(b + r));
  p[0] = uint8_t(Clamp255(c - r));
}

}  // namespace

// Filters 12 consecutive lines, each across the edge between p[-1] and p[0]. The mask keeps the
// table index within 0..63.
void LoopFilterVerticalEdge(int quantizer, uint8_t* p, ptrdiff_t stride) {
  const int t = kVp6LoopFilterThresholds[quantizer & 63];
  for (int line = 0; line < 12; ++line) LoopFilterLine(p + line * stride, 1, t);
}

// The same filter turned by 90 degrees: it walks along the row and steps by stride, so two rows
// above p must be readable.
void LoopFilterHorizontalEdge(int quantizer, uint8_t* p, ptrdiff_t stride) {
  const int t = kVp6LoopFilterThresholds[quantizer & 63];
  for (int column = 0; column < 12; ++column) LoopFilterLine(p + column, stride, t);
}

// A function-local static is initialised once, even when several threads make the first call
// together.
const Vp6Kernels& Vp6PlainKernels() {
  static const Vp6Kernels kernels = MakePlainKernels();
  return kernels;
}

const Vp6Kernels& Vp6VectorKernels() {
  static const Vp6Kernels kernels = WithMembers(MakePlainKernels(), Vp6InstallSse2Kernels);
  return kernels;
}

// Starts from the SSE2 table, which itself starts from the plain one, so the levels build on each
// other.
const Vp6Kernels& Vp6Avx2Kernels() {
  static const Vp6Kernels kernels = WithMembers(Vp6VectorKernels(), Vp6InstallAvx2Kernels);
  return kernels;
}

// The getters are passed as functions rather than called here, so naming all three does not build
// any table.
const Vp6Kernels& Vp6KernelsForLevel(int level) {
  return TableOfLevel(level, Vp6PlainKernels, Vp6VectorKernels, Vp6Avx2Kernels);
}

const Vp6Kernels& Vp6SelectedKernels() { return Vp6KernelsForLevel(CodecKernelLevel()); }

}  // namespace vxm
