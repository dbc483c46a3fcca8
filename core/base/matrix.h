// SMatrix: the 2-D affine transform of display objects and fills. The linear
// terms a-d are 16.16 fixed point (mode 0) or single-precision floats (mode 1,
// the version-8 rules); translations are whole twips in both modes.
//
// Operations that the version-8 rules decide take `version8_rules`: the
// caller passes player && player->Version8RulesApply(), false without a player.
#pragma once

#include <bit>
#include <cstdint>

#include "core/base/fixed_math.h"
#include "core/base/geometry.h"

namespace vxm {

enum MatrixMode : int32_t { kMatrixFixed = 0, kMatrixFloat = 1 };

struct SMatrix {
  // x' = a x + c y + tx, y' = b x + d y + ty. Each of a-d is one 32-bit word:
  // an int32 in fixed mode, the bits of a float in float mode.
  int32_t a = kFixedOneWord;
  int32_t b = 0;
  int32_t c = 0;
  int32_t d = kFixedOneWord;
  int32_t tx = 0;
  int32_t ty = 0;
  int32_t mode = kMatrixFixed;

  static constexpr int32_t kFixedOneWord = 0x10000;

  bool IsFloat() const { return mode == kMatrixFloat; }
  static float WordToFloat(int32_t word) { return std::bit_cast<float>(word); }
  static int32_t FloatToWord(float value) { return std::bit_cast<int32_t>(value); }
  float Af() const { return WordToFloat(a); }
  float Bf() const { return WordToFloat(b); }
  float Cf() const { return WordToFloat(c); }
  float Df() const { return WordToFloat(d); }

  // Set-up.
  static void SetIdentity(SMatrix* matrix, bool version8_rules);
  static void SetScale(int32_t sx, int32_t sy, SMatrix* out);
  static void SetFloatScale(float sx, float sy, SMatrix* out);
  static void SetRotation(int32_t degrees, SMatrix* out);  // 16.16 degrees
  static void SetFloatRotation(float degrees, SMatrix* out);
  // Keeps the matrix's mode; fixed terms are value x 65536 truncated.
  static void SetFromDoubles(SMatrix* matrix, double a, double b, double c, double d, int32_t tx, int32_t ty);

  // Terms as doubles, and set in the matrix's own mode.
  double GetA() const { return TermToDouble(a); }
  double GetB() const { return TermToDouble(b); }
  double GetC() const { return TermToDouble(c); }
  double GetD() const { return TermToDouble(d); }
  static void SetA(SMatrix* matrix, double value) { matrix->a = matrix->TermFromDouble(value); }
  static void SetB(SMatrix* matrix, double value) { matrix->b = matrix->TermFromDouble(value); }
  static void SetC(SMatrix* matrix, double value) { matrix->c = matrix->TermFromDouble(value); }
  static void SetD(SMatrix* matrix, double value) { matrix->d = matrix->TermFromDouble(value); }

  // Converts a-d in place and sets the mode.
  static void ToFloat(SMatrix* matrix);
  static void ToFixed(SMatrix* matrix);
  // a, b, c, d as floats, then tx, ty.
  static void ToFloatArray(const SMatrix& matrix, float out[6]);

  // Transforming.
  static void TransformPoint(const SMatrix& matrix, const SPoint& point, SPoint* out);
  static void DeltaTransformPoint(const SMatrix& matrix, const SPoint& vector, SPoint* out);
  // TransformPoint with a fixed matrix's products inline (a float matrix
  // takes the call): the start points of the raster's spans and pixels.
  static void TransformPointInline(const SMatrix& m, const SPoint& point, SPoint* out) {
    if (m.IsFloat()) return TransformPoint(m, point, out);
    const int32_t x = point.x, y = point.y;
    const int32_t rx = int32_t(uint32_t(FixedMul(x, m.a)) + uint32_t(FixedMul(y, m.c)));
    const int32_t ry = int32_t(uint32_t(FixedMul(x, m.b)) + uint32_t(FixedMul(y, m.d)));
    *out = SPoint{int32_t(uint32_t(m.tx) + uint32_t(rx)), int32_t(uint32_t(m.ty) + uint32_t(ry))};
  }
  static void TransformRect(const SMatrix& matrix, const SRect& rect, SRect* out);
  static int32_t TransformWidth(const SMatrix& matrix, int32_t width);

  // Combining. Concat applies first, then second; a fixed operand meeting a
  // float one is converted to float in place. out may alias an operand.
  static void Concat(SMatrix* first, SMatrix* second, SMatrix* out);
  static void ConcatFloat(const SMatrix& first, const SMatrix& second, SMatrix* out);
  // A singular matrix inverts to the identity of the caller's mode.
  static void Invert(const SMatrix& matrix, SMatrix* out, bool version8_rules);
  static void MapRectToRect(const SRect& source, const SRect& destination, SMatrix* out, bool version8_rules);
  // Scales and rotation in 16.16; *skewed when the matrix is not scale-then-rotate.
  static void Decompose(const SMatrix& matrix, int32_t* x_scale, int32_t* y_scale, int32_t* rotation, bool* skewed);

  // Tests.
  static bool NearlyEqualFixed(const SMatrix& m1, const SMatrix& m2, int32_t tolerance);
  static bool NearlyEqualFloat(const SMatrix& m1, const SMatrix& m2, float tolerance);
  // Brings both matrices to the caller's mode in place and compares a-d.
  static bool NearlyEqual(SMatrix* m1, SMatrix* m2, double tolerance, bool version8_rules);
  bool IsSimpleScale() const;
  bool IsNearIdentity() const;
  bool IsRotated() const { return (b != 0 || c != 0) && (a != 0 || d != 0); }

 private:
  double TermToDouble(int32_t word) const;
  int32_t TermFromDouble(double value) const;
};

// x' = c y + a x + tx, y' = b x + d y + ty in double precision, on the six
// floats of SMatrix::ToFloatArray.
void TransformPointF(const float matrix[6], const float point[2], float out[2]);

}  // namespace vxm
