/*
 * Checks the conversion of 4:2:0 YUV pictures to 32-bit ARGB in two stages. The scalar YuvToArgb
 * is first held against a separately written integer formula for all 16.7 million triples; the
 * tests of the frame and span converters then take the scalar functions as their reference. A
 * failure in the first stage therefore makes the later results meaningless. Planes supplies random
 * samples with padded strides, and Output describes a pixel buffer as either top-down or
 * bottom-up.
 */
#include "media/codec/yuv_to_argb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vxm {
namespace {

// Rounds towards minus infinity, where the built-in division rounds towards zero; b must be
// positive. For y = 15 the luma term is FloorDiv(-149, 2) = -75, not -74.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The transform written independently: 74.5 (Y - 16) rounded down, then
// sixty-fourths rounded down.
uint32_t Reference(int y, int u, int v) {
  const int yp = FloorDiv(149 * (y - 16), 2);
  const int r = Clamp(FloorDiv(yp + 102 * (v - 128), 64));
  const int g = Clamp(FloorDiv(yp - 25 * (u - 128) - 52 * (v - 128), 64));
  const int b = Clamp(FloorDiv(yp + 129 * (u - 128), 64));
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

TEST(YuvToArgb, ScalarFormulaHoldsForEveryTriple) {
  // ASSERT ends the test at the first wrong triple, which keeps a systematic error from printing
  // millions of failures.
  for (int y = 0; y < 256; ++y)
    for (int u = 0; u < 256; ++u)
      for (int v = 0; v < 256; ++v)
        ASSERT_EQ(YuvToArgb(y, u, v), Reference(y, u, v)) << y << " " << u << " " << v;
}

TEST(YuvToArgb, KnownColours) {
  EXPECT_EQ(YuvToArgb(16, 128, 128), 0xFF000000u);
  // With neutral chroma only luma counts: 149 * 219 / 2 rounds down to 16315, and a 64th of that
  // to 254, so this white is 0xFE and not 0xFF.
  EXPECT_EQ(YuvToArgb(235, 128, 128), 0xFFFEFEFEu);
  // Blue overflows here: (17805 + 129 * 127) / 64 is 534, which is clamped to 255.
  EXPECT_EQ(YuvToArgb(255, 255, 128) & 0xFF, 0xFFu);
  // The colour comes out multiplied by alpha: 0xFE at alpha 128 becomes 0x80, and alpha 0 clears
  // the whole word.
  EXPECT_EQ(YuvaToArgb(235, 128, 128, 128), 0x80808080u);
  EXPECT_EQ(YuvaToArgb(235, 128, 128, 0), 0u);
}

// The descriptor points into the caller's vector, which must outlive it and must not be resized
// meanwhile.
VideoOutputDesc Output(std::vector<uint32_t>& pixels, int width, int height, bool flipped) {
  VideoOutputDesc out{kVideoOutput32, width, height, flipped, 0, nullptr};
  uint8_t* base = reinterpret_cast<uint8_t*>(pixels.data());
  // For a flipped picture the first row is the last one in memory and the pitch steps backwards. A
  // 17 x 9 picture gets pitch -68 and starts 544 bytes into the buffer.
  out.pitch = flipped ? -width * 4 : width * 4;
  out.pixels = flipped ? base + size_t(height - 1) * width * 4 : base;
  return out;
}

// Every (Y, U, V) through the frame kernel: a 128 x 2 picture per (U, V) pair
// holds each luma value once.
TEST(YuvToArgb, FrameKernelEqualsScalarForEveryTriple) {
  // Both luma rows share a single chroma row of 64 samples, and sample i has luma i, so pixel i is
  // checked against luma i directly.
  std::vector<uint8_t> y(256), u(64), v(64);
  for (int i = 0; i < 256; ++i) y[i] = static_cast<uint8_t>(i);
  std::vector<uint32_t> pixels(256);
  for (int cu = 0; cu < 256; ++cu)
    for (int cv = 0; cv < 256; ++cv) {
      std::fill(u.begin(), u.end(), static_cast<uint8_t>(cu));
      std::fill(v.begin(), v.end(), static_cast<uint8_t>(cv));
      ConvertYuvFrameToArgbSse(nullptr, 128, 2, 128, 64, y.data(), u.data(), v.data(),
                               Output(pixels, 128, 2, false));
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(pixels[i], YuvToArgb(i, cu, cv)) << i << " " << cu << " " << cv;
    }
}

// The strides exceed the widths so that a converter confusing the two reads wrong samples: width
// 17 gives a luma stride of 20 and a chroma stride of 14. Chroma sizes round up, as an odd last
// row or column still needs its sample.
struct Planes {
  int width, height, lumaStride, chromaStride;
  std::vector<uint8_t> y, u, v, a;
  Planes(int w, int h, uint32_t seed)
      : width(w), height(h), lumaStride(w + 3), chromaStride((w + 1) / 2 + 5) {
    std::mt19937 rng(seed);
    y.resize(size_t(lumaStride) * h);
    a.resize(y.size());
    u.resize(size_t(chromaStride) * ((h + 1) / 2));
    v.resize(u.size());
    for (auto& s : y) s = static_cast<uint8_t>(rng());
    for (auto& s : u) s = static_cast<uint8_t>(rng());
    for (auto& s : v) s = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : rng());
    // One whole 2 x 2 group fully transparent.
    if (w >= 2 && h >= 2) a[0] = a[1] = a[lumaStride] = a[lumaStride + 1] = 0;
  }
};

TEST(YuvToArgb, OddSizesAndNegativePitchConvertEveryPixel) {
  const int sizes[][2] = {{17, 9}, {1, 1}, {8, 2}, {31, 3}, {2, 7}};
  for (const auto& s : sizes) {
    for (int alpha = 0; alpha < 2; ++alpha) {
      Planes p(s[0], s[1], s[0] * 31 + s[1]);
      std::vector<uint32_t> pixels(size_t(s[0]) * s[1], 0x12345678u);
      VideoOutputDesc out = Output(pixels, s[0], s[1], true);
      if (alpha)
        ConvertYuvaFrameToArgbSse(nullptr, s[0], s[1], p.lumaStride, p.chromaStride, p.lumaStride,
                                  p.y.data(), p.u.data(), p.v.data(), p.a.data(), out);
      else
        ConvertYuvFrameToArgbSse(nullptr, s[0], s[1], p.lumaStride, p.chromaStride, p.y.data(),
                                 p.u.data(), p.v.data(), out);
      for (int r = 0; r < s[1]; ++r)
        for (int c = 0; c < s[0]; ++c) {
          const int ci = (r / 2) * p.chromaStride + c / 2, li = r * p.lumaStride + c;
          uint32_t expected = alpha ? YuvaToArgb(p.y[li], p.u[ci], p.v[ci], p.a[li])
                                    : YuvToArgb(p.y[li], p.u[ci], p.v[ci]);
          // Row r is stored at the bottom of the buffer (negative pitch).
          ASSERT_EQ(pixels[size_t(s[1] - 1 - r) * s[0] + c], expected)
              << s[0] << "x" << s[1] << " " << r << "," << c;
        }
      // Planes makes the top left 2 x 2 group transparent where the picture is large enough. Two
      // of its diagonal pixels must be fully zero, with no colour left behind.
      if (alpha && s[0] >= 2 && s[1] >= 2) {
        EXPECT_EQ(pixels[size_t(s[1] - 1) * s[0]], 0u);
        EXPECT_EQ(pixels[size_t(s[1] - 2) * s[0] + 1], 0u);
      }
    }
  }
}

TEST(YuvToArgb, SpansFromEveryStartAndLengthMatchTheScalarForm) {
  Planes p(40, 6, 77);
  // The same sample values widened to 16 bits. The strides are passed unchanged, so they count
  // samples and not bytes.
  std::vector<uint16_t> y16(p.y.begin(), p.y.end()), u16(p.u.begin(), p.u.end()),
      v16(p.v.begin(), p.v.end());
  for (int row = 0; row < 6; ++row)
    for (int x = 0; x < 40; ++x)
      for (int count = 0; x + count <= 40; ++count) {
        // The extra element is a guard behind the span; it also keeps the vector from being empty
        // when count is 0.
        std::vector<uint32_t> a(count + 1, 7), b(count + 1, 7);
        // Positions are 16.16 fixed point. The fractions, 0x8000 for the row here and 0xFFFF for
        // the column below, must be dropped and not rounded: x = 3 with fraction 0xFFFF still
        // starts at column 3.
        ConvertYuvSpan8ToArgbMmx(nullptr, 40, 6, p.lumaStride, p.chromaStride, p.y.data(),
                                 p.u.data(), p.v.data(), a.data(), count, x << 16,
                                 (row << 16) | 0x8000);
        ConvertYuvSpan16ToArgbMmx(nullptr, 40, 6, p.lumaStride, p.chromaStride, y16.data(),
                                  u16.data(), v16.data(), b.data(), count, (x << 16) | 0xFFFF,
                                  row << 16);
        for (int k = 0; k < count; ++k) {
          const int c = x + k;
          uint32_t expected =
              YuvToArgb(p.y[row * p.lumaStride + c], p.u[(row / 2) * p.chromaStride + c / 2],
                        p.v[(row / 2) * p.chromaStride + c / 2]);
          ASSERT_EQ(a[k], expected);
          ASSERT_EQ(b[k], expected);
        }
        ASSERT_EQ(a[count], 7u);  // nothing written past the span
        ASSERT_EQ(b[count], 7u);
      }
}

}  // namespace
}  // namespace vxm
