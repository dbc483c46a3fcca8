// noise, perlinNoise and pixelDissolve: their seeds, options and the
// fixed images they make.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <set>
#include <vector>

#include "render/bitmapdata/bitmap_generators.h"
#include "tests/render/bitmap_data_fixture.h"

namespace vxm {
namespace {

using bdtest::OwnedBitmap;
using bdtest::Rect;

std::vector<uint32_t> Noise(int32_t seed, int32_t low, int32_t high, int32_t channels, bool gray,
                            bool transparent = true) {
  OwnedBitmap b(16, 16, transparent, 0);
  b->Noise(b->Bounds(), seed, low, high, channels, gray);
  return b.Words();
}

TEST(BitmapGeneratorsTest, MinimalStandardSteps) {
  // 16807^k mod 2^31 - 1 from seed 1; the 10000th value is the classic check.
  int32_t seed = 1;
  EXPECT_EQ(MinStdNext(seed), 16807);
  for (int i = 0; i < 10000; ++i) seed = MinStdNext(seed);
  EXPECT_EQ(seed, 1043618065);
  EXPECT_EQ(NoiseSeed(0), 1);
  EXPECT_EQ(NoiseSeed(-5), 6);
  EXPECT_EQ(NoiseSeed(0x7FFFFFFF), 0x7FFFFFFE);
  EXPECT_EQ(NoiseSeed(INT32_MIN), 1 - (INT32_MIN % 0x7FFFFFFE));
}

TEST(BitmapGeneratorsTest, NoiseSeedsRangesAndChannels) {
  EXPECT_EQ(Noise(0, 0, 255, 7, false), Noise(1, 0, 255, 7, false));
  EXPECT_EQ(Noise(-5, 0, 255, 7, false), Noise(6, 0, 255, 7, false));
  EXPECT_NE(Noise(2, 0, 255, 7, false), Noise(3, 0, 255, 7, false));
  for (uint32_t v : Noise(9, 10, 5, 7, false)) ASSERT_EQ(v, 0xFF0A0A0Au);  // high raised to low
  for (uint32_t v : Noise(9, 200, 100, 15, false)) ASSERT_EQ(v, 0xC89D9D9Du);  // 200 premultiplied by 200
  for (uint32_t v : Noise(9, 0, 255, 8, false, false)) ASSERT_EQ(v, 0xFF000000u);
  for (uint32_t v : Noise(9, 0, 255, 2, false)) ASSERT_EQ(v & 0xFFFF00FFu, 0xFF000000u);
  for (uint32_t v : Noise(9, 0, 255, 7, true)) {
    ASSERT_EQ((v >> 16) & 255, v & 255);
    ASSERT_EQ((v >> 8) & 255, v & 255);
  }
  for (uint32_t v : Noise(4, 0, 255, 15, false)) {
    const uint32_t a = v >> 24;
    ASSERT_TRUE(((v >> 16) & 255) <= a && ((v >> 8) & 255) <= a && (v & 255) <= a);
  }
}

std::vector<uint32_t> Perlin(PerlinOptions o, int w = 32, int h = 32, bool transparent = true) {
  OwnedBitmap b(w, h, transparent, 0);
  EXPECT_TRUE(b->PerlinNoise(b->Bounds(), o));
  return b.Words();
}

TEST(BitmapGeneratorsTest, PerlinNoiseOptions) {
  PerlinOptions o;
  o.baseX = o.baseY = 8;
  o.seed = 3;
  o.octaves = 0;
  o.fractal = true;
  for (uint32_t v : Perlin(o)) ASSERT_EQ(v, 0xFF7F7F7Fu);
  o.fractal = false;
  for (uint32_t v : Perlin(o)) ASSERT_EQ(v, 0xFF000000u);
  o.octaves = 3;
  o.channels = 4;
  const std::vector<uint32_t> blue = Perlin(o);
  o.channels = 1;
  const std::vector<uint32_t> red = Perlin(o);
  std::set<uint32_t> values;
  for (size_t i = 0; i < red.size(); ++i) {
    ASSERT_EQ((blue[i] & 255) << 16, red[i] & 0xFF0000u);
    values.insert(red[i]);
  }
  EXPECT_GT(values.size(), 20u);  // not flat
  o.channels = 15;
  o.fractal = true;
  for (uint32_t v : Perlin(o)) {
    const uint32_t a = v >> 24;
    ASSERT_TRUE(((v >> 16) & 255) <= a && ((v >> 8) & 255) <= a && (v & 255) <= a);
  }
  // Offsets move the picture: an offset of one pixel shifts it by one.
  o.channels = 7;
  const std::vector<uint32_t> plain = Perlin(o);
  const double dx[3] = {1, 1, 1}, dy[3] = {0, 0, 0};
  o.offsetX = dx;
  o.offsetY = dy;
  const std::vector<uint32_t> moved = Perlin(o);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(moved[size_t(y) * 32 + x], plain[size_t(y) * 32 + x + 1]);
}

TEST(BitmapGeneratorsTest, StitchedNoiseTiles) {
  PerlinOptions o;
  o.baseX = o.baseY = 16;
  o.octaves = 2;
  o.seed = 11;
  o.stitch = true;
  o.fractal = true;
  o.channels = 1;
  // A stitched 64 x 64 tile continues across its right edge into its left.
  const std::vector<uint32_t> tile = Perlin(o, 64, 64, false);
  int jumpsAtSeam = 0, jumpsInside = 0;
  for (int y = 0; y < 64; ++y) {
    auto red = [&](int x) { return int((tile[size_t(y) * 64 + x] >> 16) & 255); };
    jumpsAtSeam += std::abs(red(63) - red(0));
    jumpsInside += std::abs(red(31) - red(32));
  }
  EXPECT_LT(jumpsAtSeam, jumpsInside * 3 + 64);
}

// With VXM_TEST_IMAGES=folder in the environment the fixed images are
// written there as PPM files, to be looked at when a checksum changes.
void MaybeWriteImage(const char* name, const std::vector<uint32_t>& words) {
  const char* folder = std::getenv("VXM_TEST_IMAGES");
  if (folder == nullptr) return;
  const int side = words.size() == 64 * 64 ? 64 : 16;
  std::string path = std::string(folder) + "/" + name + ".ppm";
  for (char& c : path) if (c == ' ' || c == ',') c = '_';
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6 %d %d 255\n", side, side);
  for (uint32_t w : words) {
    const unsigned char rgb[3] = {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// FNV-1a over the words.
uint32_t Checksum(const std::vector<uint32_t>& words) {
  uint32_t h = 2166136261u;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 255)) * 16777619u;
  return h;
}

// Each checksum was taken from a first run after the image was looked at.
TEST(BitmapGeneratorsTest, GeneratedImagesKeepTheirChecksums) {
  struct Case {
    const char* what;
    std::vector<uint32_t> (*make)();
    uint32_t checksum;
  } cases[] = {
      {"noise 7, colour", [] { return Noise(42, 0, 255, 7, false); }, 1333022986u},
      {"noise 15, grey, transparent", [] { return Noise(42, 16, 240, 15, true); }, 389705397u},
      {"perlin fractal 4 octaves", [] {
         PerlinOptions o;
         o.baseX = 40; o.baseY = 20; o.octaves = 4; o.seed = 7; o.fractal = true;
         return Perlin(o, 64, 64, false); }, 3996719378u},
      {"perlin turbulence stitched alpha", [] {
         PerlinOptions o;
         o.baseX = 30; o.baseY = 30; o.octaves = 3; o.seed = 99; o.stitch = true; o.channels = 15;
         return Perlin(o, 64, 64, true); }, 1626373645u},
      {"perlin grey with offsets", [] {
         PerlinOptions o;
         static const double ox[2] = {10.5, -3}, oy[2] = {0, 7.25};
         o.baseX = 25; o.baseY = 50; o.octaves = 2; o.seed = -3; o.grayScale = true; o.fractal = true;
         o.offsetX = ox; o.offsetY = oy;
         return Perlin(o, 64, 64, false); }, 2396466997u},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> words = c.make();
    MaybeWriteImage(c.what, words);
    const uint32_t sum = Checksum(words);
    EXPECT_EQ(sum, Checksum(c.make())) << c.what;  // the same on every call
    EXPECT_EQ(sum, c.checksum) << c.what;
  }
}

TEST(BitmapGeneratorsTest, PixelDissolveWalksEveryPixelOnce) {
  OwnedBitmap source(8, 8, false, 0xFFFFFFFFu);
  OwnedBitmap dest(8, 8, false, 0xFF000000u);
  // 63 visits from seed 0 reach every pixel (the corner comes first).
  const int32_t next = dest->PixelDissolve(source.get(), Rect(0, 0, 8, 8), SPoint{0, 0}, 0, 63, 0);
  for (uint32_t v : dest.Words()) ASSERT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(next, 0x30);  // a full period returns to the taps
  // Resuming: 10 then 20 more give what 30 gives at once.
  OwnedBitmap a(8, 8, false, 0xFF000000u), b(8, 8, false, 0xFF000000u);
  int32_t s = a->PixelDissolve(source.get(), Rect(0, 0, 8, 8), SPoint{0, 0}, 5, 10, 0);
  a->PixelDissolve(source.get(), Rect(0, 0, 8, 8), SPoint{0, 0}, s, 20, 0);
  b->PixelDissolve(source.get(), Rect(0, 0, 8, 8), SPoint{0, 0}, 5, 30, 0);
  EXPECT_EQ(a.Words(), b.Words());
  int changed = 0;
  for (uint32_t v : b.Words()) changed += v == 0xFFFFFFFFu;
  EXPECT_EQ(changed, 31);  // the corner and thirty visits
}

TEST(BitmapGeneratorsTest, PixelDissolveEdgeCases) {
  OwnedBitmap thin(1, 100, true, 0);
  const std::vector<uint32_t> before = thin.Words();
  EXPECT_EQ(thin->PixelDissolve(thin.get(), Rect(0, 0, 1, 100), SPoint{0, 0}, 77, 50, 0xFF00FF00u), 77);
  EXPECT_EQ(thin.Words(), before);
  // A huge count (a negative script number) stops after one period.
  OwnedBitmap big(2880, 2880, false, 0xFF000000u);
  big->PixelDissolve(big.get(), big->Bounds(), SPoint{0, 0}, 1, 0xFFFFFFFFu, 0xFF00FF00u);
  for (uint32_t v : big.Words()) ASSERT_EQ(v, 0xFF00FF00u);
  // Filling the same bitmap uses the colour as given (no premultiply).
  OwnedBitmap t(4, 4, true, 0);
  t->PixelDissolve(t.get(), Rect(0, 0, 4, 4), SPoint{0, 0}, 0, 100, 0x80FF0000u);
  for (uint32_t v : t.Words()) ASSERT_EQ(v, 0x80FF0000u);
}

}  // namespace
}  // namespace vxm
