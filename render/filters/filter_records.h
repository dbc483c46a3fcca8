// The concrete filters as their parameters: the shadow family (drop shadow,
// glow, bevel), blur, gradient glow and bevel, convolution, colour matrix.
#pragma once

#include <cstdint>

#include "render/filters/bitmap_filter.h"

namespace vxm {

// Fields shared by drop shadow, glow, bevel and the gradient filters.
struct ShadowParameters {
  double blurX = 0.0;
  double blurY = 0.0;
  double angle = 0.0;     // radians
  double distance = 0.0;
  int32_t strength = 0;   // 256 = 1.0
  int32_t passes = 0;
  bool inner = false;
  bool knockout = false;
  bool compositeSource = false;
  bool onTop = false;

  bool operator==(const ShadowParameters&) const = default;
};

// Types 0 (drop shadow), 2 (glow) and 3 (bevel). Colours are 0xAARRGGBB;
// a bevel's highlight is `color`, its shadow `shadowColor`.
class ShadowFilter : public BitmapFilter {
 public:
  explicit ShadowFilter(int32_t filterType) : type(filterType) {}
  int32_t GetType() const override { return type; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;

  int32_t type;
  uint32_t color = 0;
  uint32_t shadowColor = 0;
  ShadowParameters shadow;
};

class BlurFilter : public BitmapFilter {
 public:
  int32_t GetType() const override { return kFilterBlur; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;

  double blurX = 0.0;
  double blurY = 0.0;
  int32_t passes = 0;
};

// Types 4 (glow form) and 7 (bevel form). Stop colours in the movie's
// colour word (red in the low byte .. alpha in the top byte).
class GradientFilter : public BitmapFilter {
 public:
  static constexpr int kMaxStops = 16;
  explicit GradientFilter(bool isBevel) : bevel(isBevel) {}
  int32_t GetType() const override { return bevel ? kFilterGradientBevel : kFilterGradientGlow; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;

  bool bevel;
  int32_t stopCount = 0;
  uint32_t colors[kMaxStops] = {};
  uint8_t ratios[kMaxStops] = {};
  ShadowParameters shadow;
};

class ConvolutionFilter : public BitmapFilter {
 public:
  ConvolutionFilter() = default;
  ~ConvolutionFilter() override;
  ConvolutionFilter(const ConvolutionFilter&) = delete;
  ConvolutionFilter& operator=(const ConvolutionFilter&) = delete;
  int32_t GetType() const override { return kFilterConvolution; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
  // Makes room for columns x rows values (zeroed); false without memory.
  bool SetMatrixSize(int32_t columns, int32_t rows);

  int32_t matrixX = 0;
  int32_t matrixY = 0;
  float* matrix = nullptr;  // matrixX * matrixY values, row by row (MemAlloc)
  float divisor = 1.0f;
  float bias = 0.0f;
  uint32_t color = 0;
  bool clamp = true;
  bool preserveAlpha = true;
};

class ColorMatrixFilter : public BitmapFilter {
 public:
  int32_t GetType() const override { return kFilterColorMatrix; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;

  float matrix[20] = {};
};

}  // namespace vxm
