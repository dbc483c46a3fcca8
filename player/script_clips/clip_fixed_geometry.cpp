// Scales and rotation for scripts of movies below version 5: read from and
// written into the object's matrix in 16.16 fixed point, with the player's
// fixed-point trigonometry.
#include <cmath>
#include <cstdlib>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"
#include "core/base/geometry.h"
#include "player/script_clips/clip_geometry.h"
#include "player/script_clips/clip_properties.h"
#include "player/display/display_object.h"
#include "player/player_core.h"

namespace vxm {

namespace {

// Times 100 this is 2147483600, just inside int32; the highest scale that can be read is therefore
// about 32767.999 percent.
constexpr int32_t kScaleLengthCap = 21474836;  // 0x147AE14
constexpr int32_t kFixedTolerance = 16;
// Equals 16/65536, so float and fixed matrices ignore changes of the same size.
constexpr float kFloatTolerance = 1.0f / 4096;

// The matrix terms in 16.16, whichever form the matrix itself has: (a, b) is the x column, (c, d)
// the y column. Translation is left out, so storing terms never moves the object's origin.
struct FixedTerms {
  int32_t a, b, c, d;
};

// Float terms x 65536, truncated.
int32_t FixedOf(float term) { return TruncateInt32(static_cast<double>(term) * 65536.0); }

// The object's own matrix in the form the version rules ask for (in place).
void BringIntoForm(PlayerCore& player, DisplayObject* o) {
  if (player.Version8RulesApply()) {
    SMatrix::ToFloat(&o->matrix);
  } else {
    SMatrix::ToFixed(&o->matrix);
  }
}

FixedTerms TermsOf(const SMatrix& m) {
  if (m.IsFloat()) return {FixedOf(m.Af()), FixedOf(m.Bf()), FixedOf(m.Cf()), FixedOf(m.Df())};
  return {m.a, m.b, m.c, m.d};
}

void StoreTerms(const FixedTerms& t, SMatrix* m) {
  if (m->IsFloat()) {
    m->a = SMatrix::FloatToWord(static_cast<float>(t.a / 65536.0));
    m->b = SMatrix::FloatToWord(static_cast<float>(t.b / 65536.0));
    m->c = SMatrix::FloatToWord(static_cast<float>(t.c / 65536.0));
    m->d = SMatrix::FloatToWord(static_cast<float>(t.d / 65536.0));
  } else {
    m->a = t.a, m->b = t.b, m->c = t.c, m->d = t.d;
  }
}

// Unsigned subtraction wraps, so the lowest int32 yields itself instead of an undefined overflow.
int32_t Negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

void SetFixedScale(PlayerCore& player, DisplayObject* o, bool xColumn, double value) {
  // The percentage becomes a 16.16 length: 50 gives 32768.
  const int32_t s = TruncateInt32(value * 0.01 * 65536);
  BringIntoForm(player, o);
  FixedTerms t = TermsOf(o->matrix);
  const int32_t len = xColumn ? FastVectorLength(t.a, t.b) : FastVectorLength(t.c, t.d);
  // A length this close to the present one is not written, which spares the matrix another
  // rounding through sine and cosine.
  if (std::llabs(int64_t{s} - len) <= kFixedTolerance) return;
  if (xColumn) {
    // The column keeps its direction and takes the new length: at 50 percent, (0, 65536) has an
    // angle of 90 degrees and becomes about (0, 32768).
    const int32_t angle = FixedAtan2(t.b, t.a);
    t.a = FixedMul(s, FixedCos(angle));
    t.b = FixedMul(s, FixedSin(angle));
  } else {
    // Without skew the y column is (-sin, cos) times its length, so c is negated both on the way
    // in and on the way out.
    const int32_t angle = FixedAtan2(Negate(t.c), t.d);
    t.c = Negate(FixedMul(s, FixedSin(angle)));
    t.d = FixedMul(s, FixedCos(angle));
  }
  StoreTerms(t, &o->matrix);
  o->Invalidate();
}

// The skew between the axes is kept; the matrix changes only when the new
// terms are not nearly the old ones.
void SetFixedRotation(PlayerCore& player, DisplayObject* o, double value) {
  BringIntoForm(player, o);
  // Copied after the conversion, so the comparison below meets two matrices of the same form.
  SMatrix copy = o->matrix;
  const FixedTerms old = TermsOf(copy);
  const int32_t sx = FastVectorLength(old.a, old.b);
  const int32_t sy = FastVectorLength(old.c, old.d);
  const int32_t ax = FixedAtan2(old.b, old.a);
  const int32_t ay = FixedAtan2(Negate(old.c), old.d);
  const int32_t r = TruncateInt32(value * 65536);
  // The y column turns by as much as the x column: with ax 0, ay 10 and r 30 degrees it goes to
  // 40. Unsigned arithmetic lets the sum wrap.
  const int32_t r2 = static_cast<int32_t>(static_cast<uint32_t>(r) - static_cast<uint32_t>(ax) +
                                          static_cast<uint32_t>(ay));
  const FixedTerms t{FixedMul(sx, FixedCos(r)), FixedMul(sx, FixedSin(r)), Negate(FixedMul(sy, FixedSin(r2))),
                     FixedMul(sy, FixedCos(r2))};
  StoreTerms(t, &copy);
  const bool same = copy.IsFloat() ? SMatrix::NearlyEqualFloat(copy, o->matrix, kFloatTolerance)
                                   : SMatrix::NearlyEqualFixed(copy, o->matrix, kFixedTolerance);
  if (same) return;
  o->matrix = copy;
  o->Invalidate();
}

}  // namespace

double FixedScaleOf(PlayerCore& player, DisplayObject* object, bool xColumn) {
  // Even a read converts the object's stored matrix, not a copy.
  BringIntoForm(player, object);
  const FixedTerms t = TermsOf(object->matrix);
  int32_t len = xColumn ? FastVectorLength(t.a, t.b) : FastVectorLength(t.c, t.d);
  if (len > kScaleLengthCap) len = kScaleLengthCap;
  return len * 100.0 * (1.0 / 65536);
}

double FixedRotationOf(PlayerCore& player, DisplayObject* object) {
  BringIntoForm(player, object);
  const FixedTerms t = TermsOf(object->matrix);
  // The angle of the x column alone; skew does not show in it.
  return FixedAtan2(t.b, t.a) * (1.0 / 65536);
}

void SetFixedGeometry(PlayerCore& player, DisplayObject* object, int index, double value) {
  if (index == kClipRotation) {
    SetFixedRotation(player, object, value);
  } else {
    SetFixedScale(player, object, index == kClipXScale, value);
  }
}

}  // namespace vxm
