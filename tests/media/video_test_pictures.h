// RGB test pictures for the video codec tests, and H.263-style pictures
// encoded from them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/video/h263_codec.h"
#include "media/video/rgb_picture.h"

namespace vxm::test {

// A 32-bit picture with a gradient, stripes and a square that moves with
// the frame number.
struct RgbTestPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  RgbPicture picture;

  RgbTestPicture(int w, int h, int frame, int kind = kRgbPicture32) : width(w), height(h) {
    const int bpp = kind == kRgbPicture24 ? 3 : 4;
    bytes.assign(size_t(w) * h * bpp, 0);
    picture = {kind, w, h, 0, w * bpp, bytes.data()};
    const int sx = (frame * 5) % w, sy = (frame * 3) % h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bytes.data() + (size_t(y) * w + x) * bpp;
        const bool square = x >= sx && x < sx + w / 4 && y >= sy && y < sy + h / 4;
        p[0] = uint8_t(square ? 40 : (x * 255) / w);
        p[1] = uint8_t(square ? 220 : ((x + y) / 8 % 2) * 120 + 60);
        p[2] = uint8_t(square ? 250 : (y * 255) / h);
        if (bpp == 4) p[3] = 255;
      }
  }
};

// Pictures of a moving test pattern encoded through the codec entry points,
// the first one a key picture.
inline std::vector<std::vector<uint8_t>> EncodeTestPictures(int width, int height, int count,
                                                            int quality = 80) {
  std::vector<std::vector<uint8_t>> out;
  H263EncoderHandle* encoder = H263Codec::CreateEncoder(width, height);
  if (encoder == nullptr) return out;
  std::vector<uint8_t> buffer(size_t(width) * height * 4 + 4096);
  for (int frame = 0; frame < count; ++frame) {
    RgbTestPicture source(width, height, frame);
    uint32_t size = uint32_t(buffer.size());
    int32_t motion = 0;
    int type = 0;
    if (H263Codec::EncodeFrame(encoder, source.picture, frame == 0, 0, quality, 15.0f, buffer.data(),
                               &size, &motion, &type) != 0)
      break;
    out.emplace_back(buffer.begin(), buffer.begin() + size);
  }
  H263Codec::DestroyEncoder(encoder);
  return out;
}

inline double RgbPsnr(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double sum = 0;
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(a[4 * i + c]) - b[4 * i + c];
      sum += d * d;
    }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * 3.0 * double(pixels) / sum);
}

}  // namespace vxm::test
