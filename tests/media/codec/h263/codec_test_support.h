// Synthetic pictures and helpers shared by the codec tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vxm::test {

// A moving test pattern in YUV 4:2:0 at the aligned size: diagonal bars, a
// gradient and a bright square that moves by (dx, dy) per frame.
struct YuvPicture {
  int width = 0, height = 0;  // aligned
  std::vector<uint8_t> y, u, v;
  const uint8_t* planes[3] = {};

  void Fill(int alignedWidth, int alignedHeight, int frame) {
    width = alignedWidth;
    height = alignedHeight;
    y.assign(size_t(width) * height, 0);
    u.assign(size_t(width / 2) * (height / 2), 0);
    v.assign(u.size(), 0);
    const int sx = (frame * 3) % width, sy = (frame * 2) % height;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        int value = 40 + ((r + c + frame * 2) / 6 % 2) * 60 + (c * 80) / width;
        if (c >= sx && c < sx + width / 4 && r >= sy && r < sy + height / 4) value = 220;
        y[size_t(r) * width + c] = static_cast<uint8_t>(value);
      }
    for (int r = 0; r < height / 2; ++r)
      for (int c = 0; c < width / 2; ++c) {
        u[size_t(r) * (width / 2) + c] = static_cast<uint8_t>(100 + (c * 50) / (width / 2));
        v[size_t(r) * (width / 2) + c] =
            static_cast<uint8_t>(150 - (r * 40) / (height / 2) + frame % 7);
      }
    planes[0] = y.data();
    planes[1] = u.data();
    planes[2] = v.data();
  }
};

inline double Psnr(double squaredErrorSum, size_t count) {
  if (squaredErrorSum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(count) / squaredErrorSum);
}

}  // namespace vxm::test
