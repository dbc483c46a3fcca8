// The filter classes (tables 1101 to 1112): constructors that make each
// object's native filter, the property accessors with their conversions and
// clamps (getter 2k + 1, setter 2k + 2 for the k-th property), and clone on
// BitmapFilter.prototype.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/bitmap/bitmap_data_value.h"
#include "builtins/bitmap/filter_script_arrays.h"
#include "builtins/bitmap/filter_value.h"
#include "builtins/language/geometry_makers.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/filters/displacement_map_filter.h"
#include "render/filters/filter_records.h"

namespace vxm {
namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// Class codes stored on the script objects. Dispatch compares them with the code its table expects
// before it casts the native filter.
enum FilterClassCode : uint8_t {
  kCodeDropShadow = 28, kCodeBlur = 29, kCodeGlow = 30, kCodeBevel = 31, kCodeGradientGlow = 32,
  kCodeGradientBevel = 33, kCodeConvolution = 34, kCodeColorMatrix = 35, kCodeDisplacementMap = 36,
};

// What the properties of the classes are; each class lists its own in
// binding order.
enum Property {
  // One set of names for all classes, so that a getter or setter can be shared; the position of a
  // property within a class's own list, not its value here, decides its native index.
  kDistance, kAngle, kColor, kAlpha, kQuality, kInner, kKnockout, kBlurX, kBlurY, kStrength, kHideObject,
  kHighlightColor, kHighlightAlpha, kShadowColor, kShadowAlpha, kType, kColors, kAlphas, kRatios,
  kMatrixX, kMatrixY, kMatrix, kDivisor, kBias, kPreserveAlpha, kClamp,
  kMapBitmap, kMapPoint, kComponentX, kComponentY, kScaleX, kScaleY, kMode,
};

// Order is binding: kAngle stands at position 1, so its getter is method 3 and its setter method
// 4. Inserting an entry would shift all those after it.
constexpr Property kDropShadowProperties[] = {kDistance, kAngle,    kColor, kAlpha,    kQuality,   kInner,
                                              kKnockout, kBlurX,    kBlurY, kStrength, kHideObject};
constexpr Property kBlurProperties[] = {kBlurX, kBlurY, kQuality};
constexpr Property kGlowProperties[] = {kColor, kAlpha, kQuality, kInner, kKnockout, kBlurX, kBlurY, kStrength};
constexpr Property kBevelProperties[] = {kDistance,   kAngle,   kHighlightColor, kHighlightAlpha, kShadowColor, kShadowAlpha,
                                         kQuality,    kStrength, kKnockout,      kBlurX,          kBlurY,       kType};
// Shared by gradient glow and gradient bevel, which have the same properties in the same table.
constexpr Property kGradientProperties[] = {kDistance, kAngle,   kColors,   kAlphas,   kRatios, kBlurX,
                                            kBlurY,    kQuality, kStrength, kKnockout, kType};
constexpr Property kConvolutionProperties[] = {kMatrixX, kMatrixY, kMatrix, kDivisor, kBias,
                                               kPreserveAlpha, kClamp, kColor, kAlpha};
constexpr Property kColorMatrixProperties[] = {kMatrix};
constexpr Property kDisplacementProperties[] = {kMapBitmap, kMapPoint, kComponentX,
                                                kComponentY, kScaleX, kScaleY, kMode, kColor, kAlpha};

// The constructors' argument lists.
constexpr Property kDropShadowArguments[] = {kDistance, kAngle,    kColor,    kAlpha, kBlurX,    kBlurY,
                                             kStrength, kQuality,  kInner,    kKnockout, kHideObject};
// Argument order differs from property order: strength is the fifth argument here but the last
// property of the class. The two lists are therefore kept apart.
constexpr Property kGlowArguments[] = {kColor, kAlpha, kBlurX, kBlurY, kStrength, kQuality, kInner, kKnockout};
constexpr Property kBevelArguments[] = {kDistance, kAngle,    kHighlightColor, kHighlightAlpha, kShadowColor, kShadowAlpha,
                                        kBlurX,    kBlurY,    kStrength,       kQuality,        kType,        kKnockout};
constexpr Property kGradientArguments[] = {kDistance, kAngle,    kColors,  kAlphas, kRatios,  kBlurX,
                                           kBlurY,    kStrength, kQuality, kType,   kKnockout};

// A view of one of the constant arrays above; it owns nothing.
struct PropertyList {
  const Property* items;
  int count;
};
template <size_t N>
constexpr PropertyList Props(const Property (&items)[N]) {
  // The count is deduced from the array, so it cannot drift from the list.
  return {items, int(N)};
}

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// A number clamped to 0..1 as an alpha byte (NaN 0).
uint32_t AlphaByte(double v) {
  // Written as a negated comparison so that NaN, for which each comparison is false, ends here
  // too.
  if (!(v > 0)) return 0;
  if (v > 1) v = 1;
  // Truncates instead of rounding: 0.5 gives 127, which reads back as about 0.498.
  return uint32_t(v * 255);
}
// The bevel form: times 255 first, the product clamped.
uint32_t BevelAlphaByte(double v) {
  v *= 255;
  if (!(v > 0)) return 0;
  return v > 255 ? 255u : uint32_t(v);
}
// Blur sizes keep to 0..255; a size that is no number becomes 0, so that
// no filter rectangle is computed from one.
double BlurSize(double v) { return std::isnan(v) ? 0 : ClampDouble(v, 0, 255); }
int32_t Strength(double v) {
  // Strength is held in 1/256 steps: 1.5 becomes 384. The cap of 65280 is 255 * 256, and NaN or
  // negative input gives 0.
  v = std::trunc(v * 256);
  if (!(v > 0)) return 0;
  return v > 65280 ? 65280 : int32_t(v);
}
// Whole turns are removed and the sign is kept: 450 gives the radians of 90, and -90 stays
// negative.
double DegreesToRadians(double degrees) { return std::fmod(degrees, 360.0) * kPi / 180.0; }

// Bundles the call with its player, so that the property functions can convert script values and
// set results in short form. It borrows both, so it must not outlive the call.
class FilterCall {
 public:
  explicit FilterCall(NativeCall* call) : call_(call), player_(*call->player) {}
  Player& player() { return player_; }
  double Number(ScriptValue v) { return ValueToNumber(player_, v.LookThrough()); }
  int32_t Int(ScriptValue v) { return ValueToInt32(player_, v.LookThrough()); }
  bool Bool(ScriptValue v) { return ToBoolean(player_, v.LookThrough()); }
  void ResultNumber(double d) { call_->result.SetNumber(player_, d); }
  void ResultInt(int32_t n) { call_->result.SetInt(player_, n); }
  void ResultBool(bool b) { call_->result.SetBool(b); }
  void ResultString(const char* text) {
    call_->result.SetStringForVersion(player_, text, player_.GetCurrentVersion());
  }
  NativeCall* call() { return call_; }

 private:
  NativeCall* call_;
  Player& player_;
};

// Replaces the colour and keeps the alpha byte: 0x80FFFFFF with 0x123456 gives 0x80123456.
// WithAlpha does the reverse and expects an alpha of at most 255.
uint32_t WithRgb(uint32_t colour, int32_t rgb) { return (colour & 0xFF000000u) | (uint32_t(rgb) & 0x00FFFFFFu); }
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; }

// The two flags encode three names: inner alone is "inner", neither is "outer", and onTop gives
// "full" whatever inner says.
const char* TypeName(const ShadowParameters& s) {
  if (s.inner && !s.onTop) return "inner";
  if (!s.inner && !s.onTop) return "outer";
  return "full";
}

// The comparison is case-sensitive. Text other than "inner" and "outer", or no text, selects
// "full". Both flags are set in each branch, so nothing of the earlier type remains.
void SetType(FilterCall& c, ScriptValue v, ShadowParameters* s) {
  char* text = ValueToCString(c.player(), v.LookThrough());
  if (text != nullptr && std::strcmp(text, "inner") == 0) {
    s->inner = true;
    s->onTop = false;
  } else if (text != nullptr && std::strcmp(text, "outer") == 0) {
    s->inner = false;
    s->onTop = false;
  } else {
    s->inner = false;
    s->onTop = true;
  }
  MemFree(text);
}

// Gradient stops: colours are movie colour words, red in the low byte.
uint32_t StopRgb(uint32_t word) { return (word & 255) << 16 | ((word >> 8) & 255) << 8 | ((word >> 16) & 255); }

// Builds a new script array from the stops. Colour and alpha share one word per stop, so the
// property decides which part is taken out; ratios have an array of their own.
void GradientArrayGet(FilterCall& c, const GradientFilter& g, Property p) {
  ScriptObject* array = NewArrayObject(c.player(), uint32_t(g.stopCount));
  if (array == nullptr) return;
  c.call()->result.SetObject(c.player(), array);
  // Bounded by the array size as well as by the count, so a count that is too large cannot read
  // past the stops.
  for (int i = 0; i < g.stopCount && i < GradientFilter::kMaxStops; ++i) {
    ScriptValue v;
    if (p == kColors) v.SetInt(c.player(), int32_t(StopRgb(g.colors[i])));
    else if (p == kAlphas) v.SetNumber(c.player(), (g.colors[i] >> 24) / 255.0);
    else v.SetInt(c.player(), g.ratios[i]);
    array->AppendElement(c.player(), v, 0);
    v.Release();
  }
}

// Setting colours decides how many stops there are, so it has to come before alphas and ratios.
// Alphas never change the count, and ratios can only lower it: 4 colours followed by 3 ratios
// leave 3 stops. A value that is no object changes nothing.
void GradientArraySet(FilterCall& c, GradientFilter* g, Property p, ScriptValue v) {
  v = v.LookThrough();
  if (!v.IsObject()) return;
  ScriptObject* array = v.Object();
  const int32_t length = array->GetLength(c.player());
  auto element = [&](int i) {
    ScriptValue e = ScriptValue::Undefined();
    array->GetElement(c.player(), i, &e);
    return e;
  };
  if (p == kColors) {
    g->stopCount = ClampInt(length, 0, GradientFilter::kMaxStops);
    for (int i = 0; i < g->stopCount; ++i) {
      const uint32_t rgb = uint32_t(c.Int(element(i)));
      // Swaps red and blue into the stored order and keeps the alpha: the script colour 0xFF8000
      // is stored with the low bytes 0x0080FF.
      g->colors[i] = (g->colors[i] & 0xFF000000u) | ((rgb >> 16) & 255) | (rgb & 0xFF00) | (rgb & 255) << 16;
    }
  } else if (p == kAlphas) {
    for (int i = 0; i < g->stopCount; ++i) {
      // Stops beyond the end of the alpha array become opaque.
      uint32_t alpha = 255;
      if (i < length) {
        // This alpha is rounded, unlike in AlphaByte: 0.5 gives 127.5 + 0.5 = 128.
        const double a = c.Number(element(i)) * 255 + 0.5;
        alpha = !(a > 0) ? 0 : a > 255 ? 255 : uint32_t(a);
      }
      g->colors[i] = WithAlpha(g->colors[i], alpha);
    }
  } else {
    g->stopCount = ClampInt(length < g->stopCount ? length : g->stopCount, 0, GradientFilter::kMaxStops);
    for (int i = 0; i < g->stopCount; ++i) g->ratios[i] = uint8_t(ClampInt(c.Int(element(i)), 0, 255));
  }
  // The ramp is derived from the stops, so it has to be rebuilt after each change to them.
  g->BuildRamp();
}

// The shadow family's properties.
void ShadowGet(FilterCall& c, ShadowFilterBase* f, Property p) {
  // Drop shadow, glow, bevel and the gradient filters share these parameters. Values are turned
  // back into script units here: radians to degrees, alpha bytes to 0..1 and strength from 1/256
  // steps.
  ShadowParameters& s = f->shadow;
  switch (p) {
    case kDistance: return c.ResultNumber(s.distance);
    case kAngle: return c.ResultNumber(s.angle * kRadiansToDegrees);
    // The highlight colour of a bevel lives in the same field as the plain colour of the other
    // filters; only the shadow colour has a field of its own.
    case kColor: case kHighlightColor: return c.ResultInt(int32_t(f->color & 0x00FFFFFFu));
    case kShadowColor: return c.ResultInt(int32_t(f->shadowColor & 0x00FFFFFFu));
    case kAlpha: case kHighlightAlpha: return c.ResultNumber((f->color >> 24) / 255.0);
    case kShadowAlpha: return c.ResultNumber((f->shadowColor >> 24) / 255.0);
    case kQuality: return c.ResultInt(s.passes);
    case kInner: return c.ResultBool(s.inner);
    case kKnockout: return c.ResultBool(s.knockout);
    case kBlurX: return c.ResultNumber(s.blurX);
    case kBlurY: return c.ResultNumber(s.blurY);
    case kStrength: return c.ResultNumber(s.strength / 256.0);
    // The filter stores the opposite of the script property: hideObject true means that the source
    // is not composited. ShadowSet inverts it in the same way.
    case kHideObject: return c.ResultBool(!s.compositeSource);
    case kType: return c.ResultString(TypeName(s));
    case kColors: case kAlphas: case kRatios:
      // The cast holds because only the property list of the gradient classes contains these
      // three.
      return GradientArrayGet(c, *static_cast<GradientFilter*>(f), p);
    default: return;
  }
}

void ShadowSet(FilterCall& c, ShadowFilterBase* f, Property p, ScriptValue v) {
  // Counterpart of ShadowGet. Values are limited before they are stored, so what a script reads
  // back can differ from what it set, such as a quality of 20 that becomes 15.
  ShadowParameters& s = f->shadow;
  switch (p) {
    case kDistance: s.distance = c.Number(v); return;
    case kAngle: s.angle = DegreesToRadians(c.Number(v)); return;
    case kColor: case kHighlightColor: f->color = WithRgb(f->color, c.Int(v)); return;
    case kShadowColor: f->shadowColor = WithRgb(f->shadowColor, c.Int(v)); return;
    // The plain alpha and the two bevel alphas go through different helpers: one clamps before
    // multiplying by 255, the other after.
    case kAlpha: f->color = WithAlpha(f->color, AlphaByte(c.Number(v))); return;
    case kHighlightAlpha: f->color = WithAlpha(f->color, BevelAlphaByte(c.Number(v))); return;
    case kShadowAlpha: f->shadowColor = WithAlpha(f->shadowColor, BevelAlphaByte(c.Number(v))); return;
    case kQuality: s.passes = ClampInt(c.Int(v), 0, 15); return;
    case kInner: s.inner = c.Bool(v); return;
    case kKnockout: s.knockout = c.Bool(v); return;
    case kBlurX: s.blurX = BlurSize(c.Number(v)); return;
    case kBlurY: s.blurY = BlurSize(c.Number(v)); return;
    case kStrength: s.strength = Strength(c.Number(v)); return;
    case kHideObject: s.compositeSource = !c.Bool(v); return;
    case kType: SetType(c, v, &s); return;
    case kColors: case kAlphas: case kRatios:
      return GradientArraySet(c, static_cast<GradientFilter*>(f), p, v);
    default: return;
  }
}

void BlurGet(FilterCall& c, BlurFilter* f, Property p) {
  if (p == kBlurX) c.ResultNumber(f->blurX);
  else if (p == kBlurY) c.ResultNumber(f->blurY);
  else c.ResultInt(f->passes);
}

void BlurSet(FilterCall& c, BlurFilter* f, Property p, ScriptValue v) {
  if (p == kBlurX) f->blurX = BlurSize(c.Number(v));
  else if (p == kBlurY) f->blurY = BlurSize(c.Number(v));
  else f->passes = ClampInt(c.Int(v), 0, 15);
}

// The matrix resized to columns x rows, each kept value at its row and column.
void ResizeMatrix(ConvolutionFilter* f, int32_t columns, int32_t rows) {
  // The old size is needed to find the values in the old layout once the new size is set.
  const int32_t oldColumns = f->matrixX, oldRows = f->matrixY;
  float* old = f->matrix;
  // Detaching the old buffer keeps it out of reach of SetMatrixSize, so it can be copied from on
  // success and put back on failure.
  f->matrix = nullptr;
  if (!f->SetMatrixSize(columns, rows)) {
    f->matrix = old;
    return;
  }
  // Copies the overlap only. Going from 3 to 4 columns, the value at row 1, column 2 moves from
  // index 1 * 3 + 2 = 5 to 1 * 4 + 2 = 6.
  for (int y = 0; y < rows && y < oldRows; ++y)
    for (int x = 0; x < columns && x < oldColumns; ++x)
      if (old != nullptr) f->matrix[y * columns + x] = old[y * oldColumns + x];
  MemFree(old);
}

void ConvolutionGet(FilterCall& c, ConvolutionFilter* f, Property p) {
  switch (p) {
    case kMatrixX: return c.ResultInt(f->matrixX);
    case kMatrixY: return c.ResultInt(f->matrixY);
    // A filter without a matrix answers with a count of 0, whatever its size fields say.
    case kMatrix: FloatsToScriptArray(c.call(), f->matrix, f->matrix ? f->matrixX * f->matrixY : 0); return;
    case kDivisor: return c.ResultNumber(f->divisor);
    case kBias: return c.ResultNumber(f->bias);
    case kPreserveAlpha: return c.ResultBool(f->preserveAlpha);
    case kClamp: return c.ResultBool(f->clamp);
    case kColor: return c.ResultInt(int32_t(f->color & 0x00FFFFFFu));
    case kAlpha: return c.ResultNumber((f->color >> 24) / 255.0);
    default: return;
  }
}

void ConvolutionSet(FilterCall& c, ConvolutionFilter* f, Property p, ScriptValue v) {
  switch (p) {
    // One side changes and the other is passed on as it is. Both are limited to 15, which keeps
    // the matrix at 225 values or fewer.
    case kMatrixX: return ResizeMatrix(f, ClampInt(c.Int(v), 0, 15), f->matrixY);
    case kMatrixY: return ResizeMatrix(f, f->matrixX, ClampInt(c.Int(v), 0, 15));
    case kMatrix: {
      MemFree(f->matrix);
      f->matrix = nullptr;
      // The size is saved because the fields are zeroed next. They are cleared so that they do not
      // describe the freed buffer while SetMatrixSize makes a new one of the same size.
      const int32_t columns = f->matrixX, rows = f->matrixY;
      f->matrixX = f->matrixY = 0;
      if (f->SetMatrixSize(columns, rows)) ScriptArrayToFloats(c.player(), v, f->matrix, columns * rows);
      return;
    }
    case kDivisor: f->divisor = float(c.Number(v)); return;
    case kBias: f->bias = float(c.Number(v)); return;
    case kPreserveAlpha: f->preserveAlpha = c.Bool(v); return;
    case kClamp: f->clamp = c.Bool(v); return;
    case kColor: f->color = WithRgb(f->color, c.Int(v)); return;
    case kAlpha: f->color = WithAlpha(f->color, AlphaByte(c.Number(v))); return;
    default: return;
  }
}

void ColorMatrixSet(FilterCall& c, ColorMatrixFilter* f, ScriptValue v) {
  // Read into a local array first, so that a value that cannot be read leaves the filter's matrix
  // untouched.
  float values[20];
  if (!ScriptArrayToFloats(c.player(), v, values, 20)) return;
  std::memcpy(f->matrix, values, sizeof(values));
  // Has to follow the copy, since it examines the matrix just stored.
  f->Analyze();
}

// NaN becomes 0 and the rest is kept to -65535..65535, so the stored scale is a finite number.
float DisplacementScale(double v) { return std::isnan(v) ? 0.0f : float(ClampDouble(v, -65535, 65535)); }

void DisplacementGet(FilterCall& c, DisplacementMapFilter* f, Property p) {
  switch (p) {
    case kMapBitmap: {
      BitmapData* map = f->map();
      if (map == nullptr) return;
      // A new BitmapData object that shares the map.
      const double size[2] = {1, 1};
      if (!ConstructScriptClass(c.call(), "vexil.display.BitmapData", size, 2) || !c.call()->result.IsObject()) return;
      // The new object needs its own reference to the map, because its finalizer will release one.
      // Attaching the map then releases the 1 by 1 record that the constructor made as a
      // placeholder.
      map->AddUser(nullptr);
      AttachBitmapDataRecord(c.call()->result.Object(), map);
      return;
    }
    case kMapPoint: NewScriptPoint(c.call(), f->mapPoint.x, f->mapPoint.y); return;
    case kComponentX: return c.ResultInt(f->componentX);
    case kComponentY: return c.ResultInt(f->componentY);
    case kScaleX: return c.ResultNumber(f->scaleX);
    case kScaleY: return c.ResultNumber(f->scaleY);
    case kMode: return c.ResultString(DisplacementMapFilter::ModeName(f->mode));
    case kColor: return c.ResultInt(int32_t(f->color & 0x00FFFFFFu));
    case kAlpha: return c.ResultNumber((f->color >> 24) / 255.0);
    default: return;
  }
}

void DisplacementSet(FilterCall& c, DisplacementMapFilter* f, Property p, ScriptValue v) {
  switch (p) {
    case kMapBitmap:
      // A value that yields no bitmap leaves the present map in place.
      if (BitmapData* map = BitmapDataFromValue(c.call(), v)) f->SetMap(map);
      return;
    case kMapPoint: {
      SPoint point{0, 0};
      // A malformed point, in contrast, resets the map point to (0, 0).
      if (!ReadBitmapPoint(c.call(), v, &point)) point = SPoint{0, 0};
      f->mapPoint = point;
      return;
    }
    // Choosing another component also clears measured, as the scale setters below do not.
    case kComponentX: f->componentX = c.Int(v); f->measured = false; return;
    case kComponentY: f->componentY = c.Int(v); f->measured = false; return;
    case kScaleX: f->scaleX = DisplacementScale(c.Number(v)); return;
    case kScaleY: f->scaleY = DisplacementScale(c.Number(v)); return;
    case kMode: {
      char* text = ValueToCString(c.player(), v.LookThrough());
      f->mode = DisplacementMapFilter::ModeFromText(text);
      MemFree(text);
      return;
    }
    case kColor: f->color = WithRgb(f->color, c.Int(v)); return;
    case kAlpha: f->color = WithAlpha(f->color, AlphaByte(c.Number(v))); return;
    default: return;
  }
}

// The class behind a table and constructor index.
struct FilterClass {
  // The class code an object must have to use the table's accessors; 0 stands for no class.
  uint8_t code;
  PropertyList properties;
};

FilterClass ClassOf(int32_t table, uint8_t objectCode) {
  switch (table) {
    case 1101: return {kCodeDropShadow, Props(kDropShadowProperties)};
    case 1102: return {kCodeBlur, Props(kBlurProperties)};
    case 1103: return {kCodeGlow, Props(kGlowProperties)};
    case 1107: return {kCodeBevel, Props(kBevelProperties)};
    // Two classes share table 1108, so the object's own code picks between them. An object of a
    // foreign class gets the glow code, which differs from its own, and Dispatch then turns it
    // away.
    case 1108: return {objectCode == kCodeGradientBevel ? uint8_t(kCodeGradientBevel) : uint8_t(kCodeGradientGlow),
                       Props(kGradientProperties)};
    case 1109: return {kCodeConvolution, Props(kConvolutionProperties)};
    case 1110: return {kCodeColorMatrix, Props(kColorMatrixProperties)};
    case 1111: return {kCodeDisplacementMap, Props(kDisplacementProperties)};
    default: return {0, {nullptr, 0}};
  }
}

void Get(FilterCall& c, BitmapFilter* f, Property p) {
  // The native filter type selects the getter, and the casts depend on it. The default covers the
  // shadow family, including the gradient filters.
  switch (f->GetType()) {
    case kFilterBlur: return BlurGet(c, static_cast<BlurFilter*>(f), p);
    case kFilterConvolution: return ConvolutionGet(c, static_cast<ConvolutionFilter*>(f), p);
    case kFilterColorMatrix:
      // The colour matrix class has one property, so p need not be looked at.
      FloatsToScriptArray(c.call(), static_cast<ColorMatrixFilter*>(f)->matrix, 20);
      return;
    case kFilterDisplacementMap: return DisplacementGet(c, static_cast<DisplacementMapFilter*>(f), p);
    default: return ShadowGet(c, static_cast<ShadowFilterBase*>(f), p);
  }
}

void Set(FilterCall& c, BitmapFilter* f, Property p, ScriptValue v) {
  // Mirrors Get; a new filter type needs a case in both, or it would be cast to the shadow base.
  switch (f->GetType()) {
    case kFilterBlur: return BlurSet(c, static_cast<BlurFilter*>(f), p, v);
    case kFilterConvolution: return ConvolutionSet(c, static_cast<ConvolutionFilter*>(f), p, v);
    case kFilterColorMatrix: return ColorMatrixSet(c, static_cast<ColorMatrixFilter*>(f), v);
    case kFilterDisplacementMap: return DisplacementSet(c, static_cast<DisplacementMapFilter*>(f), p, v);
    default: return ShadowSet(c, static_cast<ShadowFilterBase*>(f), p, v);
  }
}

// Finalizer of filter objects. Each object is the sole owner of its filter, so it is deleted
// outright, where bitmap records are released by reference.
void DeleteFilter(ScriptObject*, uintptr_t data) { delete reinterpret_cast<BitmapFilter*>(data); }

void AttachFilter(ScriptObject* object, BitmapFilter* filter, uint8_t code) {
  // An object may already hold a filter, for example if its constructor runs again. The old one is
  // fetched first and deleted only after the new one is in place.
  BitmapFilter* old = FilterOfObject(object);
  object->SetNativeData(reinterpret_cast<uintptr_t>(filter));
  object->SetFinalizer(&DeleteFilter);
  object->setClassCode(code);
  delete old;
}

// The arguments given, in order, through the setters.
void SetFromArguments(FilterCall& c, BitmapFilter* f, const Property* order, int count) {
  // Stops at the arguments given, so omitted ones keep the values the filter was created with.
  // Going through Set applies the same limits as assigning the properties.
  for (int i = 0; i < count && i < c.call()->argc; ++i) Set(c, f, order[i], c.call()->argv[i]);
}

// Creates the native filter for a table and applies the constructor arguments. The caller owns the
// result and attaches it with the class code written to code; null means that nothing was made.
BitmapFilter* ConstructFilter(FilterCall& c, int32_t table, int32_t index, uint8_t* code) {
  NativeCall* call = c.call();
  switch (table) {
    case 1101: case 1103: case 1107: {
      const int32_t type = table == 1101 ? kFilterDropShadow : table == 1103 ? kFilterGlow : kFilterBevel;
      auto* f = new ShadowFilter(type);
      if (f == nullptr) return nullptr;
      *code = table == 1101 ? kCodeDropShadow : table == 1103 ? kCodeGlow : kCodeBevel;
      // The counts must match the lengths of the argument lists, which are passed as bare
      // pointers.
      if (table == 1101) SetFromArguments(c, f, kDropShadowArguments, 11);
      else if (table == 1103) SetFromArguments(c, f, kGlowArguments, 8);
      else SetFromArguments(c, f, kBevelArguments, 12);
      return f;
    }
    case 1102: {
      auto* f = new BlurFilter();
      if (f == nullptr) return nullptr;
      *code = kCodeBlur;
      // Blur needs no argument list of its own, since its constructor takes the properties in
      // binding order.
      SetFromArguments(c, f, kBlurProperties, 3);
      return f;
    }
    case 1108: {
      // Both gradient constructors arrive through one table: index 0 makes a glow and index 1000 a
      // bevel.
      const bool bevel = index == 1000;
      auto* f = new GradientFilter(bevel);
      if (f == nullptr) return nullptr;
      *code = bevel ? kCodeGradientBevel : kCodeGradientGlow;
      // The list names colours, then alphas, then ratios, the order GradientArraySet depends on
      // for its stop count.
      SetFromArguments(c, f, kGradientArguments, 11);
      // Builds the ramp even when no gradient array was passed, in which case no setter has done
      // it.
      f->BuildRamp();
      return f;
    }
    case 1109: {
      auto* f = new ConvolutionFilter();
      if (f == nullptr) return nullptr;
      *code = kCodeConvolution;
      if (call->argc == 0) return f;
      const int32_t columns = ClampInt(c.Int(call->argv[0]), 0, 15);
      // Columns given without rows make a matrix with no values.
      const int32_t rows = call->argc >= 2 ? ClampInt(c.Int(call->argv[1]), 0, 15) : 0;
      if (!f->SetMatrixSize(columns, rows)) {
        delete f;
        return nullptr;
      }
      if (call->argc >= 3 && f->matrix != nullptr) ScriptArrayToFloats(c.player(), call->argv[2], f->matrix, columns * rows);
      if (call->argc >= 4) {
        f->divisor = float(c.Number(call->argv[3]));
      } else {
        // Without a divisor argument the sum of the matrix is used, so a 3 by 3 matrix of ones
        // gets 9. A divisor that is passed is stored as it is, even if it is 0.
        float sum = 0;
        for (int i = 0; f->matrix != nullptr && i < columns * rows; ++i) sum += f->matrix[i];
        f->divisor = sum;
      }
      if (call->argc >= 5) f->bias = float(c.Number(call->argv[4]));
      if (call->argc >= 6) f->preserveAlpha = c.Bool(call->argv[5]);
      if (call->argc >= 7) f->clamp = c.Bool(call->argv[6]);
      // The constructor makes the colour opaque, while the property setter keeps the existing
      // alpha. The alpha argument comes after it and replaces the 255.
      if (call->argc >= 8) f->color = uint32_t(c.Int(call->argv[7])) | 0xFF000000u;
      if (call->argc >= 9) f->color = WithAlpha(f->color, AlphaByte(c.Number(call->argv[8])));
      return f;
    }
    case 1110: {
      auto* f = new ColorMatrixFilter();
      if (f == nullptr) return nullptr;
      *code = kCodeColorMatrix;
      if (call->argc >= 1) ColorMatrixSet(c, f, call->argv[0]);
      // Also covers a call without arguments or with an unreadable matrix, where ColorMatrixSet
      // has not analysed anything.
      f->Analyze();
      return f;
    }
    case 1111: {
      auto* f = new DisplacementMapFilter();
      if (f == nullptr) return nullptr;
      *code = kCodeDisplacementMap;
      // mapBitmap, mapPoint, componentX, componentY, scaleX, scaleY, mode, then
      // color with alpha forced to 255 and alpha.
      SetFromArguments(c, f, kDisplacementProperties, call->argc < 7 ? call->argc : 7);
      if (call->argc >= 8) f->color = uint32_t(c.Int(call->argv[7])) | 0xFF000000u;
      if (call->argc >= 9) f->color = WithAlpha(f->color, AlphaByte(c.Number(call->argv[8])));
      return f;
    }
    default:
      return nullptr;
  }
}

void Construct(FilterCall& c, int32_t table) {
  NativeCall* call = c.call();
  // Called as a plain function, a filter class does nothing.
  if (!call->isConstruct || !call->thisValue.IsObject()) return;
  uint8_t code = 0;
  BitmapFilter* filter = ConstructFilter(c, table, call->methodIndex, &code);
  if (filter == nullptr) {
    // A failed construction makes thisValue undefined, except for the colour matrix, whose object
    // is kept without a native filter.
    if (table != 1110) call->thisValue = ScriptValue::Undefined();
    return;
  }
  AttachFilter(call->thisValue.Object(), filter, code);
}

// Common path of the filter tables. Constructor indices go to Construct; other indices are turned
// into a property and a direction, after the object has been checked to belong to the table's
// class.
void Dispatch(NativeCall* call, int32_t table) {
  FilterCall c(call);
  const int32_t index = call->methodIndex;
  if (index == 0 || (table == 1108 && index == 1000)) return Construct(c, table);
  if (!call->thisValue.IsObject()) return;
  ScriptObject* self = call->thisValue.Object();
  const FilterClass cls = ClassOf(table, self->classCode());
  // A getter can be called on an object of another class, say a blur accessor on a glow object.
  // Stopping here keeps p within what the native filter's type supports.
  if (cls.code == 0 || self->classCode() != cls.code) return;
  BitmapFilter* filter = FilterOfObject(self);
  if (filter == nullptr) return;
  // Indices 5 and 6 both give k = 2, the third property; the odd one reads it and the even one
  // writes it.
  const int k = (index - 1) / 2;
  // Guards the array access below against indices outside the class's list.
  if (index < 1 || k >= cls.properties.count) return;
  const Property p = cls.properties.items[k];
  if (index % 2 == 1) {
    Get(c, filter, p);
  } else if (call->argc >= 1) {
    Set(c, filter, p, call->argv[0]);
  }
}

}  // namespace

// The entry points differ only in the table number, from which ConstructFilter and ClassOf choose
// the class.
void DropShadowFilterNatives(NativeCall* call) { Dispatch(call, 1101); }
void BlurFilterNatives(NativeCall* call) { Dispatch(call, 1102); }
void GlowFilterNatives(NativeCall* call) { Dispatch(call, 1103); }
void BevelFilterNatives(NativeCall* call) { Dispatch(call, 1107); }
void GradientFilterNatives(NativeCall* call) { Dispatch(call, 1108); }
void ConvolutionFilterNatives(NativeCall* call) { Dispatch(call, 1109); }
void ColorMatrixFilterNatives(NativeCall* call) { Dispatch(call, 1110); }
void DisplacementMapFilterNatives(NativeCall* call) { Dispatch(call, 1111); }

// Clones any filter object: Clone copies the native part, and a fresh script object receives it.
// Without a native filter or without memory the result is left unset.
void BitmapFilterNatives(NativeCall* call) {
  if (call->methodIndex != 1 || !call->thisValue.IsObject()) return;
  ScriptObject* self = call->thisValue.Object();
  BitmapFilter* filter = FilterOfObject(self);
  if (filter == nullptr) return;
  BitmapFilter* copy = filter->Clone();
  if (copy == nullptr) return;
  Player& player = *call->player;
  ScriptObject* object = NewScriptObject(player, 4);
  if (object == nullptr) {
    // No object owns the copy yet, so it has to be deleted by hand.
    delete copy;
    return;
  }
  call->result.SetObject(player, object);
  ScriptValue prototype = ScriptValue::Undefined();
  // Taking the source's own prototype makes the clone an instance of the same class.
  GetMemberByCName(player, self, "__proto__", &prototype, 0, nullptr);
  object->SetProto(player, prototype, 0);
  // The class code is carried over because Dispatch refuses accessors on an object whose code does
  // not match.
  AttachFilter(object, copy, self->classCode());
}

}  // namespace vxm
