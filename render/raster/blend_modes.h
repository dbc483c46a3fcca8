// Blend modes of display objects and the per-pixel formulas that combine a
// layer with what lies below it.
#pragma once

#include <cstdint>

#include "render/raster/lane_color.h"

namespace vxm {

enum BlendMode : uint8_t {
  kBlendOpaque = 0,
  kBlendNormal = 1,
  kBlendLayer = 2,
  kBlendMultiply = 3,
  kBlendScreen = 4,
  kBlendLighten = 5,
  kBlendDarken = 6,
  kBlendDifference = 7,
  kBlendAdd = 8,
  kBlendSubtract = 9,
  kBlendInvert = 10,
  kBlendAlpha = 11,
  kBlendErase = 12,
  kBlendOverlay = 13,
  kBlendHardlight = 14,
};

constexpr int kBlendModeCount = 15;
// Script names by code: "opaque", "normal", "layer", "multiply", ...
extern const char* const kBlendModeNames[kBlendModeCount];

// source blended onto destination by mode.
LaneColor BlendPixel(LaneColor source, LaneColor destination, uint8_t mode);
// n destination pixels; n source pixels, or one when sourceIsOneColour.
void BlendSpan(const LaneColor* source, LaneColor* destination, int n, uint8_t mode, bool sourceIsOneColour);

}  // namespace vxm
