/*
 * Follows a glyph from its distance field to placed pixels. Draw settings go into SetupRender,
 * which yields the image box, the map from pixels back to field coordinates and a fit record;
 * RenderGlyph then fills an image from the field and that map. The fixture builds the field of one
 * square for each test, and the tests vary the size, mode, grid fitting and angle. Expected
 * numbers are worked out from the pen, the size and the field's extent, so a change to the margin
 * around the glyph moves them.
 */
#include "text/antialias/distance_field_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/float_to_int.h"
#include "tests/text/antialias/distance_field_test_shapes.h"
#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_build.h"

namespace vxm {
namespace {

constexpr uint32_t kHandle = kDistanceFieldEngine;

// Coverage is the position of d between the two cutoffs, raised to the exponent and scaled to 255.
// For d = 0.125 that is 0.375 / 0.5 = 0.75, and 0.75 x 255 = 191.25 gives 191. NaN compares false
// with both cutoffs, so its row pins the result to 0 instead of leaving it to a float-to-integer
// conversion.
TEST(DistanceFieldCoverage, RampBetweenTheCutoffs) {
  RenderParams p{};
  p.outsideCutoff = -0.25f;
  p.insideCutoff = 0.25f;
  p.rampExponent = 1.0f;
  struct Case {
    float d, exponent;
    uint8_t coverage;
  };
  const Case cases[] = {
      {-0.25f, 1, 0},   {-0.5f, 1, 0}, {0.25f, 1, 255}, {0.75f, 1, 255},  // at and beyond the cutoffs
      {0.0f, 1, 128},                                                   // 127.5 rounds to even
      {0.0f, 2, 64},                                                    // 0.25 x 255 = 63.75
      {-0.125f, 1, 64}, {0.125f, 1, 191},                               // 63.75 and 191.25
      {NAN, 1, 0},
  };
  for (const Case& c : cases) {
    p.rampExponent = c.exponent;
    EXPECT_EQ(Coverage(p, c.d), c.coverage) << c.d << " ^" << c.exponent;
  }
}

// A 800-unit square glyph at (100, 100)-(900, 900) and its level-7 field.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shape_.Square(100, 100, 900, 900, true);
    // Done() also fills shape_.outline, which OutlineSetupMatchesFieldSetup reads later without
    // calling Done() again.
    field_ = BuildDistanceField(kHandle, shape_.Done(), FieldBuildParams{7, 0.0002f, 0});
    ASSERT_NE(field_, nullptr);
  }
  // Runs even when the assertion in SetUp fails, in which case FreeData receives null.
  void TearDown() override { FreeData(kHandle, field_); }
  // At resolution 72 with scales of 1, size is the em in pixels. The cutoffs are in pixels too,
  // half a pixel either side of the edge, so the coverage ramp is one pixel wide. The pivot is
  // copied from the pen here; a test that moves the pen afterwards leaves the pivot behind, which
  // has no effect while the angle is 0.
  static DrawParams Draw(float size, uint32_t mode, uint32_t gridFit, float angle = 0) {
    DrawParams d{};
    d.penX = 10.3f, d.penY = 5.6f;
    d.size = size;
    d.resolution = 72;
    d.xScale = d.yScale = 1.0f;
    d.pivotX = d.penX, d.pivotY = d.penY;
    d.angle = angle;
    d.subPixelMode = mode;
    d.gridFit = gridFit;
    d.insideCutoff = 0.5f, d.outsideCutoff = -0.5f;
    d.rampExponent = 1.0f;
    return d;
  }
  TestOutline shape_;
  void* field_ = nullptr;
};

TEST_F(RenderTest, PlacementOfAnUprightGlyph) {
  RenderParams r;
  GlyphPlacement place;
  GlyphMetrics metrics;
  FitRecord fit;
  SetupRender(kHandle, field_, Draw(20, kSubPixelGrey, kGridFitPixel), &r, &place, &metrics, &fit);
  // Em 1024 / 1120 field units: 21.875 pixels per field unit; the x offset
  // 60 / 1120 puts the origin at 10.3 - 1.171875.
  const float sx = 21.875f;
  EXPECT_EQ(place.width, 23);  // round(21.875 + 1)
  EXPECT_EQ(place.height, 23);
  EXPECT_EQ(place.left, 9);  // floor(9.128 + 0.5)
  EXPECT_EQ(place.top, 4);   // floor(4.428 + 0.5)
  EXPECT_FLOAT_EQ(r.map[0], 1 / sx);
  EXPECT_EQ(r.map[1], 0.0f);
  // Negative zero compares equal to zero, so this accepts either sign.
  EXPECT_EQ(r.map[3], -0.0f);
  EXPECT_FLOAT_EQ(r.map[4], 1 / sx);
  // Pixel column X of the image maps back to field x = (X + left - ox) / sx.
  const float ox = 10.3f - sx * (60.0f / 1120.0f);
  EXPECT_NEAR(r.map[0] * 5 + r.map[2], (5 + 9 - ox) / sx, 1e-6f);
  EXPECT_FLOAT_EQ(r.fieldPerPixel, 2 / (2 * sx));
  // Cutoffs arrive in pixels and leave in field units, the unit of the samples: 0.5 / 21.875 is
  // about 0.0229.
  EXPECT_FLOAT_EQ(r.insideCutoff, 0.5f / sx);
  EXPECT_FLOAT_EQ(r.outsideCutoff, -0.5f / sx);
  EXPECT_EQ(r.one, 1.0f);
  EXPECT_EQ(fit.flags, kFitGridFitting);
  EXPECT_FLOAT_EQ(metrics.xScale, sx / 1120.0f);
  // For this glyph, fitting to whole pixels sets its flag but leaves the scale and offset
  // unchanged, so the fitted values equal the plain ones.
  EXPECT_EQ(metrics.fittedXScale, metrics.xScale);
  EXPECT_EQ(metrics.xFitOffset, 0.0f);
  EXPECT_FLOAT_EQ(fit.unitX, metrics.xScale);
  EXPECT_FLOAT_EQ(fit.zoneUnitY, metrics.yScale);
}

// Widening needs grid fitting and an upright glyph, plus either the thirds mode or sub-pixel
// fitting. The box then grows by 5/3 of a pixel instead of 1, and the rounding term of its left
// edge drops from 1/2 to 1/6.
TEST_F(RenderTest, SubPixelPlacementIsTwoThirdsWider) {
  struct Case {
    uint32_t mode, gridFit;
    float angle;
    bool widened;
  };
  const Case cases[] = {
      {kSubPixelThirds, kGridFitPixel, 0, true},      {kSubPixelGrey, kGridFitSubPixel, 0, true},
      {kSubPixelGrey, kGridFitPixel, 0, false},       {kSubPixelThirds, kGridFitNone, 0, false},
      {kSubPixelThirds, kGridFitPixel, 0.3f, false},  // rotated: no grid fitting, no widening
  };
  for (const Case& c : cases) {
    GlyphPlacement place;
    FitRecord fit;
    SetupRender(kHandle, field_, Draw(30, c.mode, c.gridFit, c.angle), nullptr, &place, nullptr, &fit);
    EXPECT_EQ((fit.flags & kFitSubPixelPlacement) != 0, c.widened) << c.mode << " " << c.gridFit;
    // Without grid fitting the flags are empty. The box formulas below hold for upright glyphs
    // only, so the rotated case stops here.
    if (c.angle != 0) {
      EXPECT_EQ(fit.flags, 0u);
      continue;
    }
    const float extent = 30 * 1120.0f / 1024.0f;  // 32.8125
    EXPECT_EQ(place.width, NearestInt32(extent + (c.widened ? 1.6666666f : 1.0f)));
    const float ox = 10.3f - extent * (60.0f / 1120.0f);
    // Here ox is 10.3 - 1.758 = 8.542. Adding 1/6 gives 8.709 and a left edge of 8; adding 1/2
    // gives 9.042 and an edge of 9, so this value tells the two placements apart.
    EXPECT_EQ(place.left, static_cast<int32_t>(std::floor(ox + (c.widened ? 0.16666667f : 0.5f))));
  }
}

// Carries field points forward to image pixels by hand, then expects the map to bring them back.
// Points at 0 and 1 are the field's borders, so the same loop also tests that the box encloses the
// turned square.
TEST_F(RenderTest, RotatedMapInvertsTheRotation) {
  const float angle = 0.5f;
  RenderParams r;
  GlyphPlacement place;
  const DrawParams d = Draw(40, kSubPixelGrey, kGridFitPixel, angle);
  SetupRender(kHandle, field_, d, &r, &place, nullptr, nullptr);
  FieldHeader h;
  ASSERT_TRUE(ReadFieldHeader(field_, &h));
  // Pixels per field unit: em is held in field units, so 40 / (1024 / 1120) = 43.75.
  const float s = 40 / h.em;
  for (float fx : {0.0f, 0.3f, 1.0f}) {
    for (float fy : {0.0f, 0.6f, 1.0f}) {
      // Unrotated pixel position, turned about the pen.
      const float ux = s * fx + d.penX - s * h.xOffset - d.pivotX;
      const float uy = s * fy + d.penY - s * h.yOffset - d.pivotY;
      // Subtracting left and top turns page positions into image columns and rows, which is what
      // the map takes as input.
      const float X = d.pivotX + std::cos(angle) * ux - std::sin(angle) * uy - place.left;
      const float Y = d.pivotY + std::sin(angle) * ux + std::cos(angle) * uy - place.top;
      EXPECT_NEAR(r.map[0] * X + r.map[1] * Y + r.map[2], fx, 1e-4f);
      EXPECT_NEAR(r.map[3] * X + r.map[4] * Y + r.map[5], fy, 1e-4f);
      // The image box holds the whole mapped square.
      EXPECT_GE(X, -0.5f);
      EXPECT_LE(X, place.width + 0.5f);
      EXPECT_GE(Y, -0.5f);
      EXPECT_LE(Y, place.height + 0.5f);
    }
  }
}

// Placement from the outline alone must agree with placement from the built field. The map is
// compared exactly, without tolerance, so both routes have to arrive at the same floats.
TEST_F(RenderTest, OutlineSetupMatchesFieldSetup) {
  const DrawParams d = Draw(17.25f, kSubPixelThirds, kGridFitPixel);
  RenderParams a, b;
  GlyphPlacement pa, pb;
  FitRecord fa, fb;
  SetupRender(kHandle, field_, d, &a, &pa, nullptr, &fa);
  SetupFromOutline(kHandle, &shape_.outline, d, &b, &pb, nullptr, &fb);
  EXPECT_EQ(pa.left, pb.left);
  EXPECT_EQ(pa.top, pb.top);
  EXPECT_EQ(pa.width, pb.width);
  EXPECT_EQ(pa.height, pb.height);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.map[k], b.map[k]);
  EXPECT_EQ(fa.flags, fb.flags);
}

TEST_F(RenderTest, NullFieldPlacesNothing) {
  // Starts from nonzero values, so the zeros below show that the box was written and not just left
  // alone.
  GlyphPlacement place{3, 4, 5, 6};
  SetupRender(kHandle, nullptr, Draw(20, 0, 1), nullptr, &place, nullptr, nullptr);
  EXPECT_EQ(place.width, 0);
  EXPECT_EQ(place.height, 0);
}

TEST_F(RenderTest, HugeSizeGivesAnEmptyBoxNotAHugeOne) {
  GlyphPlacement place;
  // The extent would be about 1.09e7 pixels a side, far more than an image can hold, so the box
  // has to collapse to zero.
  SetupRender(kHandle, field_, Draw(1e7f, 0, 1), nullptr, &place, nullptr, nullptr);
  EXPECT_EQ(place.width, 0);
  EXPECT_EQ(place.height, 0);
}

// One fit record serves many pen positions: PlaceImage combines it with a new pen and must reach
// the same corner as a full SetupRender there. This lets a finished image be placed again without
// repeating the setup.
TEST_F(RenderTest, PlaceImageMovesWithThePen) {
  for (uint32_t mode : {kSubPixelGrey, kSubPixelThirds}) {
    DrawParams d = Draw(25, mode, kGridFitPixel);
    FitRecord fit;
    GlyphPlacement first;
    SetupRender(kHandle, field_, d, nullptr, &first, nullptr, &fit);
    // The steps cover no move, a fraction within a pixel, and larger moves in both directions. The
    // y pen moves the opposite way, so swapped axes would show.
    for (float dx : {0.0f, 0.25f, 3.5f, -7.75f}) {
      d.penX = 10.3f + dx, d.penY = 5.6f - dx;
      GlyphPlacement expected, placed{};
      SetupRender(kHandle, field_, d, nullptr, &expected, nullptr, nullptr);
      const float pen[2] = {d.penX, d.penY};
      float offsets[2];
      PlaceImage(kHandle, pen, fit, &placed, offsets);
      EXPECT_EQ(placed.left, expected.left) << dx;
      EXPECT_EQ(placed.top, expected.top) << dx;
      EXPECT_GE(offsets[0], -1.0f);
      EXPECT_LE(offsets[0], 1.0f);
    }
  }
}

TEST_F(RenderTest, GreyImageIsSolidInsideAndEmptyOutside) {
  RenderParams r;
  GlyphPlacement place;
  DrawParams d = Draw(40, kSubPixelGrey, kGridFitPixel);
  // Without a shared phase the edges would cut pixels at different fractions in x and y, and the
  // diagonal symmetry tested below would not hold.
  d.penY = d.pivotY = d.penX;  // the same phase in x and y
  SetupRender(kHandle, field_, d, &r, &place, nullptr, nullptr);
  GlyphImage* image = NewGlyphImage(kHandle, 0, place.width, place.height, 11);
  ASSERT_NE(image, nullptr);
  // A nonzero fill makes the zeros expected at the corners prove that RenderGlyph wrote them.
  std::memset(image->pixels, 0xAB, size_t{place.width} * place.height);
  RenderGlyph(kHandle, field_, r, image);
  auto at = [&](int x, int y) { return image->pixels[y * image->width + x]; };
  const int w = image->width, h = image->height;
  EXPECT_EQ(at(w / 2, h / 2), 255);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(w - 1, h - 1), 0);
  EXPECT_EQ(at(w / 2, 0), 0);
  // Across the left edge the coverage climbs from 0 to 255 within a couple
  // of pixels, never falling back.
  int partial = 0;
  for (int x = 1; x < w / 2; ++x) {
    EXPECT_GE(at(x, h / 2), at(x - 1, h / 2)) << x;
    if (at(x, h / 2) != 0 && at(x, h / 2) != 255) ++partial;
  }
  EXPECT_GE(partial, 1);
  EXPECT_LE(partial, 2);
  // Symmetric about the diagonal, as the square is.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_NEAR(at(x, y), at(y, x), 8) << x << "," << y;
  }
  ReleaseGlyphImage(kHandle, image);
}

// Each pixel is one word: the top byte counts empty pixels, and the three bytes below hold samples
// ordered from left to right, the leftmost highest. Left of the middle the samples must rise
// towards the glyph and right of it they must fall, which catches a reversed order.
TEST_F(RenderTest, ThirdsImageOrdersItsSamplesAndCountsEmptyRuns) {
  RenderParams r;
  GlyphPlacement place;
  SetupRender(kHandle, field_, Draw(40, kSubPixelThirds, kGridFitPixel), &r, &place, nullptr, nullptr);
  GlyphImage* image = NewGlyphImage(kHandle, 1, place.width, place.height, 11);
  ASSERT_NE(image, nullptr);
  RenderGlyph(kHandle, field_, r, image);
  const auto* words = reinterpret_cast<const uint32_t*>(image->pixels);
  const int w = image->width, h = image->height;
  // Row 0 lies in the margin below the glyph: all empty words.
  for (int x = 0; x < w; ++x) EXPECT_EQ(words[x], 0xFF000000u) << x;
  const uint32_t* row = words + (h / 2) * w;
  bool sawRising = false;
  for (int x = 0; x < w; ++x) {
    const uint32_t before = row[x] >> 16 & 0xFF, centre = row[x] >> 8 & 0xFF, after = row[x] & 0xFF;
    if (x < w / 2) {
      EXPECT_LE(before, centre) << x;
      EXPECT_LE(centre, after) << x;
      sawRising |= before < after;
    } else {
      EXPECT_GE(before, centre) << x;
      EXPECT_GE(centre, after) << x;
    }
  }
  EXPECT_TRUE(sawRising);
  // Top bytes, right to left: a counter from 1 that grows over empty pixels.
  uint32_t counter = 1;
  for (int x = w; x-- > 0;) {
    // From the right edge, the first empty pixel takes the counter to 2 and stores 1, the next
    // stores 2. A covered pixel resets the counter to 0, so the first empty pixel to its left
    // stores 0 and the one after that 1. The cap of 255 limits the stored count to 254.
    counter = (row[x] & 0xFFFFFF) == 0 ? std::min(counter + 1, 255u) : 0;
    EXPECT_EQ(row[x] >> 24, counter > 1 ? counter - 1 : 0) << x;
  }
  EXPECT_GT(row[w - 1] >> 24, 0u);
  ReleaseGlyphImage(kHandle, image);
}

}  // namespace
}  // namespace vxm
