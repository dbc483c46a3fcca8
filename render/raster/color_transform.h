// SColorTransform: per-channel 8.8 multipliers and additions applied to
// everything a display object draws, and the channel lookup tables through
// which the rasterizer applies a transform to premultiplied pixels.
#pragma once

#include <cstdint>

#include "render/raster/lane_color.h"

namespace vxm {

struct SColorTransform {
  static constexpr uint32_t kHasMultiply = 1;
  static constexpr uint32_t kHasAdd = 2;

  uint32_t flags = 0;
  int16_t alphaMul = 256, alphaAdd = 0;
  int16_t redMul = 256, redAdd = 0;
  int16_t greenMul = 256, greenAdd = 0;
  int16_t blueMul = 256, blueAdd = 0;

  void SetIdentity();
  void Classify();
  // This transform becomes "inner first, then this".
  void Concat(const SColorTransform& inner);
  bool Equals(const SColorTransform& other) const;
  // word = alpha << 24 | blue << 16 | green << 8 | red.
  uint32_t ApplyToColor(uint32_t word) const;
  void ApplyToPixels(LaneColor* lanes, int n) const;
  // Colour entries of a gradient ramp in the word form above; more than 16
  // entries are first cut to 16.
  void ApplyToRamp(uint32_t* entries, uint8_t* count) const;
  // Scales alpha only, by 0..256, with colour multipliers 256 and no additions.
  bool IsAlphaScaleOnly() const;
};

// Four 256-byte channel tables and how to apply them.
struct ChannelTable {
  static constexpr uint8_t kModePlain = 0;
  static constexpr uint8_t kModePremultiplied = 1;
  static constexpr uint8_t kModeAlphaScale = 3;

  uint8_t red[256], green[256], blue[256], alpha[256];
  uint8_t mode = kModePlain;
  int16_t multipliers[4] = {256, 256, 256, 256};  // lane order blue, green, red, alpha
  int16_t additions[4] = {0, 0, 0, 0};
};

// table[c] = ClampByte((addition * 256 + c * multiplier) >> 8).
void BuildChannelTable(int multiplier, int addition, uint8_t table[256]);
// Builds the table of a transform; layers always use the premultiplied mode.
// forLayer false gives the bitmap-fill mode rule (transparent fill flag).
void BuildTransformTable(const SColorTransform& transform, ChannelTable* table, bool forLayer,
                         bool fillTransparent = false);
void ApplyChannelTables(const ChannelTable& table, LaneColor* lanes, int n);

}  // namespace vxm
