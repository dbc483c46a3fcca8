/*
 * Builds, combines, inverts and applies affine transforms whose four linear terms sit in int32
 * words, holding either 16.16 numbers or the bits of a float as mode tells; tx and ty are whole
 * numbers in both modes. A point maps to x' = a x + c y + tx and y' = b x + d y + ty. The words
 * mean nothing without mode, so code here converts first, branches on IsFloat, or expects matching
 * modes from its caller. Concat and NearlyEqual may convert their arguments in place, which
 * callers will see.
 */
#include "core/base/matrix.h"

#include <cmath>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"

namespace vxm {
namespace {

// Keeps the low 32 bits, so fixed-point sums wrap modulo 2^32 instead of overflowing a signed
// type. The negation of INT32_MIN is therefore INT32_MIN again.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
int32_t WrapAdd(int32_t x, int32_t y) { return Wrap(int64_t{x} + y); }
int32_t WrapNeg(int32_t x) { return Wrap(-int64_t{x}); }

float FixedToFloat(int32_t word) { return static_cast<float>(word * (1.0 / 65536.0)); }
int32_t FloatToFixed(float value) { return NearestSingleInt32(static_cast<double>(value) * 65536.0); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// The linear terms of a matrix as floats whatever its mode.
struct FloatTerms {
  float a, b, c, d;
  explicit FloatTerms(const SMatrix& m) {
    if (m.IsFloat()) {
      a = m.Af(), b = m.Bf(), c = m.Cf(), d = m.Df();
    } else {
      a = FixedToFloat(m.a), b = FixedToFloat(m.b), c = FixedToFloat(m.c), d = FixedToFloat(m.d);
    }
  }
};

// Sets mode together with the four words but leaves tx and ty alone; ToFloat depends on that to
// keep the translation.
void StoreFloatTerms(float a, float b, float c, float d, SMatrix* out) {
  out->a = SMatrix::FloatToWord(a);
  out->b = SMatrix::FloatToWord(b);
  out->c = SMatrix::FloatToWord(c);
  out->d = SMatrix::FloatToWord(d);
  out->mode = kMatrixFloat;
}

// The float concatenation of two float-mode matrices.
void ConcatFloatTerms(const SMatrix& m1, const SMatrix& m2, SMatrix* out) {
  const float a1 = m1.Af(), b1 = m1.Bf(), c1 = m1.Cf(), d1 = m1.Df();
  const float a2 = m2.Af(), b2 = m2.Bf(), c2 = m2.Cf(), d2 = m2.Df();
  SMatrix r;
  StoreFloatTerms(a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2, c1 * b2 + d1 * d2, &r);
  const double tx1 = m1.tx, ty1 = m1.ty;
  r.tx = WrapAdd(m2.tx, NearestSingleInt32(tx1 * a2 + ty1 * c2));
  r.ty = WrapAdd(m2.ty, NearestSingleInt32(tx1 * b2 + ty1 * d2));
  *out = r;
}

}  // namespace

double SMatrix::TermToDouble(int32_t word) const {
  return IsFloat() ? static_cast<double>(WordToFloat(word)) : word / 65536.0;
}

int32_t SMatrix::TermFromDouble(double value) const {
  if (IsFloat()) return FloatToWord(SingleFromDouble(value));
  return NearestSingleInt32(value * 65536.0);
}

void SMatrix::SetIdentity(SMatrix* matrix, bool version8_rules) {
  *matrix = SMatrix();
  if (version8_rules) StoreFloatTerms(1.0f, 0.0f, 0.0f, 1.0f, matrix);
}

void SMatrix::SetScale(int32_t sx, int32_t sy, SMatrix* out) {
  *out = SMatrix();
  out->a = sx;
  out->d = sy;
}

void SMatrix::SetFloatScale(float sx, float sy, SMatrix* out) {
  *out = SMatrix();
  StoreFloatTerms(sx, 0.0f, 0.0f, sy, out);
}

void SMatrix::SetRotation(int32_t degrees, SMatrix* out) {
  *out = SMatrix();
  const int32_t cosine = FixedCos(degrees);
  const int32_t sine = FixedSin(degrees);
  // The x axis maps to (cosine, sine): at 90 degrees (1, 0) becomes (0, 1).
  out->a = cosine;
  out->b = sine;
  out->c = WrapNeg(sine);
  out->d = cosine;
}

void SMatrix::SetFloatRotation(float degrees, SMatrix* out) {
  *out = SMatrix();
  const double radians = degrees * 0.017453292522222223;
  const float cosine = static_cast<float>(std::cos(radians));
  const float sine = static_cast<float>(std::sin(radians));
  StoreFloatTerms(cosine, sine, -sine, cosine, out);
}

// Keeps the mode the matrix already has, so that must be set beforehand. Fixed terms are
// truncated: 1.00001 x 65536 = 65536.66 is stored as 65536, where TermFromDouble would round to
// 65537.
void SMatrix::SetFromDoubles(SMatrix* matrix, double a, double b, double c, double d, int32_t tx, int32_t ty) {
  if (matrix->IsFloat()) {
    StoreFloatTerms(SingleFromDouble(a), SingleFromDouble(b), SingleFromDouble(c), SingleFromDouble(d), matrix);
  } else {
    matrix->a = TruncateInt32(a * 65536.0);
    matrix->b = TruncateInt32(b * 65536.0);
    matrix->c = TruncateInt32(c * 65536.0);
    matrix->d = TruncateInt32(d * 65536.0);
  }
  matrix->tx = tx;
  matrix->ty = ty;
}

void SMatrix::ToFloat(SMatrix* matrix) {
  if (matrix->IsFloat()) return;
  const FloatTerms t(*matrix);
  StoreFloatTerms(t.a, t.b, t.c, t.d, matrix);
}

void SMatrix::ToFixed(SMatrix* matrix) {
  if (!matrix->IsFloat()) return;
  const float a = matrix->Af(), b = matrix->Bf(), c = matrix->Cf(), d = matrix->Df();
  matrix->a = FloatToFixed(a);
  matrix->b = FloatToFixed(b);
  matrix->c = FloatToFixed(c);
  matrix->d = FloatToFixed(d);
  matrix->mode = kMatrixFixed;
}

void SMatrix::ToFloatArray(const SMatrix& matrix, float out[6]) {
  const FloatTerms t(matrix);
  out[0] = t.a;
  out[1] = t.b;
  out[2] = t.c;
  out[3] = t.d;
  out[4] = static_cast<float>(matrix.tx);
  out[5] = static_cast<float>(matrix.ty);
}

void TransformPointF(const float matrix[6], const float point[2], float out[2]) {
  const double x = point[0], y = point[1];
  const double rx = static_cast<double>(matrix[2]) * y + static_cast<double>(matrix[0]) * x + matrix[4];
  const double ry = static_cast<double>(matrix[1]) * x + static_cast<double>(matrix[3]) * y + matrix[5];
  out[0] = SingleFromDouble(rx);
  out[1] = SingleFromDouble(ry);
}

// Applies the linear part alone, for vectors that have a length and direction but no position. The
// result is built in a local because the y sum still needs v.x, so out may be v.
void SMatrix::DeltaTransformPoint(const SMatrix& m, const SPoint& v, SPoint* out) {
  SPoint r;
  if (m.IsFloat()) {
    const double x = v.x, y = v.y;
    double sx = x * m.Af();
    double sy = y * m.Df();
    if (m.c != 0) sx += y * m.Cf();
    if (m.b != 0) sy += x * m.Bf();
    r.x = NearestSingleInt32(sx);
    r.y = NearestSingleInt32(sy);
  } else if (m.b == 0 && m.c == 0) {
    r.x = FixedMul(v.x, m.a);
    r.y = FixedMul(v.y, m.d);
  } else {
    r.x = WrapAdd(FixedMul(v.x, m.a), FixedMul(v.y, m.c));
    r.y = WrapAdd(FixedMul(v.x, m.b), FixedMul(v.y, m.d));
  }
  *out = r;
}

void SMatrix::TransformPoint(const SMatrix& m, const SPoint& point, SPoint* out) {
  SPoint r;
  DeltaTransformPoint(m, point, &r);
  out->x = WrapAdd(m.tx, r.x);
  out->y = WrapAdd(m.ty, r.y);
}

void SMatrix::TransformRect(const SMatrix& m, const SRect& rect, SRect* out) {
  if (rect.IsEmpty()) {
    out->SetEmpty();
    return;
  }
  // After a rotation any corner may be the extreme one, so all four are transformed and boxed:
  // 0..10 by 0..20 turned by 90 degrees becomes -20..0 by 0..10.
  const SPoint corners[4] = {{rect.xmin, rect.ymin}, {rect.xmax, rect.ymin}, {rect.xmin, rect.ymax}, {rect.xmax, rect.ymax}};
  SRect r;
  for (const SPoint& corner : corners) {
    SPoint p;
    TransformPoint(m, corner, &p);
    SRect::IncludePoint(p, &r);
  }
  *out = r;
}

int32_t SMatrix::TransformWidth(const SMatrix& m, int32_t width) {
  SPoint v;
  // Sends the diagonal (width, width) through the matrix and multiplies its length by 46341 /
  // 65536, about 1 / sqrt(2). Width 20 under the identity gives length 28, then 19.8, rounded to
  // 20.
  DeltaTransformPoint(m, {width, width}, &v);
  const int32_t result = FixedMul(FastVectorLength(v), 46341);
  if (width > 0 && result < 1) return 1;
  return result;
}

// The result applies first and then second: moving by 10, then scaling by 2, gives tx = 20. One
// float operand is enough to convert both.
void SMatrix::Concat(SMatrix* first, SMatrix* second, SMatrix* out) {
  if (first->IsFloat() || second->IsFloat()) {
    ToFloat(first);
    ToFloat(second);
    ConcatFloatTerms(*first, *second, out);
    return;
  }
  const SMatrix m1 = *first, m2 = *second;
  SMatrix r;
  if (m1.b == 0 && m1.c == 0 && m2.b == 0 && m2.c == 0) {
    r.a = FixedMul(m1.a, m2.a);
    r.b = 0;
    r.c = 0;
    r.d = FixedMul(m1.d, m2.d);
  } else {
    r.a = WrapAdd(FixedMul(m1.a, m2.a), FixedMul(m1.b, m2.c));
    r.b = WrapAdd(FixedMul(m1.a, m2.b), FixedMul(m1.b, m2.d));
    r.c = WrapAdd(FixedMul(m1.c, m2.a), FixedMul(m1.d, m2.c));
    r.d = WrapAdd(FixedMul(m1.c, m2.b), FixedMul(m1.d, m2.d));
  }
  r.tx = Wrap(int64_t{FixedMul(m1.tx, m2.a)} + FixedMul(m1.ty, m2.c) + m2.tx);
  r.ty = Wrap(int64_t{FixedMul(m1.tx, m2.b)} + FixedMul(m1.ty, m2.d) + m2.ty);
  r.mode = kMatrixFixed;
  *out = r;
}

// Works on copies, so unlike Concat it leaves both arguments in the mode they had.
void SMatrix::ConcatFloat(const SMatrix& first, const SMatrix& second, SMatrix* out) {
  SMatrix m1 = first, m2 = second;
  ToFloat(&m1);
  ToFloat(&m2);
  ConcatFloatTerms(m1, m2, out);
}

// The inverse has the linear terms (d, -b, -c, a) / det, and its translation is the negated image
// of m's translation under them. The result keeps the mode of m, except where no inverse is found:
// then the identity is returned in the mode version8_rules picks.
void SMatrix::Invert(const SMatrix& m, SMatrix* out, bool version8_rules) {
  SMatrix r;
  if (m.IsFloat()) {
    const float a = m.Af(), b = m.Bf(), c = m.Cf(), d = m.Df();
    if (m.b == 0 && m.c == 0) {
      // A zero scale has no inverse: treated like the singular case below
      // instead of producing infinite terms.
      if (a == 0.0f || d == 0.0f) {
        SetIdentity(out, version8_rules);
        return;
      }
      const float ia = 1.0f / a, id = 1.0f / d;
      StoreFloatTerms(ia, 0.0f, 0.0f, id, &r);
      r.tx = WrapNeg(NearestSingleInt32(static_cast<double>(m.tx) * ia));
      r.ty = WrapNeg(NearestSingleInt32(static_cast<double>(m.ty) * id));
    } else {
      const float det = d * a - c * b;
      if (det == 0.0f) {
        SetIdentity(out, version8_rules);
        return;
      }
      const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
      StoreFloatTerms(ia, ib, ic, id, &r);
      const double tx = m.tx, ty = m.ty;
      r.tx = WrapNeg(NearestSingleInt32(ty * ic + tx * ia));
      r.ty = WrapNeg(NearestSingleInt32(ty * id + tx * ib));
    }
    *out = r;
    return;
  }
  if (m.b == 0 && m.c == 0) {
    r.a = FixedDiv(kFixedOne, m.a);
    r.d = FixedDiv(kFixedOne, m.d);
    r.b = r.c = 0;
    r.tx = WrapNeg(FixedMul(r.a, m.tx));
    r.ty = WrapNeg(FixedMul(r.d, m.ty));
    r.mode = kMatrixFixed;
    *out = r;
    return;
  }
  // Normalise the terms so the determinant keeps its precision.
  const uint32_t bits = SaturatedMagnitude(m.a) | SaturatedMagnitude(m.b) | SaturatedMagnitude(m.c) |
                        SaturatedMagnitude(m.d);
  int s = 0;
  while ((uint64_t{bits} << s) < (uint32_t{1} << 29)) ++s;
  // k is the number of low bits dropped from each product so that the determinant fits 32 bits. A
  // largest term of 1.0 gives s = 13 and k = 6, leaving 32 - 6 = 26 fraction bits.
  int k = 2 * (16 - s);
  int32_t det;
  if (k > 0) {
    det = Wrap(RoundShift(int64_t{m.a} * m.d, k) - RoundShift(int64_t{m.b} * m.c, k));
  } else {
    k = 0;
    det = Wrap(int64_t{Wrap(int64_t{m.a} * m.d)} - Wrap(int64_t{m.b} * m.c));
  }
  if (det == 0) {
    SetIdentity(out, version8_rules);
    return;
  }
  // Gives the terms the same 32 - k fraction bits as det, so their quotient comes out in 16.16.
  // With k = 6, a term of 1.0 becomes 65536 << 10 = 2^26. From a largest term of 64.0 upwards
  // shift is negative and low bits are dropped instead.
  const int shift = 16 - k;
  auto scaled = [shift](int32_t term) -> int32_t {
    if (shift >= 0) return Wrap(static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(term)) << shift));
    return term >> -shift;
  };
  r.a = FixedDiv(scaled(m.d), det);
  r.b = WrapNeg(FixedDiv(scaled(m.b), det));
  r.c = WrapNeg(FixedDiv(scaled(m.c), det));
  r.d = FixedDiv(scaled(m.a), det);
  r.mode = kMatrixFixed;
  SPoint t;
  DeltaTransformPoint(r, {m.tx, m.ty}, &t);
  r.tx = WrapNeg(t.x);
  r.ty = WrapNeg(t.y);
  *out = r;
}

// Scales by the ratio of the sizes, then lines up xmin with xmin and ymax with ymax. Mapping
// 0..100 onto 50..250 gives a = 2 and tx = 50. Source sizes below 1 count as 1, which keeps the
// divisors positive.
void SMatrix::MapRectToRect(const SRect& source, const SRect& destination, SMatrix* out, bool version8_rules) {
  int32_t w = SaturateInt32(source.Width());
  int32_t h = SaturateInt32(source.Height());
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  const int32_t dw = SaturateInt32(destination.Width());
  const int32_t dh = SaturateInt32(destination.Height());
  SMatrix r;
  if (version8_rules) {
    const float a = static_cast<float>(dw) / static_cast<float>(w);
    const float d = static_cast<float>(dh) / static_cast<float>(h);
    StoreFloatTerms(a, 0.0f, 0.0f, d, &r);
    r.tx = NearestSingleInt32(destination.xmin - static_cast<double>(source.xmin) * a);
    r.ty = NearestSingleInt32(destination.ymax - static_cast<double>(source.ymax) * d);
  } else {
    r.a = FixedDiv(dw, w);
    r.d = FixedDiv(dh, h);
    r.tx = WrapAdd(destination.xmin, WrapNeg(FixedMul(source.xmin, r.a)));
    r.ty = WrapAdd(destination.ymax, WrapNeg(FixedMul(source.ymax, r.d)));
  }
  *out = r;
}

// Treats (a, b) and (c, d) as the images of the two axes: their lengths are the scales and the
// direction of the first is the rotation. Lengths carry no sign, so a mirrored matrix of ordinary
// size yields positive scales and is reported as skewed.
void SMatrix::Decompose(const SMatrix& m, int32_t* x_scale, int32_t* y_scale, int32_t* rotation, bool* skewed) {
  const int32_t a16 = NearestInt32(m.GetA() * 65536.0);
  const int32_t b16 = NearestInt32(m.GetB() * 65536.0);
  const int32_t c16 = NearestInt32(m.GetC() * 65536.0);
  const int32_t d16 = NearestInt32(m.GetD() * 65536.0);
  const int32_t sx = FastVectorLength(a16, b16);
  const int32_t sy = FastVectorLength(c16, d16);
  const int32_t angle = FixedAtan2(b16, a16);
  *x_scale = sx;
  *y_scale = sy;
  *rotation = angle;
  if (!skewed) return;
  SMatrix copy = m;
  ToFixed(&copy);
  // The comparison below includes the translation, and the rebuilt matrix has none.
  copy.tx = copy.ty = 0;
  // Rebuilds the matrix from scale and rotation alone; a term that is off by more than 4096 /
  // 65536 = 1/16 counts as skew.
  SMatrix scale, rotate, combined;
  SetScale(sx, sy, &scale);
  SetRotation(angle, &rotate);
  Concat(&scale, &rotate, &combined);
  *skewed = !NearlyEqualFixed(combined, copy, 4096);
}

// Compares raw words, so both matrices must already be in fixed mode.
bool SMatrix::NearlyEqualFixed(const SMatrix& m1, const SMatrix& m2, int32_t tolerance) {
  const int32_t w1[6] = {m1.a, m1.b, m1.c, m1.d, m1.tx, m1.ty};
  const int32_t w2[6] = {m2.a, m2.b, m2.c, m2.d, m2.tx, m2.ty};
  for (int i = 0; i < 6; ++i) {
    if (Abs64(int64_t{w1[i]} - w2[i]) > tolerance) return false;
  }
  return true;
}

bool SMatrix::NearlyEqualFloat(const SMatrix& m1, const SMatrix& m2, float tolerance) {
  const float f1[4] = {m1.Af(), m1.Bf(), m1.Cf(), m1.Df()};
  const float f2[4] = {m2.Af(), m2.Bf(), m2.Cf(), m2.Df()};
  for (int i = 0; i < 4; ++i) {
    // Written as a negated <= so that a NaN difference counts as unequal.
    if (!(std::fabs(f1[i] - f2[i]) <= tolerance)) return false;
  }
  return Abs64(int64_t{m1.tx} - m2.tx) <= tolerance && Abs64(int64_t{m1.ty} - m2.ty) <= tolerance;
}

// Compares the linear terms only, after converting both matrices in place. The unit of tolerance
// depends on the rules: plain term values for version 8, steps of 1/65536 otherwise, where 16
// means 1/4096.
bool SMatrix::NearlyEqual(SMatrix* m1, SMatrix* m2, double tolerance, bool version8_rules) {
  if (version8_rules) {
    ToFloat(m1);
    ToFloat(m2);
    const float f1[4] = {m1->Af(), m1->Bf(), m1->Cf(), m1->Df()};
    const float f2[4] = {m2->Af(), m2->Bf(), m2->Cf(), m2->Df()};
    for (int i = 0; i < 4; ++i) {
      if (!(std::fabs(static_cast<double>(f1[i]) - f2[i]) <= tolerance)) return false;
    }
    return true;
  }
  ToFixed(m1);
  ToFixed(m2);
  const int32_t w1[4] = {m1->a, m1->b, m1->c, m1->d};
  const int32_t w2[4] = {m2->a, m2->b, m2->c, m2->d};
  for (int i = 0; i < 4; ++i) {
    if (!(static_cast<double>(Abs64(int64_t{w1[i]} - w2[i])) <= tolerance)) return false;
  }
  return true;
}

// 16 / 65536 equals 1/4096, so both modes apply the same limit to b and c. Mirroring or zero
// scales fail the positive tests.
bool SMatrix::IsSimpleScale() const {
  if (IsFloat()) {
    const float limit = 1.0f / 4096.0f;
    return std::fabs(Bf()) <= limit && std::fabs(Cf()) <= limit && Af() > 0 && Df() > 0;
  }
  return Abs64(b) <= 16 && Abs64(c) <= 16 && a >= 1 && d >= 1;
}

// The translation is not examined, so a matrix that only moves things also passes.
bool SMatrix::IsNearIdentity() const {
  if (IsFloat()) {
    const float limit = 1.0f / 4096.0f;
    return std::fabs(Af() - 1.0f) <= limit && std::fabs(Df() - 1.0f) <= limit && std::fabs(Bf()) <= limit &&
           std::fabs(Cf()) <= limit;
  }
  return Abs64(int64_t{a} - kFixedOne) <= 16 && Abs64(int64_t{d} - kFixedOne) <= 16 && Abs64(b) <= 16 &&
         Abs64(c) <= 16;
}

}  // namespace vxm
