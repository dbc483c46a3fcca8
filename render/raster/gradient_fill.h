// Gradient fills: the per-fill gradient record, its 257-entry colour ramp
// and the span, point and pixel functions that paint linear, radial and
// focal gradients from it.
#pragma once

#include <cstdint>

#include "core/base/matrix.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_types.h"

namespace vxm {

enum GradientKind : uint32_t {
  kGradientLinear = 16,
  kGradientRadial = 18,
  kGradientFocal = 19,
};

constexpr uint8_t kGradientInterpolationMask = 3;
constexpr uint8_t kGradientLinearRgb = 1;
constexpr uint8_t kGradientSpreadMask = 0xC;
constexpr uint8_t kGradientSpreadReflect = 4;
constexpr uint8_t kGradientSpreadRepeat = 8;
constexpr int kGradientMaxStops = 16;
constexpr int kGradientRampEntries = 257;
constexpr int kGradientFocalLimit = 250;

// One stop colour: red, green, blue, alpha, not premultiplied.
struct GradientColor {
  uint8_t red, green, blue, alpha;
  bool operator==(const GradientColor&) const = default;
};

struct GradientStops {
  uint8_t count = 0;  // at most 16
  uint8_t ratios[kGradientMaxStops] = {};
  GradientColor colors[kGradientMaxStops] = {};
};

// The per-kind data of a gradient fill.
struct GradientRecord {
  uint32_t kind = kGradientLinear;
  // Maps (device x * 256, device y * 256) into the gradient square
  // -2^22..2^22 (16.16 terms; a float matrix is made fixed when prepared).
  SMatrix matrix;
  GradientStops stops;
  const uint32_t* ramp = nullptr;  // 257 premultiplied 0xAARRGGBB words
  uint8_t flags = 0;               // interpolation bits 0..1, spread bits 2..3
  int16_t focalRatio = 0;          // 8.8, on the gradient's x axis
  // Set when the fill is prepared: the focal ratio they were computed
  // for, r (clamped) and 1 / (1 - r * r) of a focal gradient.
  bool focalTermsSet = false;
  int16_t focalTermsRatio = 0;
  double focalR = 0, focalK = 1;
};

// Fills 257 premultiplied entries from the stops; interpolation 1 works in
// linear RGB. Nothing happens without a ramp.
void BuildGradientRamp(uint32_t* ramp, const GradientStops& stops, uint8_t interpolation);
uint8_t SrgbToLinear(uint8_t value);
uint8_t LinearToSrgb(uint8_t value);

// An index before spread, brought into the ramp by the spread flags.
inline int GradientSpread(int index, uint8_t flags) {
  switch (flags & kGradientSpreadMask) {
    case kGradientSpreadReflect:
      if (index & 256) index ^= 255;
      return index & 255;
    case kGradientSpreadRepeat: return index & 255;
    default: return index < 0 ? 0 : index > 256 ? 256 : index;
  }
}

// Makes the fill a gradient fill and returns its (zeroed) record, or null
// when memory ran out.
GradientRecord* AllocGradientRecord(FillRecord* fill);
inline GradientRecord* GradientOf(const FillRecord* fill) { return static_cast<GradientRecord*>(fill->kindData); }

// Span functions: colours of [x1, x2) of the context's current row.
void GradientLinearSpan(FillRecord* fill, int x1, int x2, LaneColor* out);
void GradientRadialSpan(FillRecord* fill, int x1, int x2, LaneColor* out);
void GradientFocalSpan(FillRecord* fill, int x1, int x2, LaneColor* out);
// The span function of the record's kind and spread (plain forms).
void GradientSpan(FillRecord* fill, int x1, int x2, LaneColor* out);
// The colour at pixel x of the current row.
void GradientPointColor(FillRecord* fill, int x, LaneColor* colour);
// The same from a prepared record, with the transform inlined and the focal
// terms computed once (the point-colour function of gradient fills).
void GradientPointColorPrepared(FillRecord* fill, int x, LaneColor* colour);
// Computes the record's focal terms.
void SetGradientFocalTerms(GradientRecord* g);

void PaintGradientSpan(FillRecord* fill, int x1, int x2);
void CompositeGradientOpaque(FillRecord* fill, int x1, int x2, LaneColor* buffer);
void CompositeGradient(FillRecord* fill, int x1, int x2, LaneColor* buffer);

// The single-precision SSE forms (dispatch by kind and spread).
void GradientLinearSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out);
void GradientRadialSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out);
void GradientFocalSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out);
void GradientSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out);
// count pixels of the linear form from position gx, stepping by step.
void GradientLinearRunMmx(const GradientRecord& g, int32_t gx, int32_t step, int count, LaneColor* out);
#if defined(__SSE2__)
// The linear form four pixels a vector (the raster tables' choice with SSE2).
void GradientLinearSpanSse2(FillRecord* fill, int x1, int x2, LaneColor* out);
#endif
void CompositeGradientMmx(FillRecord* fill, int x1, int x2, LaneColor* buffer);
// The pixel function of gradient fills inside blend layers.
void LayeredGradientPixel(FillRecord* fill, int x1, int x2, LaneColor* buffer);

// Preparation of kind 2 (installed into the fill preparers).
bool PrepareGradientFill(FillRecord* fill);
void ReleaseGradientRenderData(FillRecord* fill);

}  // namespace vxm
