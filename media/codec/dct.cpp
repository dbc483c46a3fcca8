/*
 * Computes each 8x8 transform as two 1-D passes, rows then columns going forward and columns then
 * rows going back. The first pass leaves its values multiplied by 4 to keep two fraction bits, and
 * the second removes that scale together with the factor of 8 from the two passes. The last two
 * functions choose between the plain and SSE2 forms at each call.
 */
#include "media/codec/dct.h"

#include "media/codec/cpu_features.h"

namespace vxm {

namespace {

// One forward 1-D pass over eight values a stride apart. `dcShift`/`shift`
// and the rounding terms differ between the row and column passes.
template <typename In>
inline void ForwardPass(const In* d, ptrdiff_t step, int32_t* out, ptrdiff_t outStep,
                        bool columns) {
  int32_t d0 = d[0], d1 = d[step], d2 = d[2 * step], d3 = d[3 * step];
  int32_t d4 = d[4 * step], d5 = d[5 * step], d6 = d[6 * step], d7 = d[7 * step];
  int32_t t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
  int32_t t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;
  int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  // The constants carry 13 fraction bits. Shifting by 11 leaves the row results times 4; shifting
  // by 18 removes the 13 bits, that factor of 4 and a factor of 8.
  int32_t round = columns ? 131072 : 1024;
  int shift = columns ? 18 : 11;
  if (columns) {
    // A block filled with 10 gives 80 * 4 = 320 for each row, then (2560 + 16) >> 5 = 80 here,
    // which is 8 times the mean.
    out[0] = (t10 + t11 + 16) >> 5;
    out[4 * outStep] = (t10 - t11 + 16) >> 5;
  } else {
    out[0] = (t10 + t11) * 4;
    out[4 * outStep] = (t10 - t11) * 4;
  }
  // The shared product lets this rotation use three multiplications instead of four.
  int32_t z1 = (t12 + t13) * 4433;
  out[2 * outStep] = (z1 + t13 * 6270 + round) >> shift;
  out[6 * outStep] = (z1 - t12 * 15137 + round) >> shift;
  int32_t z5 = (t4 + t6 + t5 + t7) * 9633;
  int32_t za = (t4 + t7) * -7373;
  int32_t zb = (t5 + t6) * -20995;
  int32_t zc = z5 - (t4 + t6) * 16069;
  int32_t zd = z5 - (t5 + t7) * 3196;
  out[7 * outStep] = (t4 * 2446 + za + zc + round) >> shift;
  out[5 * outStep] = (t5 * 16819 + zb + zd + round) >> shift;
  out[3 * outStep] = (t6 * 25172 + zb + zc + round) >> shift;
  out[1 * outStep] = (t7 * 12299 + za + zd + round) >> shift;
}

// The inverse 1-D pass before the final rounding shift: out[k] unshifted.
inline void InversePassRaw(const int32_t* c, ptrdiff_t step, int32_t* raw) {
  int32_t c0 = c[0], c1 = c[step], c2 = c[2 * step], c3 = c[3 * step];
  int32_t c4 = c[4 * step], c5 = c[5 * step], c6 = c[6 * step], c7 = c[7 * step];
  int32_t z1 = (c2 + c6) * 4433;
  int32_t e2 = z1 - c6 * 15137;
  int32_t e3 = z1 + c2 * 6270;
  int32_t e0 = (c0 + c4) * 8192;
  int32_t e1 = (c0 - c4) * 8192;
  int32_t t10 = e0 + e3, t13 = e0 - e3, t11 = e1 + e2, t12 = e1 - e2;
  int32_t z5 = (c7 + c3 + c5 + c1) * 9633;
  int32_t za = (c7 + c1) * -7373;
  int32_t zb = (c5 + c3) * -20995;
  int32_t zc = z5 - (c7 + c3) * 16069;
  int32_t zd = z5 - (c5 + c1) * 3196;
  int32_t o0 = c7 * 2446 + za + zc;
  int32_t o1 = c5 * 16819 + zb + zd;
  int32_t o2 = c3 * 25172 + zb + zc;
  int32_t o3 = c1 * 12299 + za + zd;
  // Outputs k and 7 - k share an even part and differ only in the sign of the odd part.
  raw[0] = t10 + o3;
  raw[1] = t11 + o2;
  raw[2] = t12 + o1;
  raw[3] = t13 + o0;
  raw[4] = t13 - o0;
  raw[5] = t12 - o1;
  raw[6] = t11 - o2;
  raw[7] = t10 - o3;
}

void InverseColumns(int32_t* c) {
  for (int col = 0; col < 8; ++col) {
    int32_t* p = c + col;
    // With only the first value set, the full formula gives (p[0] * 8192 + 1024) >> 11, which is
    // p[0] * 4. For 80 both ways give 320, so the shortcut changes speed and not results.
    if ((p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56]) == 0) {
      int32_t dc = p[0] * 4;
      for (int r = 0; r < 8; ++r) p[r * 8] = dc;
      continue;
    }
    int32_t raw[8];
    InversePassRaw(p, 8, raw);
    for (int r = 0; r < 8; ++r) p[r * 8] = (raw[r] + 1024) >> 11;
  }
}

inline bool RowHasOnlyDc(const int32_t* r) {
  return (r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7]) == 0;
}

}  // namespace

void ForwardDct8x8(const int16_t* in, int32_t* out) {
  int32_t rows[64];
  for (int r = 0; r < 8; ++r) ForwardPass(in + r * 8, 1, rows + r * 8, 1, false);
  for (int c = 0; c < 8; ++c) ForwardPass(rows + c, 8, out + c, 8, true);
}

void InverseDct8x8(int32_t* c, int16_t* out) {
  InverseColumns(c);
  for (int r = 0; r < 8; ++r) {
    const int32_t* row = c + r * 8;
    int16_t* o = out + r * 8;
    if (RowHasOnlyDc(row)) {
      // This equals the full pass, where row[0] * 8192 is rounded and shifted by 18. A column
      // result of 320 gives 336 >> 5 = 10.
      int16_t v = static_cast<int16_t>((row[0] + 16) >> 5);
      for (int k = 0; k < 8; ++k) o[k] = v;
      continue;
    }
    int32_t raw[8];
    InversePassRaw(row, 1, raw);
    for (int k = 0; k < 8; ++k) o[k] = static_cast<int16_t>((raw[k] + 131072) >> 18);
  }
}

void InverseDct8x8Biased(int32_t* c, uint16_t* out, ptrdiff_t stride) {
  InverseColumns(c);
  for (int r = 0; r < 8; ++r) {
    const int32_t* row = c + r * 8;
    uint16_t* o = out + r * stride;
    if (RowHasOnlyDc(row)) {
      // The missing clamp is part of the result: a residual of -300 becomes -44 and is stored as
      // 65492, where the general path would store 0. The vector forms reproduce this, so the forms
      // must change together.
      uint16_t v = static_cast<uint16_t>(((row[0] + 16) >> 5) + 256);
      for (int k = 0; k < 8; ++k) o[k] = v;
      continue;
    }
    int32_t raw[8];
    InversePassRaw(row, 1, raw);
    for (int k = 0; k < 8; ++k) {
      int32_t v = ((raw[k] + 131072) >> 18) + 256;
      o[k] = static_cast<uint16_t>(v < 0 ? 0 : v > 511 ? 511 : v);
    }
  }
}

// Callers must align both buffers to 16 bytes, because the SSE2 form may be chosen and uses
// aligned loads and stores.
void ForwardDct(const int16_t* in, int32_t* out) {
  if (Sse2Usable())
    ForwardDct8x8Sse2(in, out);
  else
    ForwardDct8x8(in, out);
}

void InverseDctBiased(int32_t* coefficients, uint16_t* out, ptrdiff_t stride) {
  if (Sse2Usable())
    InverseDct8x8BiasedSse2(coefficients, out, stride);
  else
    InverseDct8x8Biased(coefficients, out, stride);
}

}  // namespace vxm
