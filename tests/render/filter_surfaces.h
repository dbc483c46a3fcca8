// Small 32-bit pixel surfaces for the filter tests: made from a function of
// the position, read and written pixel by pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "render/pixels/pixel_surface.h"

namespace filtertest {

using Surface = std::unique_ptr<vxm::PixelSurface>;

inline uint32_t& At(vxm::PixelSurface& s, int x, int y) {
  return reinterpret_cast<uint32_t*>(vxm::PixelAddress(s, 0, y))[x];
}

inline Surface Make(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                    int format = vxm::kFormat32Alpha, bool bottomUp = false) {
  auto s = std::make_unique<vxm::PixelSurface>(width, height, format, nullptr,
                                               bottomUp ? vxm::PixelSurface::kFlagBottomUp : 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) At(*s, x, y) = pixel(x, y);
  return s;
}

inline Surface Filled(int width, int height, uint32_t pixel, int format = vxm::kFormat32Alpha) {
  return Make(width, height, [pixel](int, int) { return pixel; }, format);
}

// An opaque square of `colour` on transparency.
inline Surface Square(int width, int height, int x0, int y0, int x1, int y1, uint32_t colour) {
  return Make(width, height, [=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? colour : 0u; });
}

// A random premultiplied pixel (channels never above alpha).
inline uint32_t RandomPremultiplied(std::mt19937& rng) {
  const uint32_t a = rng() & 255;
  uint32_t p = a << 24;
  for (int shift = 0; shift < 24; shift += 8) p |= (a == 0 ? 0 : rng() % (a + 1)) << shift;
  return p;
}

inline std::vector<uint32_t> Pixels(vxm::PixelSurface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) out.push_back(At(s, x, y));
  return out;
}

constexpr double kUnitScale[2] = {1.0, 1.0};

}  // namespace filtertest
