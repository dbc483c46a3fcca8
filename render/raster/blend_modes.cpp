/*
 * Combines a source pixel with the destination pixel below it, lane by lane, by a mode code.
 * BlendSpan calls BlendPixel for each pixel; BlendPixel then scales the destination, adds with
 * saturation, runs Lane on each colour, or falls back to Over. The formulas work on premultiplied
 * lanes of 0..255 and keep no state.
 */
#include "render/raster/blend_modes.h"

#include <algorithm>

namespace vxm {

// Indexed by BlendMode value, so the order must follow the enum.
const char* const kBlendModeNames[kBlendModeCount] = {
    "opaque", "normal",   "layer", "multiply", "screen", "lighten", "darken",   "difference",
    "add",    "subtract", "invert", "alpha",   "erase",  "overlay", "hardlight"};

namespace {

// x / 255, rounding toward minus infinity for negative x.
inline int D(int x) { return (x + 1 + (x >> 8)) >> 8; }

// Both forms add the uncovered parts of s and d; the first is the screen half, the second the
// multiply half. With s = 100, d = 200 and both alphas 255, the first gives D(-28525) + 300 = -112
// + 300 = 188.
inline int Overlay(int s, int d, int sa, int da, bool firstForm) {
  if (firstForm) return D((sa - 2 * s) * d + (s - sa) * da) + s + d;
  return D((2 * d - da + 255) * s + (255 - sa) * d);
}

inline int Lane(int mode, int s, int d, int sa, int da) {
  switch (mode) {
    case kBlendMultiply: return D(s * (d + 255 - da) + d * (255 - sa));
    case kBlendScreen: return s + d - D(s * d);
    case kBlendLighten: return std::max(s + D((255 - sa) * d), d + D((255 - da) * s));
    case kBlendDarken: return std::min(s + D((255 - sa) * d), d + D((255 - da) * s));
    case kBlendDifference: return s + d - 2 * D(std::min(s * da, d * sa));
    case kBlendSubtract: return std::max(0, d - s);
    // Only the source's alpha counts here: at sa = 255, d = 40 becomes 40 + 255 - 80 = 215.
    case kBlendInvert: return d + sa - 2 * D(d * sa);
    case kBlendOverlay: return Overlay(s, d, sa, da, d > da / 2);
    case kBlendHardlight: return Overlay(s, d, sa, da, s > sa / 2);
    default: return 0;
  }
}

// Multiplies two lanes per word; k of at most 256 keeps the low lane from carrying into the high
// one.
inline LaneColor ScaleAll(LaneColor d, uint32_t k) {
  return LaneColor{((d.bg * k) >> 8) & kLaneMask, ((d.ra * k) >> 8) & kLaneMask};
}

inline uint32_t Clamp(int v) { return uint32_t(ClampByte(v)); }

}  // namespace

LaneColor BlendPixel(LaneColor src, LaneColor dst, uint8_t mode) {
  const int sa = int(src.Alpha()), da = int(dst.Alpha());
  switch (mode) {
    case kBlendAdd:
      return LaneColor::Make(std::min(255u, src.Blue() + dst.Blue()), std::min(255u, src.Green() + dst.Green()),
                             std::min(255u, src.Red() + dst.Red()), std::min(255u, src.Alpha() + dst.Alpha()));
    // Maps 255 to 256 and leaves smaller alphas unchanged, so an opaque source keeps the
    // destination exactly.
    case kBlendAlpha: return ScaleAll(dst, uint32_t((257 * sa + 1) / 256));
    case kBlendErase: return ScaleAll(dst, uint32_t((257 * (255 - sa) + 1) / 256));
    case kBlendMultiply:
    case kBlendScreen:
    case kBlendLighten:
    case kBlendDarken:
    case kBlendDifference:
    case kBlendSubtract:
    case kBlendInvert:
    case kBlendOverlay:
    case kBlendHardlight: {
      uint32_t alpha = mode == kBlendSubtract ? std::min(255, sa + da)
                       : da == 255            ? 255u
                                              : Clamp(sa + D((255 - sa) * da));
      return LaneColor::Make(Clamp(Lane(mode, int(src.Blue()), int(dst.Blue()), sa, da)),
                             Clamp(Lane(mode, int(src.Green()), int(dst.Green()), sa, da)),
                             Clamp(Lane(mode, int(src.Red()), int(dst.Red()), sa, da)), alpha);
    }
    // Opaque, normal, layer and unknown codes end here.
    default: return Over(src, dst);
  }
}

void BlendSpan(const LaneColor* source, LaneColor* destination, int n, uint8_t mode, bool oneColour) {
  if (oneColour) {
    // Read even when n is 0, so source must point to a pixel.
    const LaneColor s = *source;
    for (int i = 0; i < n; ++i) destination[i] = BlendPixel(s, destination[i], mode);
  } else {
    for (int i = 0; i < n; ++i) destination[i] = BlendPixel(source[i], destination[i], mode);
  }
}

}  // namespace vxm
