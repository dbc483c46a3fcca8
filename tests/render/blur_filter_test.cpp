#include <gtest/gtest.h>

#include "filter_surfaces.h"
#include "render/filters/filter_records.h"

namespace vxm {
namespace {

using filtertest::At;
using filtertest::kUnitScale;
using filtertest::Make;
using filtertest::Pixels;

SRect Grown(const SRect& r, int by) { return {r.xmin - by, r.xmax + by, r.ymin - by, r.ymax + by}; }

TEST(BlurFilterApply, OutputOfAPixelLandsAtTheOutset) {
  // A single opaque pixel at (0, 0) of a 5 x 5 source; blur 4, one pass: outset 2.
  auto source = Make(5, 5, [](int x, int y) { return x == 0 && y == 0 ? 0xFFFFFFFFu : 0u; });
  BlurFilter blur;
  const SRect sourceRect = {0, 5, 0, 5};
  SRect f;
  blur.GetFilterRect(&sourceRect, &sourceRect, &f, 1, kUnitScale);
  ASSERT_EQ(f, Grown(sourceRect, 2));
  auto target = filtertest::Filled(9, 9, 0xDEADBEEF);
  // targetRect = F, as the bitmap cache passes it: pixel (x, y) lands at (x + 2, y + 2).
  ASSERT_TRUE(blur.Apply(source.get(), &sourceRect, target.get(), &f, &sourceRect, kUnitScale));
  // The box of width 4 (taps -1..1 at full weight, -2 and 2 at half)
  // spreads the pixel symmetrically around (2, 2).
  const uint32_t centre = At(*target, 2, 2);
  EXPECT_NE(centre, 0u);
  EXPECT_EQ(At(*target, 1, 2), centre);
  EXPECT_EQ(At(*target, 3, 2), centre);
  EXPECT_EQ(At(*target, 2, 1), At(*target, 2, 3));
  EXPECT_EQ(At(*target, 1, 1), At(*target, 3, 3));
  EXPECT_LT(At(*target, 0, 2) >> 24, centre >> 24);
  EXPECT_EQ(At(*target, 0, 2), At(*target, 4, 2));
  EXPECT_EQ(At(*target, 8, 8), 0u);  // every target pixel was written
  EXPECT_EQ(At(*target, 0, 8), 0u);
}

TEST(BlurFilterApply, NoBlurOrNoPassesCopiesThePixels) {
  std::mt19937 rng(5);
  auto source = Make(13, 7, [&](int, int) { return filtertest::RandomPremultiplied(rng); });
  const SRect rect = {0, 13, 0, 7};
  const struct {
    double blur;
    int passes;
  } cases[] = {{1.0, 3}, {1.000001, 1}, {20.0, 0}};
  for (const auto& c : cases) {
    BlurFilter blur;
    blur.blurX = blur.blurY = c.blur;
    blur.passes = c.passes;
    SRect f;
    blur.GetFilterRect(&rect, &rect, &f, 1, kUnitScale);
    auto target = filtertest::Filled(int(f.Width()), int(f.Height()), 0x12345678);
    ASSERT_TRUE(blur.Apply(source.get(), &rect, target.get(), &f, &rect, kUnitScale));
    // The rectangle still grows by the passes' margin; the pixels are the source's.
    const SPoint o = blur.Outset(kUnitScale);
    for (int y = 0; y < int(f.Height()); ++y) {
      for (int x = 0; x < int(f.Width()); ++x) {
        const bool in = x >= o.x && x < o.x + 13 && y >= o.y && y < o.y + 7;
        ASSERT_EQ(At(*target, x, y), in ? At(*source, x - o.x, y - o.y) : 0u) << c.blur << " " << c.passes;
      }
    }
  }
}

TEST(BlurFilterApply, InPlaceScratchAndBottomUpTargetsAgree) {
  std::mt19937 rng(9);
  auto source = Make(20, 16, [&](int, int) { return filtertest::RandomPremultiplied(rng); });
  const SRect rect = {0, 20, 0, 16};
  BlurFilter blur;
  blur.blurX = 5.5;
  blur.blurY = 3;
  blur.passes = 2;
  SRect f;
  blur.GetFilterRect(&rect, &rect, &f, 1, kUnitScale);
  const int w = int(f.Width()), h = int(f.Height());
  // The whole target covered: filtered in place in the target.
  auto exact = filtertest::Filled(w, h, 0);
  ASSERT_TRUE(blur.Apply(source.get(), &rect, exact.get(), &f, &rect, kUnitScale));
  // A larger target: through a scratch surface.
  auto larger = filtertest::Filled(w + 6, h + 6, 0x11111111);
  ASSERT_TRUE(blur.Apply(source.get(), &rect, larger.get(), &f, &rect, kUnitScale));
  auto bottomUp = Make(w, h, [](int, int) { return 0u; }, kFormat32Alpha, true);
  ASSERT_TRUE(blur.Apply(source.get(), &rect, bottomUp.get(), &f, &rect, kUnitScale));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(At(*larger, x, y), At(*exact, x, y)) << x << "," << y;
      ASSERT_EQ(At(*bottomUp, x, y), At(*exact, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(At(*larger, w + 2, 2), 0x11111111u);  // outside the output: untouched
  // Blurring a surface onto itself at the same place gives the same result.
  auto self = Make(w, h, [](int, int) { return 0u; });
  auto copy = Make(w, h, [](int, int) { return 0u; });
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) At(*self, x + 4, y + 3) = At(*copy, x + 4, y + 3) = At(*source, x, y);
  const SRect whole = {0, w, 0, h};
  ASSERT_TRUE(blur.Apply(self.get(), &whole, self.get(), &whole, &whole, kUnitScale));
  auto other = filtertest::Filled(w, h, 0);
  ASSERT_TRUE(blur.Apply(copy.get(), &whole, other.get(), &whole, &whole, kUnitScale));
  const SPoint o = blur.Outset(kUnitScale);  // the written part starts there
  for (int y = o.y; y < h; ++y)
    for (int x = o.x; x < w; ++x) ASSERT_EQ(At(*self, x, y), At(*other, x, y)) << x << "," << y;
}

TEST(BlurFilterApply, PixelsOutsideBoundsCountAsTransparent) {
  auto source = filtertest::Filled(10, 10, 0xFFFFFFFF);
  const SRect rect = {0, 10, 0, 10};
  const SRect bounds = {0, 5, 0, 10};  // the right half is not the object's
  BlurFilter blur;
  blur.blurX = 1;
  blur.blurY = 1;
  blur.passes = 1;  // no blur at all: a plain copy of what counts
  blur.blurX = 2.0;
  SRect f;
  blur.GetFilterRect(&bounds, &rect, &f, 1, kUnitScale);
  auto target = filtertest::Filled(int(f.Width()), int(f.Height()), 0x55555555);
  ASSERT_TRUE(blur.Apply(source.get(), &rect, target.get(), &f, &bounds, kUnitScale));
  const SPoint outset = blur.Outset(kUnitScale);
  EXPECT_EQ(At(*target, outset.x + 1, 5), 0xFFFFFFFFu);
  EXPECT_EQ(At(*target, outset.x + 9, 5), 0u);
  EXPECT_LT(At(*target, outset.x + 5, 5) >> 24, 255u);  // the edge at x 5 is softened
}

TEST(BlurFilterApply, RefusesTargetsThatAreNotThirtyTwoBit) {
  auto source = filtertest::Filled(4, 4, 0xFFFFFFFF);
  vxm::PixelSurface target(4, 4, kFormat565);
  const SRect rect = {0, 4, 0, 4};
  BlurFilter blur;
  EXPECT_FALSE(blur.Apply(source.get(), &rect, &target, &rect, &rect, kUnitScale));
}

}  // namespace
}  // namespace vxm
