// Colour ramps of gradient fills.
#include <cmath>

#include "render/raster/gradient_fill.h"

namespace vxm {

namespace {

struct Channels {
  int red, green, blue, alpha;
};

// Alpha is a plain fraction, not an sRGB value, so it is not converted.
Channels Take(const GradientColor& c, bool linear) {
  if (linear) return {SrgbToLinear(c.red), SrgbToLinear(c.green), SrgbToLinear(c.blue), c.alpha};
  return {c.red, c.green, c.blue, c.alpha};
}

// Stops out of ascending order can put i outside [p, q]; the result is kept
// a byte so that it cannot spill into the neighbouring channel.
int Mix(int next, int prev, int i, int p, int q) {
  // Gives prev at i == p and next at i == q, and needs q > p. From 0 to 255 over p = 0, q = 128,
  // entry 64 gets 255 * 64 / 128 = 127.
  const int v = (next * (i - p) + prev * (q - i)) / (q - p);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

uint8_t SrgbToLinear(uint8_t value) {
  float v = float(value) * (1.0f / 255.0f);
  v = v <= 0.04045f ? v * (1.0f / 12.92f) : std::pow((v + 0.055f) / 1.055f, 2.4f);
  // Truncates: 10 / 12.92 is 0.77, so value 10 becomes 0.
  return uint8_t(v * 255.0f);
}

uint8_t LinearToSrgb(uint8_t value) {
  float v = float(value) * (1.0f / 255.0f);
  v = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return uint8_t(v * 255.0f);
}

void BuildGradientRamp(uint32_t* ramp, const GradientStops& stops, uint8_t interpolation) {
  if (!ramp) return;
  const bool linear = interpolation == kGradientLinearRgb;
  const int count = stops.count < kGradientMaxStops ? stops.count : kGradientMaxStops;
  const GradientColor none{0, 0, 0, 0};
  Channels next = Take(count > 0 ? stops.colors[0] : none, linear);
  // With prev equal to next, the entries up to the first ratio hold the first stop's colour.
  // Without stops the whole ramp is transparent black.
  Channels prev = next;
  int p = 0;
  int q = count > 0 ? stops.ratios[0] : 256;
  int nextStop = 1;
  for (int i = 0; i < kGradientRampEntries; ++i) {
    // Moves on by one stop per entry at most. With two stops at 100, entry 101 has q == p and
    // takes the first one's colour, and entry 102 starts from the second.
    if (i > q) {
      p = q;
      prev = next;
      if (nextStop < count) {
        q = stops.ratios[nextStop];
        next = Take(stops.colors[nextStop], linear);
        ++nextStop;
      } else {
        // next stays the last stop, so the rest of the ramp keeps its colour.
        q = 256;
      }
    }
    Channels e = prev;
    if (q - p > 0) {
      e.red = Mix(next.red, prev.red, i, p, q);
      e.green = Mix(next.green, prev.green, i, p, q);
      e.blue = Mix(next.blue, prev.blue, i, p, q);
      e.alpha = Mix(next.alpha, prev.alpha, i, p, q);
    }
    if (linear) {
      e.red = LinearToSrgb(uint8_t(e.red));
      e.green = LinearToSrgb(uint8_t(e.green));
      e.blue = LinearToSrgb(uint8_t(e.blue));
    }
    if (e.alpha == 0) {
      e.red = e.green = e.blue = 0;
    } else if (e.alpha < 255) {
      // Alpha 127 turns 255 into 255 * 128 / 256 = 127, so a channel does not exceed its alpha.
      e.red = e.red * (e.alpha + 1) / 256;
      e.green = e.green * (e.alpha + 1) / 256;
      e.blue = e.blue * (e.alpha + 1) / 256;
    }
    ramp[i] = uint32_t(e.alpha) << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | uint32_t(e.blue);
  }
}

}  // namespace vxm
