// SSE2 forms of the forward transform and of the decoder's biased inverse
// transform: the plain forms' 32-bit operations, four lanes at a time.
#include <emmintrin.h>

#include "media/codec/dct.h"

namespace vxm {

namespace {

using V = __m128i;

// SSE2 has no instruction for the low 32 bits of four products, so lanes 0 and 2 are multiplied
// first, then lanes 1 and 3 after shifting them down. The multiply is unsigned, but the low 32
// bits are the same for signed values: -3 times 5 leaves the bit pattern of -15. The shuffles
// gather the low halves and the unpack puts them back in lane order.
inline V Mul(V a, int32_t k) {
  V b = _mm_set1_epi32(k);
  V even = _mm_mul_epu32(a, b);
  V odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
inline V Add(V a, V b) { return _mm_add_epi32(a, b); }
inline V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
inline V AddK(V a, int32_t k) { return _mm_add_epi32(a, _mm_set1_epi32(k)); }

// An 8x8 matrix of i32: m[row][half], half 0 = columns 0..3.
struct Matrix {
  V m[8][2];
};

// Works in place on four registers. The first unpacks pair a with b and c with d, as in a0 b0 a1
// b1, and the second ones join the pairs into a0 b0 c0 d0.
inline void Transpose4(V& a, V& b, V& c, V& d) {
  V t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  V t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

Matrix Transpose(const Matrix& in) {
  Matrix out;
  for (int R = 0; R < 2; ++R)
    for (int C = 0; C < 2; ++C) {
      // Each 4x4 quadrant is transposed and moved to the mirrored quadrant. The value at row 1,
      // column 6 is lane 2 of b with R = 0 and C = 1, and ends in lane 1 of out.m[6][0], which is
      // row 6, column 1.
      V a = in.m[4 * R][C], b = in.m[4 * R + 1][C], c = in.m[4 * R + 2][C], d = in.m[4 * R + 3][C];
      Transpose4(a, b, c, d);
      out.m[4 * C][R] = a;
      out.m[4 * C + 1][R] = b;
      out.m[4 * C + 2][R] = c;
      out.m[4 * C + 3][R] = d;
    }
  return out;
}

// Forward 1-D pass down the rows of m (each lane one column).
void ForwardPass(const Matrix& in, Matrix& out, bool columns) {
  // The two halves are independent, each carrying four of the eight lines. The constants, rounding
  // terms and shifts must stay equal to those of the plain pass, or the two forms would give
  // different coefficients.
  for (int h = 0; h < 2; ++h) {
    V d0 = in.m[0][h], d1 = in.m[1][h], d2 = in.m[2][h], d3 = in.m[3][h];
    V d4 = in.m[4][h], d5 = in.m[5][h], d6 = in.m[6][h], d7 = in.m[7][h];
    V t0 = Add(d0, d7), t7 = Sub(d0, d7), t1 = Add(d1, d6), t6 = Sub(d1, d6);
    V t2 = Add(d2, d5), t5 = Sub(d2, d5), t3 = Add(d3, d4), t4 = Sub(d3, d4);
    V t10 = Add(t0, t3), t13 = Sub(t0, t3), t11 = Add(t1, t2), t12 = Sub(t1, t2);
    int32_t round = columns ? 131072 : 1024;
    int shift = columns ? 18 : 11;
    if (columns) {
      out.m[0][h] = _mm_srai_epi32(AddK(Add(t10, t11), 16), 5);
      out.m[4][h] = _mm_srai_epi32(AddK(Sub(t10, t11), 16), 5);
    } else {
      out.m[0][h] = _mm_slli_epi32(Add(t10, t11), 2);
      out.m[4][h] = _mm_slli_epi32(Sub(t10, t11), 2);
    }
    V z1 = Mul(Add(t12, t13), 4433);
    // The shift count depends on the pass, so it is handed over in a register.
    out.m[2][h] = _mm_sra_epi32(AddK(Add(z1, Mul(t13, 6270)), round), _mm_cvtsi32_si128(shift));
    out.m[6][h] = _mm_sra_epi32(AddK(Sub(z1, Mul(t12, 15137)), round), _mm_cvtsi32_si128(shift));
    V z5 = Mul(Add(Add(t4, t6), Add(t5, t7)), 9633);
    V za = Mul(Add(t4, t7), -7373);
    V zb = Mul(Add(t5, t6), -20995);
    V zc = Sub(z5, Mul(Add(t4, t6), 16069));
    V zd = Sub(z5, Mul(Add(t5, t7), 3196));
    V s = _mm_cvtsi32_si128(shift);
    out.m[7][h] = _mm_sra_epi32(AddK(Add(Add(Mul(t4, 2446), za), zc), round), s);
    out.m[5][h] = _mm_sra_epi32(AddK(Add(Add(Mul(t5, 16819), zb), zd), round), s);
    out.m[3][h] = _mm_sra_epi32(AddK(Add(Add(Mul(t6, 25172), zb), zc), round), s);
    out.m[1][h] = _mm_sra_epi32(AddK(Add(Add(Mul(t7, 12299), za), zd), round), s);
  }
}

// Inverse 1-D pass down the rows of m, before the final rounding shift.
void InversePassRaw(const Matrix& in, Matrix& raw) {
  for (int h = 0; h < 2; ++h) {
    V c0 = in.m[0][h], c1 = in.m[1][h], c2 = in.m[2][h], c3 = in.m[3][h];
    V c4 = in.m[4][h], c5 = in.m[5][h], c6 = in.m[6][h], c7 = in.m[7][h];
    V z1 = Mul(Add(c2, c6), 4433);
    V e2 = Sub(z1, Mul(c6, 15137));
    V e3 = Add(z1, Mul(c2, 6270));
    // Shifting left by 13 is the plain form's multiplication by 8192.
    V e0 = _mm_slli_epi32(Add(c0, c4), 13);
    V e1 = _mm_slli_epi32(Sub(c0, c4), 13);
    V t10 = Add(e0, e3), t13 = Sub(e0, e3), t11 = Add(e1, e2), t12 = Sub(e1, e2);
    V z5 = Mul(Add(Add(c7, c3), Add(c5, c1)), 9633);
    V za = Mul(Add(c7, c1), -7373);
    V zb = Mul(Add(c5, c3), -20995);
    V zc = Sub(z5, Mul(Add(c7, c3), 16069));
    V zd = Sub(z5, Mul(Add(c5, c1), 3196));
    V o0 = Add(Add(Mul(c7, 2446), za), zc);
    V o1 = Add(Add(Mul(c5, 16819), zb), zd);
    V o2 = Add(Add(Mul(c3, 25172), zb), zc);
    V o3 = Add(Add(Mul(c1, 12299), za), zd);
    raw.m[0][h] = Add(t10, o3);
    raw.m[1][h] = Add(t11, o2);
    raw.m[2][h] = Add(t12, o1);
    raw.m[3][h] = Add(t13, o0);
    raw.m[4][h] = Sub(t13, o0);
    raw.m[5][h] = Sub(t12, o1);
    raw.m[6][h] = Sub(t11, o2);
    raw.m[7][h] = Sub(t10, o3);
  }
}

}  // namespace

void ForwardDct8x8Sse2(const int16_t* in, int32_t* out) {
  Matrix x;
  for (int r = 0; r < 8; ++r) {
    // The load faults on an address that is not 16-byte aligned. A row is exactly 16 bytes, so an
    // aligned first row aligns the others.
    V row = _mm_load_si128(reinterpret_cast<const V*>(in + r * 8));
    V sign = _mm_srai_epi16(row, 15);
    // Pairing each value with its sign word widens it to 32 bits: -2 is FFFE, its sign word is
    // FFFF, and together they make FFFFFFFE.
    x.m[r][0] = _mm_unpacklo_epi16(row, sign);
    x.m[r][1] = _mm_unpackhi_epi16(row, sign);
  }
  Matrix rowsT;
  // The pass runs down the matrix, so the row pass needs the input transposed. Its result is still
  // transposed, and the second Transpose turns it back for the column pass, whose output is then
  // already in row order.
  ForwardPass(Transpose(x), rowsT, false);
  Matrix result;
  ForwardPass(Transpose(rowsT), result, true);
  for (int r = 0; r < 8; ++r) {
    _mm_store_si128(reinterpret_cast<V*>(out + r * 8), result.m[r][0]);
    _mm_store_si128(reinterpret_cast<V*>(out + r * 8 + 4), result.m[r][1]);
  }
}

void InverseDct8x8BiasedSse2(int32_t* coefficients, uint16_t* out, ptrdiff_t stride) {
  Matrix c;
  for (int r = 0; r < 8; ++r) {
    c.m[r][0] = _mm_loadu_si128(reinterpret_cast<const V*>(coefficients + r * 8));
    c.m[r][1] = _mm_loadu_si128(reinterpret_cast<const V*>(coefficients + r * 8 + 4));
  }
  // Column pass (its all-zero-AC shortcut gives what the full formulas give).
  Matrix raw;
  // No transpose is needed here, because each lane already holds one column.
  InversePassRaw(c, raw);
  Matrix cols;
  for (int r = 0; r < 8; ++r)
    for (int h = 0; h < 2; ++h) cols.m[r][h] = _mm_srai_epi32(AddK(raw.m[r][h], 1024), 11);
  for (int r = 0; r < 8; ++r) {
    // Nothing below reads these values back; storing them leaves the buffer with the column
    // results, as the plain form does.
    _mm_storeu_si128(reinterpret_cast<V*>(coefficients + r * 8), cols.m[r][0]);
    _mm_storeu_si128(reinterpret_cast<V*>(coefficients + r * 8 + 4), cols.m[r][1]);
  }
  // Row pass with lanes = rows.
  Matrix t = Transpose(cols);
  InversePassRaw(t, raw);
  const V zero = _mm_setzero_si128();
  const V bias = _mm_set1_epi16(256);
  const V top = _mm_set1_epi16(511);
  Matrix outT;
  for (int h = 0; h < 2; ++h) {
    // A lane of the combined value is zero only when values 1 to 7 of that row are all zero, which
    // is the test the plain form makes row by row.
    V ac = t.m[1][h];
    for (int k = 2; k < 8; ++k) ac = _mm_or_si128(ac, t.m[k][h]);
    V dcOnly = _mm_cmpeq_epi32(ac, zero);
    // Left unclamped on purpose, to match the plain form's shortcut for such rows.
    V dc = AddK(_mm_srai_epi32(AddK(t.m[0][h], 16), 5), 256);
    for (int k = 0; k < 8; ++k) {
      V v = _mm_srai_epi32(AddK(raw.m[k][h], 131072), 18);
      // Packing saturates to 16 bits and so does the addition, so a large value cannot wrap before
      // the clamp: 32767 plus 256 stays 32767 and then becomes 511.
      V packed = _mm_packs_epi32(v, v);
      packed = _mm_adds_epi16(packed, bias);
      packed = _mm_min_epi16(_mm_max_epi16(packed, zero), top);
      // Unpacking the register with itself puts each value in the upper half of a 32-bit lane, and
      // the shift brings it down with its sign.
      V wide = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
      // The mask is all ones or all zeros in each lane, so this picks the shortcut value or the
      // clamped one for each row.
      outT.m[k][h] = _mm_or_si128(_mm_and_si128(dcOnly, dc), _mm_andnot_si128(dcOnly, wide));
    }
  }
  Matrix result = Transpose(outT);
  for (int r = 0; r < 8; ++r) {
    // Clamped samples fit 16 bits and pass through the signed pack unchanged. The store is
    // unaligned because the stride puts no rows on a fixed boundary.
    V row = _mm_packs_epi32(result.m[r][0], result.m[r][1]);
    _mm_storeu_si128(reinterpret_cast<V*>(out + r * stride), row);
  }
}

}  // namespace vxm
