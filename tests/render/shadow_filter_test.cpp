#include <gtest/gtest.h>

#include "filter_surfaces.h"
#include "render/filters/filter_records.h"

namespace vxm {
namespace {

using filtertest::At;
using filtertest::kUnitScale;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;

// A 10 x 10 opaque red object, filtered into a target of its filter
// rectangle's size (the bitmap cache's placement); returns the target and
// the outset at which the object's (0, 0) lands.
struct Filtered {
  filtertest::Surface target;
  SPoint outset;
  bool result;
};

Filtered FilterRedSquare(BitmapFilter& filter, int margin = 0) {
  auto source = filtertest::Filled(10, 10, kRed);
  const SRect rect = {0, 10, 0, 10};
  SRect f;
  filter.GetFilterRect(&rect, &rect, &f, 1, kUnitScale);
  Filtered out;
  out.target = filtertest::Filled(int(f.Width()) + 2 * margin, int(f.Height()) + 2 * margin, 0x77777777);
  f = {f.xmin + margin, f.xmax + margin, f.ymin + margin, f.ymax + margin};  // `margin` pixels in from the corner
  out.outset = filter.Outset(kUnitScale);
  out.result = filter.Apply(source.get(), &rect, out.target.get(), &f, &rect, kUnitScale);
  return out;
}

ShadowFilter HardShadow() {
  ShadowFilter shadow(kFilterDropShadow);  // distance 4 at 45 degrees: offset 2 + 212/256
  shadow.shadow.passes = 0;                // no blur: hard edges, no margin
  return shadow;
}

TEST(DropShadow, FallsDownRightWithBilinearEdgesUnderTheObject) {
  ShadowFilter shadow = HardShadow();
  Filtered r = FilterRedSquare(shadow);
  ASSERT_TRUE(r.result);
  ASSERT_EQ(r.target->width, 12);
  EXPECT_EQ(r.outset, (SPoint{0, 0}));
  EXPECT_EQ(At(*r.target, 5, 5), kRed);      // the object over its shadow
  EXPECT_EQ(At(*r.target, 11, 11), kBlack);  // shows the object's alpha at (8.2, 8.2)
  EXPECT_EQ(At(*r.target, 11, 1), 0u);       // above the shadow
  EXPECT_EQ(At(*r.target, 1, 11), 0u);
  // Row 2 samples y = -0.83: 44/256 of row 0, through the truncating weights.
  const uint32_t w00 = (44 * 44) >> 8, w10 = (212 * 44) >> 8;
  EXPECT_EQ(At(*r.target, 11, 2) >> 24, ((w00 + w10) * 255) >> 8);
  EXPECT_EQ(At(*r.target, 11, 2) & 0xFFFFFF, 0u);
}

TEST(DropShadow, HideObjectAndKnockoutLeaveOnlyTheShadowsParts) {
  ShadowFilter hidden = HardShadow();
  hidden.shadow.compositeSource = false;
  Filtered h = FilterRedSquare(hidden);
  EXPECT_EQ(At(*h.target, 5, 5), kBlack);  // the shadow where the object was
  EXPECT_EQ(At(*h.target, 1, 1), 0u);      // the object's corner casts nothing there
  ShadowFilter knockout = HardShadow();
  knockout.shadow.knockout = true;
  Filtered k = FilterRedSquare(knockout);
  EXPECT_EQ(At(*k.target, 5, 5), 0u);  // removed where the object is opaque
  EXPECT_EQ(At(*k.target, 11, 11), kBlack);
  EXPECT_EQ(At(*k.target, 1, 1), 0u);
}

TEST(DropShadow, InnerShadowStaysOnTheObject) {
  ShadowFilter inner = HardShadow();
  inner.shadow.inner = true;
  Filtered r = FilterRedSquare(inner, 3);  // a target larger than the object
  ASSERT_TRUE(r.result);
  for (int y = 0; y < r.target->height; ++y) {
    for (int x = 0; x < r.target->width; ++x) {
      const bool onObject = x >= 3 && x < 13 && y >= 3 && y < 13;
      if (!onObject) {
        ASSERT_EQ(At(*r.target, x, y), 0x77777777u) << x << "," << y;  // never written
      }
    }
  }
  EXPECT_EQ(At(*r.target, 3, 3), kBlack);  // the top-left edge is in the shadow
  EXPECT_EQ(At(*r.target, 12, 12), kRed);  // away from it the object shows
}

TEST(DropShadow, SameSurfaceAndBottomUpTargetsGiveTheSamePixels) {
  ShadowFilter shadow(kFilterDropShadow);  // blurred this time
  auto make = [](bool bottomUp) {
    return filtertest::Make(24, 24, [](int x, int y) { return x >= 4 && x < 14 && y >= 4 && y < 14 ? kRed : 0u; },
                            kFormat32Alpha, bottomUp);
  };
  auto self = make(false);
  auto source = make(false);
  auto other = filtertest::Filled(24, 24, 0);
  auto flipped = filtertest::Make(24, 24, [](int, int) { return 0u; }, kFormat32Alpha, true);
  const SRect rect = {0, 24, 0, 24};
  ASSERT_TRUE(shadow.Apply(source.get(), &rect, other.get(), &rect, &rect, kUnitScale));
  ASSERT_TRUE(shadow.Apply(self.get(), &rect, self.get(), &rect, &rect, kUnitScale));
  ASSERT_TRUE(shadow.Apply(source.get(), &rect, flipped.get(), &rect, &rect, kUnitScale));
  EXPECT_EQ(filtertest::Pixels(*self), filtertest::Pixels(*other));
  EXPECT_EQ(filtertest::Pixels(*flipped), filtertest::Pixels(*other));
  EXPECT_EQ(At(*other, 8, 8), kRed);
  EXPECT_GT(At(*other, 16, 16) >> 24, 0u);  // the blurred shadow reaches past the object
}

TEST(Glow, StrengthScalesTheEffectAlphaAndSaturates) {
  ShadowFilter glow(kFilterGlow);  // red, blur 6, distance 0
  glow.color = 0xFF0000FF;
  glow.shadow.compositeSource = false;
  glow.shadow.strength = 0;
  Filtered none = FilterRedSquare(glow);
  for (uint32_t p : filtertest::Pixels(*none.target)) ASSERT_EQ(p, 0u);
  glow.shadow.strength = 255 * 256;
  Filtered full = FilterRedSquare(glow);
  int opaque = 0;
  for (uint32_t p : filtertest::Pixels(*full.target)) {
    ASSERT_TRUE(p == 0 || p == 0xFF0000FFu) << std::hex << p;
    opaque += p != 0;
  }
  EXPECT_GT(opaque, 100);  // more than the object: the glow reaches out
  EXPECT_EQ(full.outset, (SPoint{4, 4}));
  EXPECT_EQ(At(*full.target, 0, 0), 0u);  // the far corner of the margin stays out of reach
}

TEST(ShadowFamily, AnAlphaPlaneBeyondTheLimitDrawsNothing) {
  ShadowFilter glow(kFilterGlow);
  glow.shadow.blurX = 100;
  auto source = filtertest::Filled(2800, 1, kRed);
  const SRect rect = {0, 2800, 0, 1};
  SRect f;
  glow.GetFilterRect(&rect, &rect, &f, 1, kUnitScale);
  auto target = filtertest::Filled(int(f.Width()), int(f.Height()), 0x12345678);
  EXPECT_FALSE(glow.Apply(source.get(), &rect, target.get(), &f, &rect, kUnitScale));
  EXPECT_EQ(At(*target, 100, 2), 0x12345678u);
  // The same request on a target of another format is refused as well.
  vxm::PixelSurface opaque(12, 12, kFormat32);
  ShadowFilter shadow = HardShadow();
  SRect small = {0, 10, 0, 10};
  EXPECT_FALSE(shadow.Apply(source.get(), &small, &opaque, &small, &small, kUnitScale));
}

TEST(Bevel, HighlightFacesTheLightAndShadowTheOtherWay) {
  ShadowFilter bevel(kFilterBevel);  // inner, white highlight, black shadow, distance 4 at 45 degrees
  bevel.shadow.passes = 0;
  Filtered r = FilterRedSquare(bevel);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.outset, (SPoint{0, 0}));
  EXPECT_EQ(r.target->width, 10);  // inner: cut to the object
  EXPECT_EQ(At(*r.target, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(*r.target, 9, 9), kBlack);
  EXPECT_EQ(At(*r.target, 5, 5), kRed);  // both samples equal: no effect
  bevel.shadow.inner = false;
  bevel.shadow.onTop = true;  // full bevel: over the object and around it
  Filtered full = FilterRedSquare(bevel);
  EXPECT_EQ(full.outset, (SPoint{2, 2}));
  EXPECT_EQ(At(*full.target, 2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(At(*full.target, 7, 7), kRed);
}

TEST(GradientFilters, NoStopsLeaveOnlyTheObject) {
  GradientFilter glow(false);
  glow.shadow.inner = false;
  glow.shadow.distance = 0;
  glow.BuildRamp();
  Filtered r = FilterRedSquare(glow);
  ASSERT_TRUE(r.result);
  for (int y = 0; y < r.target->height; ++y) {
    for (int x = 0; x < r.target->width; ++x) {
      const bool onObject = x >= r.outset.x && x < r.outset.x + 10 && y >= r.outset.y && y < r.outset.y + 10;
      ASSERT_EQ(At(*r.target, x, y), onObject ? kRed : 0u) << x << "," << y;
    }
  }
}

TEST(GradientFilters, BevelDifferenceIndexesTheRampFromItsMiddle) {
  GradientFilter bevel(true);  // inner by default
  bevel.shadow.passes = 0;
  bevel.stopCount = 3;
  bevel.colors[0] = 0xFF0000FF;  // red (the movie's colour word: red in the low byte)
  bevel.colors[1] = 0xFF00FF00;  // green
  bevel.colors[2] = 0xFFFF0000;  // blue
  bevel.ratios[0] = 0;
  bevel.ratios[1] = 128;
  bevel.ratios[2] = 255;
  bevel.BuildRamp();
  ASSERT_EQ(bevel.ramp[128], 0xFF00FF00u);
  auto source = filtertest::Filled(10, 10, 0xFF808080);
  const SRect rect = {0, 10, 0, 10};
  auto target = filtertest::Filled(10, 10, 0);
  ASSERT_TRUE(bevel.Apply(source.get(), &rect, target.get(), &rect, &rect, kUnitScale));
  EXPECT_EQ(At(*target, 5, 5), 0xFF00FF00u);  // equal samples: entry 128
  EXPECT_EQ(At(*target, 0, 0), bevel.ramp[255]);  // full positive difference
  EXPECT_EQ(At(*target, 9, 9), bevel.ramp[0]);    // full negative difference
  EXPECT_EQ(bevel.ramp[255], 0xFF0000FFu);
}

}  // namespace
}  // namespace vxm
