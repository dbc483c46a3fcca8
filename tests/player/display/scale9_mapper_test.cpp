#include <gtest/gtest.h>

#include "player/display/scale9_mapper.h"

namespace vxm {
namespace {

SRect Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  SRect r;
  r.xmin = x0, r.ymin = y0, r.xmax = x1, r.ymax = y1;
  return r;
}

SMatrix ScaleMatrix(double sx, double sy, int32_t tx = 0, int32_t ty = 0) {
  SMatrix m;
  SMatrix::SetFromDoubles(&m, sx, 0, 0, sy, tx, ty);
  return m;
}

// Content 0..400 twips with 20-twip borders: grid 20..380.
const SRect kContent = Rect(0, 0, 400, 400);
const SRect kGrid = Rect(20, 20, 380, 380);

TEST(Scale9Mapper, SliceIndexPutsGridLinesIntoTheOuterSlices) {
  Scale9Mapper m(false, SMatrix{});
  ASSERT_TRUE(m.Setup(kGrid, kContent, SMatrix{}));
  struct Case {
    SPoint p;
    int slice;
  };
  for (const Case& k : {Case{{20, 20}, 0}, Case{{21, 20}, 1}, Case{{380, 20}, 2}, Case{{20, 21}, 3},
                        Case{{200, 200}, 4}, Case{{379, 379}, 4}, Case{{380, 200}, 5}, Case{{0, 380}, 6},
                        Case{{200, 400}, 7}, Case{{500, 500}, 8}})
    EXPECT_EQ(m.SliceIndex(k.p), k.slice) << k.p.x << "," << k.p.y;
}

TEST(Scale9Mapper, CornersKeepTheirSizeAtEveryScale) {
  struct Case {
    double scale;
    int32_t innerLeft, innerRight;  // device columns of the grid lines
  };
  // At 50 % the content is 200 wide: corners stay 20, the middle shrinks.
  // At 5 % it is 20 wide: the 20 + 20 borders shrink to 20 * 20 / 41 each.
  for (const Case& k : {Case{2.0, 20, 780}, Case{1.0, 20, 380}, Case{0.5, 20, 180}, Case{0.05, 10, 10}}) {
    for (bool v8 : {false, true}) {
      Scale9Mapper m(v8, SMatrix{});
      ASSERT_TRUE(m.Setup(kGrid, kContent, ScaleMatrix(k.scale, k.scale)));
      EXPECT_EQ(m.MapPoint({0, 0}).x, 0);
      EXPECT_NEAR(m.MapPoint({20, 20}).x, k.innerLeft, 1) << k.scale;
      EXPECT_NEAR(m.MapPoint({380, 380}).y, k.innerRight, 1) << k.scale;
      EXPECT_NEAR(m.MapPoint({400, 400}).x, int32_t(400 * k.scale), 1) << k.scale;
      // Inside a corner the mapping is one to one.
      EXPECT_NEAR(m.MapPoint({10, 10}).x, k.scale < 0.1 ? 5 : 10, 1) << k.scale;
    }
  }
}

TEST(Scale9Mapper, OverlappingBordersShrinkInProportion) {
  // Left border 30, right 10: the 80-twip content at 25 % is 20 wide.
  Scale9Mapper m(false, SMatrix{});
  ASSERT_TRUE(m.Setup(Rect(30, 0 + 10, 70, 90), Rect(0, 0, 80, 100), ScaleMatrix(0.25, 1)));
  const int32_t inner = m.MapPoint({30, 50}).x;
  const int32_t width = m.MapPoint({80, 50}).x;
  EXPECT_EQ(width, 20);
  // f = 20 / 41: 30 f = 14.6 and 20 - 10 f = 15.1.
  EXPECT_NEAR(inner, 15, 1);
  EXPECT_LE(inner, m.MapPoint({70, 50}).x);
}

TEST(Scale9Mapper, SetupRefusesBadGridsAndRotation) {
  Scale9Mapper m(false, SMatrix{});
  SMatrix rotated;
  SMatrix::SetRotation(30 << 16, &rotated);
  EXPECT_FALSE(m.Setup(kGrid, kContent, rotated));
  EXPECT_FALSE(m.Setup(Rect(20, 20, 20, 380), kContent, SMatrix{}));  // no width
  EXPECT_FALSE(m.Setup(Rect(0, 20, 380, 380), kContent, SMatrix{}));  // no left border
  EXPECT_FALSE(m.Setup(kGrid, SRect{}, SMatrix{}));                  // empty content
  EXPECT_TRUE(m.Setup(kGrid, kContent, ScaleMatrix(3, 0.5)));
}

TEST(Scale9Mapper, OuterAndInnerMatricesAndWidths) {
  // Outer: twips to quarter-pixel sub-pixels (x 1/5), offset 8.
  Scale9Mapper m(false, ScaleMatrix(0.2, 0.2, 8, 8));
  ASSERT_TRUE(m.Setup(kGrid, kContent, ScaleMatrix(2, 2)));
  EXPECT_EQ(m.MapPoint({20, 20}).x, 8 + 4);
  EXPECT_EQ(m.MapPoint({400, 400}).x, 8 + 160);
  // Widths ignore the slices: 100 twips through the outer matrix only.
  EXPECT_EQ(m.TransformWidth(100), 20);
  // A shape inside the owner, placed at (100, 0) in the owner's space.
  Scale9Mapper child = m;
  child.ChainInner(ScaleMatrix(1, 1, 100, 0));
  EXPECT_EQ(child.MapPoint({0, 0}).x, m.MapPoint({100, 0}).x);
}

}  // namespace
}  // namespace vxm
