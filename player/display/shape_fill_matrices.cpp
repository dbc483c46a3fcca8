// The inverse matrices through which bitmap and gradient fills of a shape
// find their source coordinates from device pixels.
#include <cmath>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"
#include "player/movie/shape_parser.h"
#include "render/pixels/bitmap_fill.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// PrepareFill and GradientFillInverse stamp this mode on a finished inverse in place of
// kMatrixFixed. It has to go on last, because InvertDoubleToFixed writes kMatrixFixed along with
// its result.
constexpr int32_t kPreparedMatrixMode = 2;

// Shifting as unsigned keeps negative and overflowing values defined; bits pushed past the top are
// dropped. ShiftLeft(-3, 16) gives -196608, while 0x8000 shifted by 16 comes out negative.
int32_t ShiftLeft(int32_t v, int k) { return static_cast<int32_t>(static_cast<uint32_t>(v) << k); }

bool Unrotated(const SMatrix& m) {
  if (m.IsFloat()) return m.Bf() == 0.0f && m.Cf() == 0.0f;
  return m.b == 0 && m.c == 0;
}

// Rounds a double into 16.16 or whole units, saturating.
int32_t RoundSaturated(double v) {
  // NaN is the one value unequal to itself. It would fail both range tests below and reach the
  // integer conversion, so it becomes 0 here.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return int32_t(0x80000000u);
  return NearestInt32(v);
}

void SetFixedIdentity(SMatrix* out) { *out = SMatrix{}; }

// out = inverse of the double matrix {a, b, c, d, tx, ty} in 16.16 terms
// (translations taken as they are); the identity when singular.
void InvertDoubleToFixed(const double m[6], SMatrix* out) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0.0 || !std::isfinite(det)) {
    SetFixedIdentity(out);
    return;
  }
  // Points are row vectors, x' = a*x + c*y + tx. For {2, 0, 0, 2, 10, 0} this gives ia = 0.5 and
  // itx = -5, stored as r.a = 32768 and r.tx = -5: the linear terms alone gain the factor 65536.
  const double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
  const double itx = -(ia * m[4] + ic * m[5]), ity = -(ib * m[4] + id * m[5]);
  SMatrix r;
  r.a = RoundSaturated(ia * 65536.0);
  r.b = RoundSaturated(ib * 65536.0);
  r.c = RoundSaturated(ic * 65536.0);
  r.d = RoundSaturated(id * 65536.0);
  r.tx = RoundSaturated(itx);
  r.ty = RoundSaturated(ity);
  r.mode = kMatrixFixed;
  *out = r;
}

void ToDoubles(const SMatrix& m, double out[6]) {
  out[0] = m.GetA(), out[1] = m.GetB(), out[2] = m.GetC(), out[3] = m.GetD();
  out[4] = m.tx, out[5] = m.ty;
}

// first then second.
void ConcatDoubles(const double f[6], const double s[6], double out[6]) {
  // The product is collected in a temporary because callers pass the same array as input and
  // output, as in ConcatDoubles(gm, e, gm).
  double r[6];
  r[0] = f[0] * s[0] + f[1] * s[2];
  r[1] = f[0] * s[1] + f[1] * s[3];
  r[2] = f[2] * s[0] + f[3] * s[2];
  r[3] = f[2] * s[1] + f[3] * s[3];
  r[4] = f[4] * s[0] + f[5] * s[2] + s[4];
  r[5] = f[4] * s[1] + f[5] * s[3] + s[5];
  for (int i = 0; i < 6; ++i) out[i] = r[i];
}

}  // namespace

// Returns true when out holds the inverse computed in doubles. The fixed-point branch fills out as
// well but returns false, and PrepareFill then goes on to compute its own inverse. The matrices
// must still contain the raster factor, since it is divided out here.
bool BitmapFillInverse(const SMatrix& shapeMatrix, const SMatrix& bitmapMatrix, int32_t factor, SMatrix* out,
                       bool version8Rules) {
  if (version8Rules) {
    const double s = factor == 4 ? 0.25 : factor == 2 ? 0.5 : 1.0;
    double m[6], b[6];
    ToDoubles(shapeMatrix, m);
    ToDoubles(bitmapMatrix, b);
    if (Unrotated(shapeMatrix) && Unrotated(bitmapMatrix) && m[0] * b[0] != 0.0 && m[3] * b[3] != 0.0) {
      // With shape scale 2, bitmap scale 20 and s = 1, a is 65536 / 40 = 1638.4. Translations of
      // 50 (shape) and 100 (bitmap) then give tx = -(100 * 2 + 50) * 1638.4 = -409600, which is
      // -6.25 in 16.16. The unrounded a is used for tx, so the rounding of r.a does not leak into
      // it.
      const double a = 65536.0 / (m[0] * b[0] * s), d = 65536.0 / (m[3] * b[3] * s);
      SMatrix r;
      r.a = RoundSaturated(a);
      r.d = RoundSaturated(d);
      r.b = r.c = 0;
      r.tx = RoundSaturated(-((b[4] * m[0] + m[4]) * s * a));
      r.ty = RoundSaturated(-((b[5] * m[3] + m[5]) * s * d));
      r.mode = kMatrixFixed;
      *out = r;
      return true;
    }
    double c[6];
    ConcatDoubles(b, m, c);
    for (double& v : c) v *= s;
    // The composite maps bitmap units to device pixels; the inverse reads
    // device pixels x 65536 and gives 16.16 bitmap units.
    c[4] *= 65536.0;
    c[5] *= 65536.0;
    InvertDoubleToFixed(c, out);
    return true;
  }
  SMatrix m = shapeMatrix, b = bitmapMatrix, c;
  SMatrix::ToFixed(&m);
  SMatrix::ToFixed(&b);
  const int32_t f = factor > 0 ? factor : 1;
  if (Unrotated(m) && Unrotated(b)) {
    c.a = FixedMul(b.a, m.a) / f;
    c.d = FixedMul(b.d, m.d) / f;
    c.b = c.c = 0;
    // The sum is formed unsigned so that it may wrap, then cast back to signed before the division
    // so that negative offsets keep their sign: m.tx = -10 with b.tx = 0 and f = 2 gives -655360 /
    // 2 = -327680, or -5.0.
    c.tx = static_cast<int32_t>(static_cast<uint32_t>(ShiftLeft(m.tx, 16)) +
                                static_cast<uint32_t>(FixedMul(ShiftLeft(b.tx, 16), m.a))) / f;
    c.ty = static_cast<int32_t>(static_cast<uint32_t>(ShiftLeft(m.ty, 16)) +
                                static_cast<uint32_t>(FixedMul(ShiftLeft(b.ty, 16), m.d))) / f;
  } else {
    SMatrix scale, scaled;
    SMatrix::SetScale(65536 / f, 65536 / f, &scale);
    SMatrix::Concat(&m, &scale, &scaled);
    // Translations go to 16.16 after the scale has been applied and before the bitmap matrix
    // joins, so the last Concat adds terms of the same unit.
    scaled.tx = ShiftLeft(scaled.tx, 16);
    scaled.ty = ShiftLeft(scaled.ty, 16);
    b.tx = ShiftLeft(b.tx, 16);
    b.ty = ShiftLeft(b.ty, 16);
    SMatrix::Concat(&b, &scaled, &c);
  }
  SMatrix::Invert(c, out, false);
  return false;
}

void GradientFillInverse(const SMatrix& gradient, const SMatrix& shapeMatrix, const RasterContext& raster,
                         int32_t movieVersion, bool spread, const SMatrix* extra, bool extraAfter, SMatrix* out) {
  const bool hasMovie = movieVersion >= 0;
  SMatrix shape = shapeMatrix;
  // The raster factor is handled in one of two places: here for no movie or versions below 7, or
  // by dividing the finished composite for version 7 and up. The two conditions exclude each
  // other.
  if (!hasMovie || movieVersion < 7) raster.UnscaleMatrix(shapeMatrix, &shape);
  const double k = spread ? 255.0 : 256.0;
  double gm[6], m[6], c[6];
  ToDoubles(gradient, gm);
  // An extra matrix applied first joins before the translations are multiplied by k, so its own
  // offset is scaled together with the gradient's. One applied last meets a composite that is
  // already scaled and needs its offset multiplied separately.
  if (extra && !extraAfter) {
    double e[6];
    ToDoubles(*extra, e);
    ConcatDoubles(gm, e, gm);
  }
  gm[4] *= k, gm[5] *= k;
  ToDoubles(shape, m);
  m[4] *= 256.0, m[5] *= 256.0;
  ConcatDoubles(gm, m, c);
  if (extra && extraAfter) {
    double e[6];
    ToDoubles(*extra, e);
    e[4] *= k, e[5] *= k;
    ConcatDoubles(c, e, c);
  }
  if (hasMovie && movieVersion > 6 && raster.factor > 1)
    for (double& v : c) v /= raster.factor;
  InvertDoubleToFixed(c, out);
  out->mode = kPreparedMatrixMode;
}

void ShapeParser::PrepareFill(FillRecord* fill, bool prepareNow, const SMatrix* extra, bool extraAfter) {
  if (!raster || !fill) return;
  const bool hasMovie = settings.movieVersion >= 0;
  const int32_t version = settings.movieVersion;
  const bool v8 = settings.version8Rules;
  SMatrix shape = matrix;
  if (!hasMovie || version < 7) raster->UnscaleMatrix(matrix, &shape);
  const bool divideAfter = hasMovie && version > 6;
  if (fill->kind == kFillBitmap) {
    BitmapFillRecord* record = BitmapFillOf(fill);
    const FillSource* source = SourceOf(fill);
    if (!record || !source) return;
    SMatrix inverse;
    // This shortcut receives the raw matrix rather than shape because it removes the factor
    // itself. An extra matrix, a version below 8 or a false return leads to the general composite
    // below.
    if (!(!extra && version >= 8 && BitmapFillInverse(matrix, source->matrix, raster->factor, &inverse, v8))) {
      double b[6], m[6], c[6];
      ToDoubles(source->matrix, b);
      if (extra && !extraAfter) {
        double e[6];
        ToDoubles(*extra, e);
        ConcatDoubles(b, e, b);
      }
      ToDoubles(shape, m);
      SMatrix composite;
      // The fixed-point product needs integer matrices and a bitmap translation that survives the
      // shift by 16: 0x7FFF fits, 0x8000 would turn negative. It starts again from source->matrix,
      // so an extra matrix already merged into b would be lost; that case takes the other branch.
      if (std::fabs(b[4]) <= 0x7FFF && std::fabs(b[5]) <= 0x7FFF && !source->matrix.IsFloat() && !shape.IsFloat() &&
          !(extra && !extraAfter)) {
        SMatrix bs = source->matrix, ms = shape;
        bs.tx = ShiftLeft(bs.tx, 16), bs.ty = ShiftLeft(bs.ty, 16);
        ms.tx = ShiftLeft(ms.tx, 16), ms.ty = ShiftLeft(ms.ty, 16);
        SMatrix::Concat(&bs, &ms, &composite);
        ToDoubles(composite, c);
      } else {
        // Large translations: the product in floating point, translations
        // in 1/65536 units.
        b[4] *= 65536.0, b[5] *= 65536.0;
        m[4] *= 65536.0, m[5] *= 65536.0;
        ConcatDoubles(b, m, c);
      }
      if (extra && extraAfter) {
        double e[6];
        ToDoubles(*extra, e);
        e[4] *= 65536.0, e[5] *= 65536.0;
        ConcatDoubles(c, e, c);
      }
      if (divideAfter && raster->factor > 1)
        for (double& v : c) v /= raster->factor;
      // The inverse's linear terms are 16.16; its translations are already
      // in 1/65536 bitmap units.
      InvertDoubleToFixed(c, &inverse);
    }
    inverse.mode = kPreparedMatrixMode;
    record->matrix = inverse;
    const SColorTransform& t = colorTransform;
    // The fill counts as transparent when its bitmap has alpha or when the colour transform can
    // lower alpha, through a multiplier under 256 or a negative addend.
    fill->transparent = (record->bitmap && record->bitmap->hasAlpha) || t.alphaMul < 256 || t.alphaAdd < 0;
    if (!record->bitmap || !record->bitmap->HasPixels()) {
      // Without pixels the record turns into a solid fill. The colour is held across AllocKindData
      // so that the solid shows it whatever that call resets, and the transparency computed above
      // is cleared again.
      const LaneColor colour = fill->colour;
      fill->AllocKindData(kFillSolid);
      fill->colour = colour;
      fill->transparent = 0;
      if (prepareNow) fill->Prepare();
      return;
    }
    if (prepareNow) fill->Prepare();
    return;
  }
  if (fill->kind == kFillGradient) {
    GradientRecord* g = GradientOf(fill);
    const FillSource* source = SourceOf(fill);
    if (!g || !source) return;
    // The untouched matrix is passed, not shape: GradientFillInverse does its own unscaling, and
    // handing it shape would unscale twice for versions below 7.
    GradientFillInverse(source->matrix, matrix, *raster, version, source->spread != 0, extra, extraAfter, &g->matrix);
    if (prepareNow) fill->Prepare();
    return;
  }
  if (prepareNow && raster->surface) fill->Prepare();
}

}  // namespace vxm
