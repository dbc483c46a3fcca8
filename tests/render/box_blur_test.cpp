#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>
#include <vector>

#include "render/filters/box_blur.h"

namespace vxm {
namespace {

struct WeightCase {
  double radius;
  uint32_t length;
  bool eightBit;
  bool copyOnly;
  int32_t inner;
  uint32_t scale, outer, total;
};

TEST(BoxWeights, PrecisionAndOuterTapsFollowTheRadius) {
  const WeightCase cases[] = {
      {1.5, 100, false, false, 0, 64, 16, 96},    // out = (64 p + 16 (left + right)) / 96
      {1.5, 100, true, false, 0, 128, 32, 192},   // one more bit for samples
      {4.0, 100, false, false, 1, 16, 8, 64},     // h = 1.5
      {3.0, 100, false, false, 1, 32, 0, 96},     // whole width: no outer taps
      {200.0, 1000, false, false, 99, 1, 0, 199},
      {300.0, 1000, false, false, 126, 1, 0, 253},   // capped at 254: h = 126.5
      {300.0, 1000, true, false, 126, 1, 0, 253},
      {100.0, 1000, true, false, 49, 2, 1, 200},
      {40.0, 20, false, false, 4, 8, 4, 80},      // capped at half the row
      {1.0, 100, false, true, 0, 0, 0, 0},
      {5.0, 2, false, true, 0, 0, 0, 0},          // half of 2 pixels
      {-3.0, 100, false, true, 0, 0, 0, 0},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.radius);
    const BoxWeights w = ComputeBoxWeights(c.radius, c.length, c.eightBit);
    EXPECT_EQ(w.copyOnly, c.copyOnly);
    if (c.copyOnly) continue;
    EXPECT_EQ(w.inner, c.inner);
    EXPECT_EQ(w.scale, c.scale);
    EXPECT_EQ(w.outer, c.outer);
    EXPECT_EQ(w.total, c.total);
    EXPECT_EQ(w.reciprocal, 1u + (1u << 24) / c.total);
    EXPECT_LT(255u * w.total, 65536u);  // sums fit 16-bit lanes
  }
  EXPECT_TRUE(ComputeBoxWeights(std::nan(""), 100, false).copyOnly);
}

TEST(BoxWeights, ReciprocalQuotientIsTheExactFloorForEveryReachableSum) {
  // Every total weight a radius can give, every sum up to 255 times it.
  std::vector<bool> seen(256, false);
  for (double r = 1.01; r <= 254.0; r += 0.01) {
    for (bool eightBit : {false, true}) {
      const BoxWeights w = ComputeBoxWeights(r, 4096, eightBit);
      ASSERT_LT(w.total, 256u);
      if (seen[w.total]) continue;
      seen[w.total] = true;
      for (uint32_t s = 0; s <= 255 * w.total; ++s) ASSERT_EQ(BoxQuotient(s, w.reciprocal), s / w.total) << w.total;
    }
  }
}

std::vector<uint8_t> RunRows(BoxBlurFunction f, int bytes, const std::vector<uint8_t>& in, uint32_t length,
                             uint32_t rows, double radius, int passes, bool negativeStep) {
  // The transposed output: `rows` bytes-wide columns of `length` pixels.
  std::vector<uint8_t> out(size_t(length) * rows * bytes, 0xCD);
  const int step = int(rows) * bytes;
  uint8_t* target = negativeStep ? out.data() + size_t(length - 1) * step : out.data();
  f(in.data(), int(length) * bytes, target, negativeStep ? -step : step, length, rows, radius, passes);
  return out;
}

TEST(BoxBlurRows, UniformRowsStayUniformAndTransparentRowsStayZero) {
  for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
    const BoxBlurFunction f = kernels->pass32;
    for (uint32_t colour : {0x80402010u, 0u, 0xFFFFFFFFu}) {
      std::vector<uint8_t> in(37 * 5 * 4);
      for (size_t i = 0; i < in.size(); i += 4) std::memcpy(&in[i], &colour, 4);
      const auto out = RunRows(f, 4, in, 37, 5, 6.3, 3, false);
      for (size_t i = 0; i < out.size(); i += 4) {
        uint32_t p;
        std::memcpy(&p, &out[i], 4);
        ASSERT_EQ(p, colour);
      }
    }
  }
}

TEST(BoxBlurRows, OnePassOfRadiusOneAndAHalfWeighsTheNeighbours) {
  // 64 p + 16 (left + right), / 96 truncated; the ends repeat.
  const std::vector<uint8_t> row = {0, 96, 192, 255, 3};
  for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
    const BoxBlurFunction f = kernels->pass8;
    // Eight copies, so that the vector form runs a whole group.
    std::vector<uint8_t> in;
    for (int r = 0; r < 8; ++r) in.insert(in.end(), row.begin(), row.end());
    // Radius 1.5 over 5 samples (one more bit: scale 128, f 32, D 192).
    const auto out = RunRows(f, 1, in, 5, 8, 1.5, 1, false);
    const int expected[5] = {(128 * 0 + 32 * (0 + 96)) / 192, (128 * 96 + 32 * (0 + 192)) / 192,
                             (128 * 192 + 32 * (96 + 255)) / 192, (128 * 255 + 32 * (192 + 3)) / 192,
                             (128 * 3 + 32 * (255 + 3)) / 192};
    for (int x = 0; x < 5; ++x)
      for (int r = 0; r < 8; ++r) EXPECT_EQ(out[size_t(x) * 8 + r], expected[x]) << x;
  }
}

TEST(BoxBlurRows, ARadiusOfOneOrLessOnlyTransposes) {
  std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6};  // 2 rows of 3 samples
  const auto out = RunRows(PlainBoxBlurKernels().pass8, 1, in, 3, 2, 1.0, 2, false);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 4, 2, 5, 3, 6}));
  // A row of two pixels limits any radius to 1.
  const auto two = RunRows(PlainBoxBlurKernels().pass8, 1, {7, 9}, 2, 1, 50.0, 1, false);
  EXPECT_EQ(two, (std::vector<uint8_t>{7, 9}));
}

// Overwrites stretches of whole pixels with bytes of 255, of 0, or near
// either end, between stretches left as they are: window sums reach their
// largest and smallest values, where a division that is off shows.
void AddExtremeRuns(std::mt19937& rng, std::vector<uint8_t>* bytes, size_t pixelBytes) {
  for (size_t i = 0; i < bytes->size();) {
    const size_t end = std::min(bytes->size(), i + pixelBytes * (1 + rng() % 300));
    const uint32_t kind = rng() % 5;  // 0: kept, 1: 255, 2: 0, 3: 224..255, 4: 0..31
    for (size_t k = i; k < end && kind != 0; ++k) {
      (*bytes)[k] = kind == 1 ? 255 : kind == 2 ? 0 : kind == 3 ? uint8_t(224 + rng() % 32) : uint8_t(rng() % 32);
    }
    i = end;
  }
}

// The vector forms this build has and this processor runs.
std::vector<const BoxBlurKernels*> VectorForms() {
  std::vector<const BoxBlurKernels*> forms = RunnableBoxBlurKernels();
  forms.erase(forms.begin());  // the plain form
  return forms;
}

TEST(BoxBlurRows, VectorFormsGiveThePlainBytesOnRandomInput) {
  if (VectorForms().empty()) GTEST_SKIP() << "no vector form in this build";
  for (const BoxBlurKernels* form : VectorForms()) {
    const BoxBlurKernels& simd = *form;
    std::mt19937 rng(32);
    // 217 and 250 give totals (217, 249) that a 16-bit multiply cannot divide exactly.
    const double radii[] = {1.0,  1.2,  1.5,   2.0,   2.75,  4.0,   7.9,   8.0,
                            16.5, 63.3, 127.9, 128.0, 200.0, 217.0, 250.0, 300.0};
    for (int round = 0; round < 80; ++round) {
      const uint32_t length = 1 + rng() % 600, rows = 1 + rng() % 35;
      const double radius = radii[rng() % (sizeof(radii) / sizeof(radii[0]))];
      const int passes = int(rng() % 4);
      const bool negative = (rng() & 1) != 0;
      SCOPED_TRACE(::testing::Message() << length << "x" << rows << " r " << radius << " passes " << passes << " round "
                                          << round);
      // Random bytes, in half the rounds also channels above alpha: the vector
      // form must agree everywhere.
      std::vector<uint8_t> in32(size_t(length) * rows * 4), in8(size_t(length) * rows);
      const bool premultiplied = round % 2 == 0;
      for (size_t i = 0; i < in32.size(); i += 4) {
        const uint8_t alpha = uint8_t(rng());
        for (int c = 0; c < 3; ++c) in32[i + c] = premultiplied ? uint8_t(rng() % (alpha + 1u)) : uint8_t(rng());
        in32[i + 3] = alpha;
      }
      for (auto& b : in8) b = uint8_t(rng());
      if (round % 3 == 2) {
        AddExtremeRuns(rng, &in32, 4);
        AddExtremeRuns(rng, &in8, 1);
      }
      ASSERT_EQ(RunRows(PlainBoxBlurKernels().pass32, 4, in32, length, rows, radius, passes, negative),
                RunRows(simd.pass32, 4, in32, length, rows, radius, passes, negative));
      ASSERT_EQ(RunRows(PlainBoxBlurKernels().pass8, 1, in8, length, rows, radius, passes, negative),
                RunRows(simd.pass8, 1, in8, length, rows, radius, passes, negative));
    }
  }
}

// Every radius up to the largest in quarter steps (every window total the
// weights can make), over rows of random bytes with stretches of 255 and of
// 0: the vector form divides the largest and the smallest sums as the
// plain one does.
TEST(BoxBlurRows, VectorFormsGiveThePlainBytesAtEveryRadius) {
  if (VectorForms().empty()) GTEST_SKIP() << "no vector form in this build";
  for (const BoxBlurKernels* form : VectorForms()) {
    const BoxBlurKernels& simd = *form;
    std::mt19937 rng(254);
    // A strip of eight rows (two of four) and one more.
    constexpr uint32_t kLength = 530, kRows = 9;
    for (double radius = 1.0; radius <= 255.0; radius += 0.25) {
      SCOPED_TRACE(radius);
      std::vector<uint8_t> in32(size_t(kLength) * kRows * 4), in8(size_t(kLength) * kRows);
      for (auto& b : in32) b = uint8_t(rng());
      for (auto& b : in8) b = uint8_t(rng());
      AddExtremeRuns(rng, &in32, 4);
      AddExtremeRuns(rng, &in8, 1);
      const int passes = 1 + int(rng() % 3);
      ASSERT_EQ(RunRows(PlainBoxBlurKernels().pass32, 4, in32, kLength, kRows, radius, passes, false),
                RunRows(simd.pass32, 4, in32, kLength, kRows, radius, passes, false));
      ASSERT_EQ(RunRows(PlainBoxBlurKernels().pass8, 1, in8, kLength, kRows, radius, passes, false),
                RunRows(simd.pass8, 1, in8, kLength, kRows, radius, passes, false));
    }
  }
}

// Both axes through a kernel: width x height pixels in rows `stride` pixels
// apart (the padding keeps its bytes), in place or into a second image.
std::vector<uint8_t> RunBoth(BoxBlur2dFunction f, std::vector<uint8_t> image, uint32_t width, uint32_t height,
                             uint32_t stride, double rx, double ry, int passes, bool inPlace, int threads = 1) {
  const int rowBytes = int(stride) * 4;
  const BlurSource whole = {image.data(), rowBytes, 0, 0, width, height};
  if (inPlace) {
    EXPECT_TRUE(f(whole, image.data(), rowBytes, width, height, rx, ry, passes, threads));
    return image;
  }
  std::vector<uint8_t> out(image.size(), 0xCD);
  EXPECT_TRUE(f(whole, out.data(), rowBytes, width, height, rx, ry, passes, threads));
  return out;
}

// Random pixels, premultiplied or with channels above alpha, a quarter of
// them transparent.
std::vector<uint8_t> RandomPixels(std::mt19937& rng, size_t pixels, bool premultiplied) {
  std::vector<uint8_t> image(pixels * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    const uint8_t alpha = uint8_t(rng() % 4 == 0 ? 0 : rng());
    for (int c = 0; c < 3; ++c) image[i + c] = premultiplied ? uint8_t(rng() % (alpha + 1u)) : uint8_t(rng());
    image[i + 3] = alpha;
  }
  return image;
}

TEST(BoxBlurBothAxes, PlainFormEqualsTheRowPassesTwiceThroughAColumnBuffer) {
  // 5 x 3 pixels, rows 6 pixels apart: the rows' blur written as columns,
  // then that buffer's rows (the columns) written back as columns.
  std::mt19937 rng(9);
  std::vector<uint8_t> image(6 * 3 * 4);
  for (auto& b : image) b = uint8_t(rng());
  const auto both = RunBoth(PlainBoxBlurKernels().blur32, image, 5, 3, 6, 2.5, 1.5, 2, false);
  std::vector<uint8_t> columns(5 * 3 * 4), expected(image.size(), 0xCD);
  BoxBlurPass32Plain(image.data(), 6 * 4, columns.data(), 3 * 4, 5, 3, 2.5, 2);
  BoxBlurPass32Plain(columns.data(), 3 * 4, expected.data(), 6 * 4, 3, 5, 1.5, 2);
  EXPECT_EQ(both, expected);
  EXPECT_EQ(RunBoth(PlainBoxBlurKernels().blur32, image, 5, 3, 6, 2.5, 1.5, 2, false, 4), expected);
  EXPECT_EQ(both[5 * 4], 0xCD);  // the padding of row 0 untouched
}

TEST(BoxBlurBothAxes, VectorFormsGiveThePlainBytesOnRandomInput) {
  if (VectorForms().empty()) GTEST_SKIP() << "no vector form in this build";
  for (const BoxBlurKernels* form : VectorForms()) {
    const BoxBlurKernels& simd = *form;
    std::mt19937 rng(1920);
    const double radii[] = {1.0, 1.5, 2.0, 2.75, 4.0, 8.0, 9.3, 16.5, 63.3, 128.0, 217.0, 250.0};
    for (int round = 0; round < 60; ++round) {
      // Sizes that leave strips and bands unfinished, and tall images whose
      // bands are narrow.
      const uint32_t width = 1 + rng() % (round < 50 ? 300 : 700), height = 1 + rng() % (round < 50 ? 120 : 900);
      const uint32_t stride = width + rng() % 3;
      const double rx = radii[rng() % std::size(radii)], ry = radii[rng() % std::size(radii)];
      const int passes = int(rng() % 8);  // beyond three: the column passes in groups
      const bool inPlace = (rng() & 1) != 0, premultiplied = round % 2 == 0;
      SCOPED_TRACE(::testing::Message() << width << "x" << height << " stride " << stride << " r " << rx << "," << ry
                                          << " passes " << passes << " in place " << inPlace << " round " << round);
      std::vector<uint8_t> image = RandomPixels(rng, size_t(stride) * height, premultiplied);
      if (round % 3 == 2) AddExtremeRuns(rng, &image, 4);
      // On the calling thread, and shared among threads in strips and bands.
      const auto plain = RunBoth(PlainBoxBlurKernels().blur32, image, width, height, stride, rx, ry, passes, inPlace);
      ASSERT_EQ(plain, RunBoth(simd.blur32, image, width, height, stride, rx, ry, passes, inPlace, 1));
      ASSERT_EQ(plain, RunBoth(simd.blur32, image, width, height, stride, rx, ry, passes, inPlace, 1 + round % 5));
    }
  }
}

TEST(BoxBlurBothAxes, ASourcePlacedInATransparentImageBlursAsThatImage) {
  std::mt19937 rng(422);
  for (int round = 0; round < 40; ++round) {
    const uint32_t width = 1 + rng() % 200, height = 1 + rng() % 150;
    // The source: anywhere in the image, cut at its edges, or outside it.
    const uint32_t x = rng() % (width + 2), y = rng() % (height + 2);
    const uint32_t sw = 1 + rng() % (width + 3), sh = 1 + rng() % (height + 3), stride = sw + rng() % 3;
    const double rx = 1.0 + rng() % 20 * 0.7, ry = 1.0 + rng() % 20 * 0.7;
    const int passes = int(rng() % 5), threads = 1 + int(rng() % 4);
    SCOPED_TRACE(::testing::Message() << width << "x" << height << " source " << sw << "x" << sh << " at " << x << ","
                                        << y << " r " << rx << "," << ry << " passes " << passes << " threads "
                                        << threads);
    const std::vector<uint8_t> pixels = RandomPixels(rng, size_t(stride) * sh, round % 2 == 0);
    // The image itself, for the transposing passes.
    std::vector<uint8_t> image(size_t(width) * height * 4, 0);
    for (uint32_t row = 0; row < sh && y + row < height; ++row)
      for (uint32_t col = 0; col < sw && x + col < width; ++col)
        std::memcpy(&image[(size_t(y + row) * width + x + col) * 4], &pixels[(size_t(row) * stride + col) * 4], 4);
    std::vector<uint8_t> columns(image.size()), expected(image.size());
    BoxBlurPass32Plain(image.data(), int(width) * 4, columns.data(), int(height) * 4, width, height, rx, passes);
    BoxBlurPass32Plain(columns.data(), int(height) * 4, expected.data(), int(width) * 4, height, width, ry, passes);
    const BlurSource placed = {pixels.data(), int(stride) * 4, x, y, sw, sh};
    for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
      std::vector<uint8_t> out(image.size(), 0xCD);
      ASSERT_TRUE(kernels->blur32(placed, out.data(), int(width) * 4, width, height, rx, ry, passes, threads));
      ASSERT_EQ(out, expected);
    }
  }
}

TEST(BoxBlurBothAxes, RowsAloneBlurInPlaceOneByOne) {
  // A column radius of 1: the row passes only, straight into the image's
  // own rows; the last row (not in a strip of four) read before it is
  // written.
  std::mt19937 rng(5);
  const std::vector<uint8_t> image = RandomPixels(rng, 9 * 5, true);
  for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
    const BoxBlur2dFunction f = kernels->blur32;
    EXPECT_EQ(RunBoth(f, image, 9, 5, 9, 3.0, 1.0, 1, true), RunBoth(f, image, 9, 5, 9, 3.0, 1.0, 1, false));
  }
}

TEST(BoxBlurBothAxes, AnImageOfOneColourStaysThatColour) {
  for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
    const BoxBlur2dFunction f = kernels->blur32;
    for (uint32_t colour : {0x80402010u, 0u, 0xFFFFFFFFu}) {
      std::vector<uint8_t> image(37 * 29 * 4);
      for (size_t i = 0; i < image.size(); i += 4) std::memcpy(&image[i], &colour, 4);
      const auto out = RunBoth(f, image, 37, 29, 37, 6.3, 9.0, 3, false);
      EXPECT_EQ(out, image) << std::hex << colour;
    }
  }
}

TEST(BoxBlurRows, APixelWhoseAlphaSumIsZeroIsZero) {
  // Colour without alpha (not premultiplied) vanishes where no alpha reaches.
  std::vector<uint8_t> in(8 * 4 * 4, 0);
  for (size_t i = 0; i < in.size(); i += 4) in[i] = 200;  // blue only
  in[3 * 4 + 3] = 255;                                    // one pixel of row 0 has alpha
  for (const BoxBlurKernels* kernels : RunnableBoxBlurKernels()) {
    const BoxBlurFunction f = kernels->pass32;
    const auto out = RunRows(f, 4, in, 8, 4, 1.5, 1, false);
    // Column layout: pixel x of row y at (x * 4 + y) * 4.
    EXPECT_EQ(out[(0 * 4 + 0) * 4], 0);      // row 0, x 0: no alpha reaches it
    EXPECT_EQ(out[(2 * 4 + 0) * 4], 200);    // x 2 sees the alpha of x 3
    EXPECT_GT(out[(2 * 4 + 0) * 4 + 3], 0);
    EXPECT_EQ(out[(3 * 4 + 1) * 4], 0);      // row 1 has no alpha anywhere
  }
}

}  // namespace
}  // namespace vxm
