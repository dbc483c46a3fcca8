// The concrete filters: the shadow family (drop shadow, glow, bevel and the
// gradient glow and bevel, one engine), blur, convolution and colour matrix.
#pragma once

#include <cstdint>

#include "render/filters/bitmap_filter.h"

namespace vxm {

// Fields shared by drop shadow, glow, bevel and the gradient filters.
struct ShadowParameters {
  double blurX = 0.0;
  double blurY = 0.0;
  double angle = 0.0;     // radians
  double distance = 0.0;  // pixels of the untransformed object
  int32_t strength = 0;   // 256 = 1.0
  int32_t passes = 0;
  bool inner = false;
  bool knockout = false;
  bool compositeSource = false;  // the object itself is part of the output
  bool onTop = false;            // the effect is drawn over the object

  bool operator==(const ShadowParameters&) const = default;
};

// Offsets and margins of a shadow-family filter at a given scale.
struct ShadowGeometry {
  double blurX;  // blur widths in target pixels, not yet raised to 1
  double blurY;
  int32_t offsetX;  // whole-pixel shadow displacement
  int32_t offsetY;
  int32_t fractionX;  // and its 1/256 parts, 0..255
  int32_t fractionY;
  int32_t marginX;  // blur growth on each side
  int32_t marginY;
};

// The engine of the shadow family: the object's alpha (inverted for inner
// effects), blurred, sampled displaced by the shadow offset (two opposite
// samples for bevels), turned into colour by strength and composited with
// the object by the inner, knockout, hide-object and on-top settings.
class ShadowFilterBase : public BitmapFilter {
 public:
  explicit ShadowFilterBase(int32_t filterType) : type(filterType) {}
  int32_t GetType() const override { return type; }
  void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit, const double scale[2]) const override;
  bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
             const SRect* bounds, const double scale[2]) override;
  ShadowGeometry Geometry(const double scale[2]) const;
  bool IsBevel() const { return type == kFilterBevel || type == kFilterGradientBevel; }

  int32_t type;
  uint32_t color = 0xFF000000;        // 0xAARRGGBB; a bevel's highlight
  uint32_t shadowColor = 0xFF000000;  // a bevel's shadow
  ShadowParameters shadow;

 protected:
  // The 256 premultiplied effect colours of the gradient forms; null for
  // the one- and two-colour forms.
  virtual const uint32_t* Ramp() const { return nullptr; }
  bool SameShadow(const ShadowFilterBase& other) const;
};

// Types 0 (drop shadow), 2 (glow) and 3 (bevel); made with the defaults of
// their script constructors.
class ShadowFilter : public ShadowFilterBase {
 public:
  explicit ShadowFilter(int32_t filterType);
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
};

class BlurFilter : public BitmapFilter {
 public:
  int32_t GetType() const override { return kFilterBlur; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
  void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit, const double scale[2]) const override;
  bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
             const SRect* bounds, const double scale[2]) override;
  // Blurs sourceRect of source into target at targetPoint (source and target
  // may be one surface).
  void BlurRect(PixelSurface* source, const SRect& sourceRect, PixelSurface* target, const SPoint& targetPoint,
                const double scale[2]) const;

  double blurX = 4.0;
  double blurY = 4.0;
  int32_t passes = 1;
};

// Types 4 (glow form) and 7 (bevel form): the effect colour comes from a
// ramp of the stops. Stop colours in the movie's colour word (red in the low
// byte .. alpha in the top byte).
class GradientFilter : public ShadowFilterBase {
 public:
  static constexpr int kMaxStops = 16;
  explicit GradientFilter(bool isBevel);
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
  // The ramp from the stops (straight interpolation of the stored colours).
  void BuildRamp();

  bool bevel;
  int32_t stopCount = 0;
  uint32_t colors[kMaxStops] = {};
  uint8_t ratios[kMaxStops] = {};
  uint32_t ramp[257] = {};  // premultiplied 0xAARRGGBB; entries 0..255 are used

 protected:
  const uint32_t* Ramp() const override { return ramp; }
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
  void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit, const double scale[2]) const override;
  bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
             const SRect* bounds, const double scale[2]) override;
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
  ColorMatrixFilter();  // the identity
  int32_t GetType() const override { return kFilterColorMatrix; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
  void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit, const double scale[2]) const override;
  bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
             const SRect* bounds, const double scale[2]) override;
  // Finds the fast forms of the matrix; after every change of it.
  void Analyze();

  float matrix[20] = {};  // red, green, blue, alpha rows: four multipliers and an offset each
  bool fixedReady = false;
  bool alphaScaleOnly = false;
  // Multipliers x 2048: group k for input channel k (red, green, blue,
  // alpha), each for the outputs blue, green, red, alpha; then the offsets
  // x 4 + 2 for blue, green, red, alpha.
  int16_t fixed[20] = {};
};

}  // namespace vxm
