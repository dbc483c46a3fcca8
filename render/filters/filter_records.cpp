/*
 * Gives the concrete filters their default values, deep copies and comparisons. Clone builds a
 * fresh object through the constructor and then copies the fields, including derived tables, so a
 * copy is ready without recomputing them. Equals first matches the type number, then compares the
 * settings and leaves derived data out. The convolution filter alone owns a separate heap block
 * here, managed by SetMatrixSize and its destructor.
 */
#include "render/filters/filter_records.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

template <typename T>
const T* SameType(const BitmapFilter& self, const BitmapFilter& other) {
  // The downcast rests on the type number alone, so a number must not be shared by two unrelated
  // classes.
  return other.GetType() == self.GetType() ? static_cast<const T*>(&other) : nullptr;
}

constexpr double kFortyFiveDegrees = 0.785398163;

}  // namespace

bool ShadowFilterBase::SameShadow(const ShadowFilterBase& other) const {
  return other.type == type && other.color == color && other.shadowColor == shadowColor && other.shadow == shadow;
}

ShadowFilter::ShadowFilter(int32_t filterType) : ShadowFilterBase(filterType) {
  shadow.blurX = shadow.blurY = filterType == kFilterGlow ? 6.0 : 4.0;
  shadow.passes = 1;
  // On the scale where 256 is 1.0, a glow starts at strength 2.0 and the others at 1.0.
  shadow.strength = filterType == kFilterGlow ? 512 : 256;
  shadow.compositeSource = true;
  switch (filterType) {
    case kFilterGlow: color = 0xFFFF0000; break;
    case kFilterBevel:
      color = 0xFFFFFFFF;
      shadow.inner = true;
      // A bevel also needs the angle and distance below; a glow leaves the switch earlier and
      // keeps both at zero, so it spreads evenly.
      [[fallthrough]];
    default:
      shadow.angle = kFortyFiveDegrees;
      shadow.distance = 4.0;
      break;
  }
}

BitmapFilter* ShadowFilter::Clone() const {
  // The constructor's defaults do not survive: the assignments below overwrite color, shadowColor
  // and the whole shadow record.
  auto* copy = new ShadowFilter(type);
  if (copy == nullptr) return nullptr;
  copy->color = color;
  copy->shadowColor = shadowColor;
  copy->shadow = shadow;
  return copy;
}

bool ShadowFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<ShadowFilter>(*this, other);
  return o != nullptr && SameShadow(*o);
}

BitmapFilter* BlurFilter::Clone() const {
  auto* copy = new BlurFilter();
  if (copy == nullptr) return nullptr;
  copy->blurX = blurX;
  copy->blurY = blurY;
  copy->passes = passes;
  return copy;
}

bool BlurFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<BlurFilter>(*this, other);
  return o != nullptr && o->blurX == blurX && o->blurY == blurY && o->passes == passes;
}

GradientFilter::GradientFilter(bool isBevel)
    : ShadowFilterBase(isBevel ? kFilterGradientBevel : kFilterGradientGlow), bevel(isBevel) {
  shadow.blurX = shadow.blurY = 4.0;
  shadow.passes = 1;
  shadow.strength = 256;
  shadow.angle = kFortyFiveDegrees;
  shadow.distance = 4.0;
  shadow.inner = true;
  shadow.compositeSource = true;
}

BitmapFilter* GradientFilter::Clone() const {
  auto* copy = new GradientFilter(bevel);
  if (copy == nullptr) return nullptr;
  copy->color = color;
  copy->shadowColor = shadowColor;
  copy->shadow = shadow;
  copy->stopCount = stopCount;
  std::memcpy(copy->colors, colors, sizeof(colors));
  std::memcpy(copy->ratios, ratios, sizeof(ratios));
  // The ramp travels with its stops, so the clone can draw without another BuildRamp.
  std::memcpy(copy->ramp, ramp, sizeof(ramp));
  return copy;
}

bool GradientFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<GradientFilter>(*this, other);
  if (o == nullptr || !SameShadow(*o) || o->stopCount != stopCount) return false;
  // stopCount is a public field and may exceed the arrays, hence the second bound; BuildRamp
  // limits it in the same way. The ramp itself is not compared.
  for (int i = 0; i < stopCount && i < kMaxStops; ++i) {
    if (o->colors[i] != colors[i] || o->ratios[i] != ratios[i]) return false;
  }
  return true;
}

ConvolutionFilter::~ConvolutionFilter() { MemFree(matrix); }

// The old values are always dropped. Pointer and sizes are reset before anything can fail, so a
// false return leaves a consistent 0 x 0 matrix. A zero or negative side is not an error: it
// returns true with no matrix.
bool ConvolutionFilter::SetMatrixSize(int32_t columns, int32_t rows) {
  MemFree(matrix);
  matrix = nullptr;
  matrixX = matrixY = 0;
  if (columns <= 0 || rows <= 0) return true;
  size_t n = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  matrix = static_cast<float*>(MemAlloc(n * sizeof(float)));
  if (matrix == nullptr) return false;
  std::memset(matrix, 0, n * sizeof(float));
  matrixX = columns;
  matrixY = rows;
  return true;
}

BitmapFilter* ConvolutionFilter::Clone() const {
  auto* copy = new ConvolutionFilter();
  if (copy == nullptr) return nullptr;
  // On failure the half-made copy is deleted here, as the caller gets only null.
  if (!copy->SetMatrixSize(matrixX, matrixY)) {
    delete copy;
    return nullptr;
  }
  // An empty matrix clones successfully with a null pointer, so there is nothing to copy.
  if (matrix != nullptr) {
    std::memcpy(copy->matrix, matrix, sizeof(float) * static_cast<size_t>(matrixX) * matrixY);
  }
  copy->divisor = divisor;
  copy->bias = bias;
  copy->color = color;
  copy->clamp = clamp;
  copy->preserveAlpha = preserveAlpha;
  return copy;
}

bool ConvolutionFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<ConvolutionFilter>(*this, other);
  // The sizes must be found equal before the loop below, which indexes both matrices with this
  // filter's dimensions.
  if (o == nullptr || o->matrixX != matrixX || o->matrixY != matrixY || o->divisor != divisor ||
      o->bias != bias || o->color != color || o->clamp != clamp || o->preserveAlpha != preserveAlpha) {
    return false;
  }
  for (int32_t i = 0; i < matrixX * matrixY; ++i) {
    if (o->matrix[i] != matrix[i]) return false;
  }
  return true;
}

ColorMatrixFilter::ColorMatrixFilter() {
  // Rows are five values long, so the diagonal multipliers lie six apart: 0, 6, 12 and 18. Analyze
  // follows because the fixed-point form and its flags depend on the matrix.
  matrix[0] = matrix[6] = matrix[12] = matrix[18] = 1.0f;
  Analyze();
}

BitmapFilter* ColorMatrixFilter::Clone() const {
  auto* copy = new ColorMatrixFilter();
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->matrix, matrix, sizeof(matrix));
  // The results of Analyze are copied with the matrix; the constructor computed them for the
  // identity.
  copy->fixedReady = fixedReady;
  copy->alphaScaleOnly = alphaScaleOnly;
  std::memcpy(copy->fixed, fixed, sizeof(fixed));
  return copy;
}

bool ColorMatrixFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<ColorMatrixFilter>(*this, other);
  if (o == nullptr) return false;
  for (int i = 0; i < 20; ++i) {
    if (o->matrix[i] != matrix[i]) return false;
  }
  return true;
}

}  // namespace vxm
