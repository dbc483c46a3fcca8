// Geometry and display properties of display objects: the scale and
// rotation that scripts see derived from the placement matrix and written
// back into it, blend modes by name, and the transform queries.
#include <cmath>
#include <cstring>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"
#include "core/base/geometry.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/display/render_state.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"
#include "render/raster/blend_modes.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// Truncation toward zero clamped to the int32 range (NaN gives 0), so that
// huge script values give the largest matrix terms instead of a wrapped one.
int32_t SaturatingTruncate(double value) {
  if (std::isnan(value)) return 0;
  // Both limits are tested before the cast, because converting a double outside the int32 range is
  // undefined in C++.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// 16.16 degrees of a rotation in degrees; beyond the int32 range the angle is
// first reduced by whole turns.
int32_t FixedDegrees(double degrees) {
  // The negated comparison also lets NaN and infinity through to the finiteness test, which keeps
  // them away from fmod: NaN then becomes 0 and infinity saturates. For 40000 degrees the units
  // pass the int32 range, so fmod leaves 40 degrees, which is 2621440 units.
  double units = degrees * 65536.0;
  if (!(std::fabs(units) < 2147483647.0) && std::isfinite(degrees)) units = std::fmod(degrees, 360.0) * 65536.0;
  return SaturatingTruncate(units);
}

// The subtraction is done in doubles, where extreme int32 edges cannot overflow. Edges 0 and 400
// give 20 pixels.
double PixelsOf(int32_t low, int32_t high, bool empty) { return empty ? 0.0 : (double(high) - double(low)) * 0.05; }

}  // namespace

// An object without a display list or a player goes by the older, fixed-point rules.
bool DisplayObject::Version8Rules() const {
  return displayList != nullptr && displayList->player != nullptr && displayList->player->Version8RulesApply();
}

void DisplayObject::DeriveScaleAndRotation() { DecomposeMatrix(); }

// Converts the matrix in place to the number form of the current rules, then takes each axis's
// length as its scale and its direction as its angle in 16.16 degrees. With a = 0 and b = 1 the x
// scale is 100 percent and the rotation about 90 degrees.
void DisplayObject::DecomposeMatrix() {
  if (Version8Rules()) {
    SMatrix::ToFloat(&matrix);
    const double a = matrix.Af(), b = matrix.Bf(), c = matrix.Cf(), d = matrix.Df();
    xScale = 100.0 * std::sqrt(a * a + b * b);
    yScale = 100.0 * std::sqrt(c * c + d * d);
    xAxisAngle = FixedAtan2(NearestInt32(b * 65536.0), NearestInt32(a * 65536.0), 16, 16);
    // The y axis is measured from (-c, d), so that under a pure rotation both angles agree and
    // their difference is the skew that BuildTerms carries over.
    yAxisAngle = FixedAtan2(NearestInt32(-c * 65536.0), NearestInt32(d * 65536.0), 16, 16);
  } else {
    SMatrix::ToFixed(&matrix);
    // The product needs 64 bits: a length of 328.0 is 21495808 in 16.16, and a hundred times that
    // no longer fits an int32.
    xScale = static_cast<double>(int64_t{FastVectorLength(matrix.a, matrix.b)} * 100) / 65536.0;
    yScale = static_cast<double>(int64_t{FastVectorLength(matrix.c, matrix.d)} * 100) / 65536.0;
    xAxisAngle = FixedAtan2(matrix.b, matrix.a, 16, 16);
    yAxisAngle = FixedAtan2(static_cast<int32_t>(0u - static_cast<uint32_t>(matrix.c)), matrix.d, 16, 16);
  }
  rotation = xAxisAngle / 65536.0;
}

namespace {

// The matrix terms of scales (percent) and a rotation (degrees) that keep
// the y axis's skew against the x axis.
void BuildTerms(double xs, double ys, double rotation, int32_t xAxis, int32_t yAxis, bool asFloat, SMatrix* m) {
  const int32_t sx = SaturatingTruncate(xs * 0.01 * 65536.0);
  const int32_t sy = SaturatingTruncate(ys * 0.01 * 65536.0);
  const int32_t r = FixedDegrees(rotation);
  // The y axis turns by as much as the x axis does. With axes at 10 and 40 degrees and a new
  // rotation of 25, q is 25 - 10 + 40 = 55, so the 30 degrees between them stay. Unsigned
  // arithmetic lets large angles wrap without signed overflow.
  const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(r) - static_cast<uint32_t>(xAxis) +
                                         static_cast<uint32_t>(yAxis));
  const int32_t a = FixedMul(sx, FixedCos(r, 16, 16));
  const int32_t b = FixedMul(sx, FixedSin(r, 16, 16));
  const int32_t c = static_cast<int32_t>(0u - static_cast<uint32_t>(FixedMul(sy, FixedSin(q, 16, 16))));
  const int32_t d = FixedMul(sy, FixedCos(q, 16, 16));
  // Both modes compute in 16.16 and differ only in how the terms are stored. The mode has to
  // change together with the words, since the same fields hold either float bits or fixed-point
  // values.
  if (asFloat) {
    m->a = SMatrix::FloatToWord(static_cast<float>(a / 65536.0));
    m->b = SMatrix::FloatToWord(static_cast<float>(b / 65536.0));
    m->c = SMatrix::FloatToWord(static_cast<float>(c / 65536.0));
    m->d = SMatrix::FloatToWord(static_cast<float>(d / 65536.0));
    m->mode = kMatrixFloat;
  } else {
    m->a = a, m->b = b, m->c = c, m->d = d;
    m->mode = kMatrixFixed;
  }
}

}  // namespace

// Stores the new scale or rotation and rebuilds the linear part of the matrix from all three; the
// translation stays. The axis angles are not updated here, so repeated calls keep measuring the
// same skew from the last decomposition.
void DisplayObject::SetGeometryProperty(int index, double value) {
  const bool v8 = Version8Rules();
  switch (index) {
    case kPropXScale: xScale = value; break;
    case kPropYScale: yScale = value; break;
    case kPropRotation: rotation = value; break;
    case kPropWidth:
    case kPropHeight: {
      SRect r;
      GetBounds(&r, false, false);
      const double w0 = PixelsOf(r.xmin, r.xmax, r.IsEmpty()), h0 = PixelsOf(r.ymin, r.ymax, r.IsEmpty());
      // The matrix is set to 100 percent at the current rotation for the second measurement. An
      // unrotated object 100 x 80 pixels at 200 percent then measures 50 x 40, so a width of 150
      // gives an x scale of 300 and keeps the y scale at 80 / 40, or 200.
      BuildTerms(100.0, 100.0, rotation, xAxisAngle, yAxisAngle, v8, &matrix);
      GetBounds(&r, false, false);
      const double w1 = PixelsOf(r.xmin, r.xmax, r.IsEmpty()), h1 = PixelsOf(r.ymin, r.ymax, r.IsEmpty());
      // An object without extent gets scale 0 instead of a division by zero.
      auto ratio = [](double n, double d) { return d == 0.0 ? 0.0 : n / d * 100.0; };
      if (index == kPropWidth) {
        xScale = ratio(value, w1);
        yScale = ratio(h0, h1);
      } else {
        xScale = ratio(w0, w1);
        yScale = ratio(value, h1);
      }
      break;
    }
    default: break;
  }
  BuildTerms(xScale, yScale, rotation, xAxisAngle, yAxisAngle, v8, &matrix);
}

const char* DisplayObject::GetBlendModeName() const {
  const uint8_t mode = extras().blendMode;
  return mode >= 1 && mode < kBlendModeCount ? kBlendModeNames[mode] : nullptr;
}

bool DisplayObject::SetBlendModeFromValue(ScriptValue value) {
  int32_t mode;
  if (value.IsUndefined() || value.IsNull()) {
    mode = kBlendNormal;
  } else if (value.IsNumber()) {
    mode = TruncateInt32(value.NumberValue());
  } else if (value.IsStringOrName()) {
    char* text = value.String()->ToUtf8Copy();
    mode = -1;
    // The search ends at the first match; a failed copy of the text leaves the mode at -1, so the
    // call returns false and the object keeps its mode.
    for (int i = 0; text != nullptr && i < kBlendModeCount && mode < 0; ++i)
      if (std::strcmp(text, kBlendModeNames[i]) == 0) mode = i;
    MemFree(text);
    if (mode < 0) return false;
  } else {
    return false;
  }
  const uint8_t byte = static_cast<uint8_t>(mode);
  if (byte != extras().blendMode) {
    SetBlendMode(byte);
    Invalidate();
  }
  return true;
}

// Filters alone also count as cached, so this can stay true after SetCacheAsBitmap(false), which
// clears just its own bit.
bool DisplayObject::GetCacheAsBitmap() const {
  const CachedBitmap* cache = extras().cacheSurface;
  return cache != nullptr && (cache->requestedFlags & (kCacheAsBitmap | kCacheFilters)) != 0;
}

void DisplayObject::SetCacheAsBitmap(bool value) {
  CachedBitmap* cache = EnsureCache();
  if (cache == nullptr) return;
  const uint32_t before = cache->requestedFlags;
  if (value) {
    cache->requestedFlags |= kCacheAsBitmap;
    if (displayList != nullptr) displayList->cachedSurfacesExist = true;
  } else {
    cache->requestedFlags &= ~kCacheAsBitmap;
  }
  // Setting the value it already has costs no redraw.
  if (cache->requestedFlags != before) {
    Invalidate();
    cache->stateFlags |= kCacheRedraw;
  }
}

void DisplayObject::GetConcatenatedMatrix(SMatrix* out) {
  RenderState global;
  GetGlobalMatrix(&global, false);
  SMatrix own = matrix, m;
  SMatrix::Concat(&own, &global.matrix, &m);
  const RasterContext* raster = GetRasterContext();
  const int s = raster != nullptr && raster->factor > 0 ? raster->factor : 1;
  SMatrix::SetIdentity(out, Version8Rules());
  // Raster units become twips: with a factor of 4, a translation of 400 units is 100 pixels and
  // comes out as 400 * 20 / 4 = 2000. The translation is multiplied in 64 bits so that it cannot
  // overflow on the way.
  SMatrix::SetFromDoubles(out, m.GetA() * 20 / s, m.GetB() * 20 / s, m.GetC() * 20 / s, m.GetD() * 20 / s,
                          static_cast<int32_t>(int64_t{m.tx} * 20 / s), static_cast<int32_t>(int64_t{m.ty} * 20 / s));
}

void DisplayObject::GetConcatenatedColorTransform(SColorTransform* out) const {
  RenderState state;
  GetConcatenatedState(&state, nullptr);
  *out = state.colorTransform;
  out->Concat(extras().colorTransform);
}

// Unites the object's own drawing with its children in the object's own space, then transforms
// that single rectangle to device pixels. Under a rotation the result is therefore the box around
// a turned box, which can be larger than the drawing.
void DisplayObject::GetPixelBounds(SRect* out) {
  SRect u;
  if (DrawingCommands* commands = GetDrawingCommands()) u = commands->Bounds();
  SMatrix identity;
  SMatrix::SetIdentity(&identity, Version8Rules());
  for (DisplayObject* child = firstChild; child != nullptr; child = child->next) {
    SRect r;
    child->GetBoundsRecursive(identity, &r, false, false);
    SRect::Union(u, r, &u);
  }
  // Empty content becomes a point at the object's origin, so the result is a rectangle of zero
  // size at its position.
  if (u.IsEmpty()) u = SRect{0, 0, 0, 0};
  RenderState global;
  GetGlobalMatrix(&global, false);
  SMatrix own = matrix, m;
  SMatrix::Concat(&own, &global.matrix, &m);
  SRect r;
  SMatrix::TransformRect(m, u, &r);
  const RasterContext* raster = GetRasterContext();
  const int64_t s = raster != nullptr && raster->factor > 0 ? raster->factor : 1;
  const int64_t left = r.xmin / s, top = r.ymin / s;
  out->xmin = static_cast<int32_t>(left);
  out->ymin = static_cast<int32_t>(top);
  // The size is rounded up on its own and added to the truncated corner. With s = 4, edges 4 and
  // 17 give left 1 and width (13 + 3) / 4 = 4, so xmax is 5.
  out->xmax = static_cast<int32_t>(left + (int64_t{r.xmax} - r.xmin + s - 1) / s);
  out->ymax = static_cast<int32_t>(top + (int64_t{r.ymax} - r.ymin + s - 1) / s);
}

}  // namespace vxm
