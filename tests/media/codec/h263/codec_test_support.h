// Synthetic pictures and helpers shared by the codec tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/codec/h263/h263_encoder.h"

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

// A camera-like picture: a textured scene panned by (1.5, 0.5) samples a
// frame, so that half-sample vectors appear, with fixed texture and
// `temporalNoise` (0..) of fresh noise each frame.
struct PanningScene {
  int temporalNoise = 0;

  void Fill(YuvPicture* p, int width, int height, int frame) const {
    p->width = width;
    p->height = height;
    p->y.assign(size_t(width) * height, 0);
    p->u.assign(size_t(width / 2) * (height / 2), 0);
    p->v.assign(p->u.size(), 0);
    const double px = frame * 1.5, py = frame * 0.5;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        const double x = c + px, y = r + py;
        const int texture = int(Hash(uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) & 15) - 8;
        double value = 120 + 45 * std::sin(0.11 * x) * std::cos(0.07 * y) +
                       30 * std::sin(0.023 * (x + y)) + texture + Noise(r, c, frame);
        p->y[size_t(r) * width + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    for (int r = 0; r < height / 2; ++r)
      for (int c = 0; c < width / 2; ++c) {
        p->u[size_t(r) * (width / 2) + c] = static_cast<uint8_t>(128 + 30 * std::sin(0.03 * (2 * c + px)));
        p->v[size_t(r) * (width / 2) + c] = static_cast<uint8_t>(128 + 30 * std::cos(0.025 * (2 * r + py)));
      }
    p->planes[0] = p->y.data();
    p->planes[1] = p->u.data();
    p->planes[2] = p->v.data();
  }

 private:
  static uint32_t Hash(uint32_t n) {
    n ^= n >> 13;
    n *= 0x5bd1e995u;
    return n ^ (n >> 15);
  }
  int Noise(int r, int c, int frame) const {
    if (temporalNoise == 0) return 0;
    const uint32_t n = Hash(uint32_t(r * 7919 + c) * 2654435761u + uint32_t(frame) * 97u);
    return int(n % uint32_t(2 * temporalNoise + 1)) - temporalNoise;
  }
};

// `frames` pictures of the panning scene from our own encoder, a key picture
// every 30, at about `bytesPerPicture` each, asking for the post-filter.
inline std::vector<std::vector<uint8_t>> EncodePanningStream(int width, int height, int frames,
                                                             int bytesPerPicture,
                                                             int temporalNoise) {
  H263Encoder* encoder = nullptr;
  std::vector<std::vector<uint8_t>> stream;
  if (H263Encoder::Create(&encoder, width, height) != 0) return stream;
  H263Encoder::SetDeblockingFlag(encoder, 1);
  const PanningScene scene{temporalNoise};
  YuvPicture picture;
  std::vector<uint8_t> out(size_t(width) * height * 4 + 1024);
  for (int f = 0; f < frames; ++f) {
    scene.Fill(&picture, width, height, f);
    uint32_t size = static_cast<uint32_t>(out.size());
    int type = 0;
    encoder->EncodePicture(picture.planes, f % 30 == 0, bytesPerPicture, 50, 30.0f, out.data(),
                           &size, nullptr, nullptr, nullptr, nullptr, &type);
    stream.emplace_back(out.begin(), out.begin() + size);
  }
  H263Encoder::Destroy(encoder);
  return stream;
}

inline double Psnr(double squaredErrorSum, size_t count) {
  if (squaredErrorSum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(count) / squaredErrorSum);
}

}  // namespace vxm::test
