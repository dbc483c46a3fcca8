#include "render/filters/filter_records.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

template <typename T>
const T* SameType(const BitmapFilter& self, const BitmapFilter& other) {
  return other.GetType() == self.GetType() ? static_cast<const T*>(&other) : nullptr;
}

}  // namespace

BitmapFilter* ShadowFilter::Clone() const {
  auto* copy = new ShadowFilter(type);
  if (copy == nullptr) return nullptr;
  copy->color = color;
  copy->shadowColor = shadowColor;
  copy->shadow = shadow;
  return copy;
}

bool ShadowFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<ShadowFilter>(*this, other);
  return o != nullptr && o->color == color && o->shadowColor == shadowColor && o->shadow == shadow;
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

BitmapFilter* GradientFilter::Clone() const {
  auto* copy = new GradientFilter(bevel);
  if (copy == nullptr) return nullptr;
  copy->stopCount = stopCount;
  std::memcpy(copy->colors, colors, sizeof(colors));
  std::memcpy(copy->ratios, ratios, sizeof(ratios));
  copy->shadow = shadow;
  return copy;
}

bool GradientFilter::Equals(const BitmapFilter& other) const {
  const auto* o = SameType<GradientFilter>(*this, other);
  if (o == nullptr || o->stopCount != stopCount || !(o->shadow == shadow)) return false;
  for (int i = 0; i < stopCount && i < kMaxStops; ++i) {
    if (o->colors[i] != colors[i] || o->ratios[i] != ratios[i]) return false;
  }
  return true;
}

ConvolutionFilter::~ConvolutionFilter() { MemFree(matrix); }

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
  if (!copy->SetMatrixSize(matrixX, matrixY)) {
    delete copy;
    return nullptr;
  }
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
  if (o == nullptr || o->matrixX != matrixX || o->matrixY != matrixY || o->divisor != divisor ||
      o->bias != bias || o->color != color || o->clamp != clamp || o->preserveAlpha != preserveAlpha) {
    return false;
  }
  for (int32_t i = 0; i < matrixX * matrixY; ++i) {
    if (o->matrix[i] != matrix[i]) return false;
  }
  return true;
}

BitmapFilter* ColorMatrixFilter::Clone() const {
  auto* copy = new ColorMatrixFilter();
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->matrix, matrix, sizeof(matrix));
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
