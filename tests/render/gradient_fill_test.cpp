/*
 * Tests gradients in three layers: the 257-entry colour ramp and the cache that shares it, the
 * span and point painters that turn a pixel into a ramp index, and whole passes held against
 * cairo's own patterns. The painter tests swap the colour ramp for one whose colours spell out
 * their index, so a painted pixel can be read back as the index the painter picked. Tolerances
 * differ by painter, because some take table or single-precision shortcuts, while pairs that must
 * match are compared exactly. The ramp cache is shared by the whole process, so its tests count
 * entries relative to the start.
 */
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "raster_fixture.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/gradient_ramp_cache.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

using testing::PixelAt;
using testing::Scene;

// Builds a stop table from (ratio, colour) pairs in the order given, without sorting, which lets a
// test pass descending ratios. The list has to fit the arrays of GradientStops and a byte-sized
// count.
GradientStops Stops(std::vector<std::pair<uint8_t, GradientColor>> list) {
  GradientStops s;
  s.count = uint8_t(list.size());
  for (size_t i = 0; i < list.size(); ++i) s.ratios[i] = list[i].first, s.colors[i] = list[i].second;
  return s;
}

uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 255; }

TEST(GradientRamp, TwoStopsGiveMidGreyAndWhiteEnds) {
  uint32_t ramp[257];
  BuildGradientRamp(ramp, Stops({{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}), 0);
  EXPECT_EQ(ramp[0], 0xFF000000u);
  // Ratio 128 of 255 gives 255 * 128 / 255 = 128. Entry 256 lies one past the last ratio and
  // repeats the last colour.
  EXPECT_EQ(ramp[128], 0xFF808080u);
  EXPECT_EQ(ramp[255], 0xFFFFFFFFu);
  EXPECT_EQ(ramp[256], 0xFFFFFFFFu);
}

TEST(GradientRamp, FirstColourRepeatsUpToFirstRatioAndAlphaPremultiplies) {
  uint32_t ramp[257];
  BuildGradientRamp(ramp, Stops({{40, {255, 0, 0, 128}}, {200, {0, 0, 255, 255}}}), 0);
  for (int i = 0; i <= 40; ++i) ASSERT_EQ(ramp[i], 0x80800000u) << i;  // red 255 * 129 / 256 = 128
  for (int i = 200; i <= 256; ++i) ASSERT_EQ(ramp[i], 0xFF0000FFu) << i;
  EXPECT_LT(Channel(ramp[120], 16), 128u);
  EXPECT_GT(Channel(ramp[120], 0), 0u);
  // Alpha 0 clears the colour bytes.
  BuildGradientRamp(ramp, Stops({{0, {200, 100, 50, 0}}}), 0);
  EXPECT_EQ(ramp[0], 0u);
  EXPECT_EQ(ramp[256], 0u);
}

TEST(GradientRamp, LinearRgbMidpointIsBrighter) {
  uint32_t plain[257], linear[257];
  const GradientStops s = Stops({{0, {255, 0, 0, 255}}, {255, {0, 255, 0, 255}}});
  BuildGradientRamp(plain, s, 0);
  BuildGradientRamp(linear, s, kGradientLinearRgb);
  EXPECT_EQ(Channel(plain[128], 16), 127u);
  EXPECT_EQ(Channel(plain[128], 8), 128u);
  // Half intensity in linear light is about 188 as an sRGB byte, against 127 or 128 for the plain
  // mix; 170 leaves room for truncation.
  EXPECT_GT(Channel(linear[128], 16), 170u);
  EXPECT_GT(Channel(linear[128], 8), 170u);
  // 255 comes back from linear as 254.99998 and is truncated.
  EXPECT_EQ(linear[0], 0xFFFE0000u);
  EXPECT_EQ(linear[255], 0xFF00FE00u);
  EXPECT_EQ(SrgbToLinear(255), 255);
  EXPECT_EQ(LinearToSrgb(0), 0);
  EXPECT_EQ(SrgbToLinear(128), 55);  // 0.2158 * 255 truncated
}

TEST(GradientRamp, DescendingRatiosStayWithinBytes) {
  uint32_t ramp[257];
  BuildGradientRamp(ramp, Stops({{10, {0, 0, 0, 255}}, {5, {255, 255, 255, 255}}, {8, {0, 0, 0, 255}}}), 0);
  for (int i = 0; i < 257; ++i) {
    const uint32_t r = Channel(ramp[i], 16), g = Channel(ramp[i], 8), b = Channel(ramp[i], 0);
    // All three stops are grey, so a value that left its byte would spill into a neighbouring
    // channel and break the equality.
    ASSERT_TRUE(r == g && g == b) << i << " " << std::hex << ramp[i];
  }
  BuildGradientRamp(nullptr, Stops({}), 0);  // no buffer: nothing happens
}

TEST(GradientSpread, ReflectRepeatAndPad) {
  // Reflect mirrors with a period of 512: 300 becomes 511 - 300 = 211, and 512 starts again at 0.
  // Repeat takes the index modulo 256, so -1 becomes 255. Padding clamps to 0..256, where 256 is
  // the extra last entry; flags 12 pad too.
  struct Case {
    int index;
    uint8_t flags;
    int expected;
  } cases[] = {
      {256, kGradientSpreadReflect, 255}, {511, kGradientSpreadReflect, 0}, {300, kGradientSpreadReflect, 211},
      {-1, kGradientSpreadReflect, 0},    {512, kGradientSpreadReflect, 0}, {256, kGradientSpreadRepeat, 0},
      {-1, kGradientSpreadRepeat, 255},   {257, 0, 256},                    {-5, 0, 0},
      {300, 12, 256},
  };
  for (const Case& c : cases) EXPECT_EQ(GradientSpread(c.index, c.flags), c.expected) << c.index << " " << int(c.flags);
}

TEST(GradientRampCache, SharesRampsByContentAndFreesTheLast) {
  const int before = GradientRampCache::EntryCount();
  GradientRecord a, b, c;
  a.stops = b.stops = Stops({{0, {1, 2, 3, 255}}, {255, {4, 5, 6, 255}}});
  b.matrix.tx = 99;  // the matrix does not change the ramp
  c.stops = a.stops;
  c.flags = kGradientLinearRgb;
  const uint32_t* ra = GradientRampCache::Acquire(a);
  const uint32_t* rb = GradientRampCache::Acquire(b);
  const uint32_t* rc = GradientRampCache::Acquire(c);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
  EXPECT_EQ(GradientRampCache::EntryCount(), before + 2);
  GradientRampCache::Release(ra);
  // Two records hold this ramp, so the first release leaves it in place.
  EXPECT_EQ(GradientRampCache::EntryCount(), before + 2);
  GradientRampCache::Release(rb);
  GradientRampCache::Release(rc);
  EXPECT_EQ(GradientRampCache::EntryCount(), before);
}

TEST(GradientRampCache, SpreadBitsShareAndEqualEndsStillTellKeysApart) {
  const int before = GradientRampCache::EntryCount();
  GradientRecord pad, reflect;
  pad.stops = reflect.stops = Stops({{0, {9, 9, 9, 255}}, {255, {1, 1, 1, 255}}});
  reflect.flags = kGradientSpreadReflect;  // above the interpolation bits
  const uint32_t* rp = GradientRampCache::Acquire(pad);
  // This takes a second reference to rp, paid back by the two releases at the end.
  EXPECT_EQ(GradientRampCache::Acquire(reflect), rp);
  // Keys with the same first and last colour and count hash alike; their
  // middle stops still make them different ramps.
  std::vector<GradientRecord> middles(40);
  std::vector<const uint32_t*> ramps;
  for (size_t i = 0; i < middles.size(); ++i) {
    middles[i].stops = Stops({{0, {9, 9, 9, 255}}, {128, {uint8_t(i), 0, 0, 255}}, {255, {1, 1, 1, 255}}});
    ramps.push_back(GradientRampCache::Acquire(middles[i]));
    ASSERT_NE(ramps.back(), nullptr);
    EXPECT_NE(ramps.back(), rp);
    if (i > 0) {
      EXPECT_NE(ramps[i], ramps[i - 1]);
    }
  }
  // The 40 middle-stop ramps plus rp. Only neighbours are compared directly, so the count is what
  // shows that no two of the 40 share an entry.
  EXPECT_EQ(GradientRampCache::EntryCount(), before + 41);
  // Finding each ramp again takes another reference, which is why the next loop releases each one
  // twice.
  for (size_t i = 0; i < ramps.size(); ++i) EXPECT_EQ(GradientRampCache::Acquire(middles[i]), ramps[i]) << i;
  for (size_t i = 0; i < ramps.size(); ++i) {
    GradientRampCache::Release(ramps[i]);
    GradientRampCache::Release(ramps[i]);
  }
  GradientRampCache::Release(rp);
  EXPECT_EQ(GradientRampCache::EntryCount(), before + 1);
  GradientRampCache::Release(rp);
  EXPECT_EQ(GradientRampCache::EntryCount(), before);
}

// An index ramp: entry i has blue i & 255 and green i >> 8.
struct IndexRamp {
  uint32_t entries[257];
  IndexRamp() {
    // Entry 256 is stored as green 1, blue 0, so it stays distinct from entry 0; blue alone could
    // not hold it.
    for (int i = 0; i < 257; ++i) entries[i] = 0xFF000000u | uint32_t(i >> 8) << 8 | uint32_t(i & 255);
  }
};
int IndexOf(LaneColor c) { return int(c.Green() * 256 + c.Blue()); }

// Runs painters directly on one gradient record, without Prepare, so the test-owned index ramp
// stays in place. Tests set the matrix, kind and flags on record and read indices back, mostly
// through Row.
class GradientSpans : public ::testing::Test {
 protected:
  GradientSpans() : fill(&ctx) {
    record = AllocGradientRecord(&fill);
    record->ramp = ramp.entries;
  }
  // The ramp belongs to the fixture and did not come from GradientRampCache, and it is destroyed
  // before fill, so the record has to let go of it first.
  ~GradientSpans() override { record->ramp = nullptr; }
  // Radius r pixels around (cx, cy), pixel centres.
  void Circle(double cx, double cy, double r) {
    // The gradient square reaches 2^22 units from its centre, so k is the units per pixel that put
    // the edge r pixels away.
    const double k = 4194304.0 / r;
    // Scale terms carry 8 more fraction bits than the offsets: r = 25 gives k = 167772.16 and a =
    // 42949672, so one pixel steps 167772 units. r has to stay above 0.5 or a no longer fits in 32
    // bits.
    record->matrix.a = int32_t(k * 256.0);
    record->matrix.d = int32_t(k * 256.0);
    record->matrix.b = record->matrix.c = 0;
    // The 0.5 moves the sample to the pixel centre: for cx = 40, pixel 39 lies at -0.5 pixels and
    // pixel 40 at +0.5.
    record->matrix.tx = int32_t((0.5 - cx) * k);
    record->matrix.ty = int32_t((0.5 - cy) * k);
  }
  // Paints columns x1 to x2 - 1 of row y; element 0 of the result is column x1. The painters read
  // the row from ctx.rowY, so it is set before the call.
  std::vector<int> Row(void (*span)(FillRecord*, int, int, LaneColor*), int y, int x1, int x2) {
    ctx.rowY = y;
    std::vector<LaneColor> out(size_t(x2 - x1));
    span(&fill, x1, x2, out.data());
    std::vector<int> idx;
    for (LaneColor c : out) idx.push_back(IndexOf(c));
    return idx;
  }
  RasterContext ctx;
  FillRecord fill;
  GradientRecord* record;
  IndexRamp ramp;
};

TEST_F(GradientSpans, LinearIndicesAndSpreadAtTheSquareEdge) {
  // u = x * 2^21: pixel 0 at the centre, pixel 2 at 2^22.
  record->matrix.a = int32_t(1) << 29;
  record->matrix.d = 0x10000;
  const struct {
    uint8_t flags;
    int atEdge;
  } cases[] = {{0, 256}, {kGradientSpreadReflect, 255}, {kGradientSpreadRepeat, 0}};
  for (auto c : cases) {
    record->flags = c.flags;
    for (auto span : {GradientLinearSpan, GradientLinearSpanMmx}) {
      std::vector<int> idx = Row(span, 0, 0, 3);
      // The indices follow (u + 2^22) / 2^15: u = 0 gives 128, 2^21 gives 192 and 2^22 gives 256,
      // just past the square, where the spread decides.
      EXPECT_EQ(idx[0], 128);
      EXPECT_EQ(idx[1], 192);
      EXPECT_EQ(idx[2], c.atEdge) << int(c.flags);
    }
  }
}

TEST_F(GradientSpans, PlainAndSsePaintersAgreeWithinOneIndex) {
  // Linear painters agree exactly; the radial table walk of the plain
  // painter and the square-root estimate differ by up to two indices; the
  // single-precision focal painters by one, except for a few pixels next to
  // the focal point where the radicand's forward differences lose precision.
  struct Case {
    uint32_t kind;
    uint8_t flags;
    int16_t focal;
    int tolerance;
  } cases[] = {{kGradientLinear, 0, 0, 0},
               {kGradientLinear, kGradientSpreadReflect, 0, 0},
               {kGradientRadial, 0, 0, 2},
               {kGradientRadial, kGradientSpreadRepeat, 0, 1},
               {kGradientRadial, kGradientSpreadReflect, 0, 1},
               {kGradientFocal, 0, 100, 1},
               {kGradientFocal, 0, -200, 1},
               {kGradientFocal, kGradientSpreadRepeat, 60, 1}};
  for (const Case& c : cases) {
    record->kind = c.kind;
    record->flags = c.flags;
    record->focalRatio = c.focal;
    Circle(40, 30, 25);
    // Circle clears b, so the skew has to be applied after it.
    record->matrix.b = int32_t(0.3 * record->matrix.a);  // a skewed, rotated gradient
    int outside = 0, total = 0;
    for (int y = 0; y < 80; y += 3) {
      std::vector<int> plain = Row(GradientSpan, y, 0, 100);
      std::vector<int> sse = Row(GradientSpanMmx, y, 0, 100);
      for (size_t i = 0; i < plain.size(); ++i) {
        int d = std::abs(plain[i] - sse[i]);
        // Under repeat, 255 and 0 are neighbours: a difference of 255 counts as 1.
        if ((c.flags & kGradientSpreadMask) == kGradientSpreadRepeat) d = std::min(d, 256 - d);
        outside += d > c.tolerance;
        ++total;
      }
    }
    // 27 rows of 100 pixels make a total of 2700, so a focal case may have 13 pixels out of
    // tolerance; the other kinds may have none.
    EXPECT_LE(outside, c.kind == kGradientFocal ? total / 200 : 0) << c.kind << " " << int(c.flags) << " " << c.focal;
  }
}

// The point colour of a prepared record (inlined transform, focal terms
// computed once) is the plain one, on random matrices, kinds, spreads and
// focal ratios (past the limit too), at random pixels; a ratio changed
// after the terms were computed is still followed.
TEST_F(GradientSpans, PreparedPointColourEqualsThePlainOne) {
  uint32_t state = 99;
  auto next = [&state] {  // the high bits: the low ones of this generator have short periods
    state = state * 1664525u + 1013904223u;
    return state >> 8 ^ state << 24;
  };
  const uint32_t kinds[] = {kGradientLinear, kGradientRadial, kGradientFocal};
  const uint8_t spreads[] = {0, kGradientSpreadReflect, kGradientSpreadRepeat};
  for (int trial = 0; trial < 3000; ++trial) {
    record->kind = kinds[next() % 3];
    record->flags = spreads[next() % 3];
    record->focalRatio = int16_t(int(next() % 700) - 350);
    record->matrix.a = int32_t(next()) >> int(next() % 12);
    record->matrix.b = next() % 3 == 0 ? 0 : int32_t(next()) >> int(next() % 14);
    record->matrix.c = next() % 3 == 0 ? 0 : int32_t(next()) >> int(next() % 14);
    record->matrix.d = int32_t(next()) >> int(next() % 12);
    record->matrix.tx = int32_t(next());
    record->matrix.ty = int32_t(next());
    SetGradientFocalTerms(record);
    // Every seventh trial leaves the stored terms out of date, so the prepared painter has to
    // notice the new ratio.
    if (trial % 7 == 0) record->focalRatio = int16_t(record->focalRatio + 1);  // changed since
    for (int k = 0; k < 8; ++k) {
      ctx.rowY = int(next() % 4000) - 1000;
      const int x = int(next() % 4000) - 1000;
      // The starting values differ, so two painters that wrote nothing could not pass as equal.
      LaneColor plain{1, 2}, prepared{3, 4};
      GradientPointColor(&fill, x, &plain);
      GradientPointColorPrepared(&fill, x, &prepared);
      ASSERT_EQ(plain, prepared) << "trial " << trial << " kind " << record->kind << " x " << x << " row " << ctx.rowY;
    }
  }
}

#if defined(__SSE2__)
// The linear span four pixels a vector is the one-pixel form, byte for
// byte, on random matrices (steps that wrap past 32 bits too), rows, starts,
// lengths (tails of 1 to 3 pixels) and every spread, padded spans reaching
// past both ends of the ramp.
TEST_F(GradientSpans, LinearSpanFourPixelsAVectorEqualsThePlainForm) {
  uint32_t state = 7;
  auto next = [&state] {  // the high bits: the low ones of this generator have short periods
    state = state * 1664525u + 1013904223u;
    return state >> 8 ^ state << 24;
  };
  const uint8_t spreads[] = {0, kGradientSpreadReflect, kGradientSpreadRepeat, kGradientSpreadMask};
  for (int trial = 0; trial < 4000; ++trial) {
    record->kind = kGradientLinear;
    record->flags = spreads[next() % 4];
    record->matrix.a = int32_t(next()) >> int(next() % 20);
    record->matrix.b = int32_t(next()) >> int(next() % 20);
    record->matrix.c = int32_t(next()) >> int(next() % 20);
    record->matrix.d = int32_t(next()) >> int(next() % 20);
    record->matrix.tx = int32_t(next());
    record->matrix.ty = int32_t(next());
    ctx.rowY = int(next() % 3000) - 500;
    const int x1 = int(next() % 3000) - 500, n = int(next() % 40);
    // One element more than the span, preset to 9, 9: a write past the end by one painter shows up
    // as a difference, and a span of length 0 still has storage.
    std::vector<LaneColor> plain(size_t(n) + 1, LaneColor{9, 9}), vector(size_t(n) + 1, LaneColor{9, 9});
    GradientLinearSpanMmx(&fill, x1, x1 + n, plain.data());
    GradientLinearSpanSse2(&fill, x1, x1 + n, vector.data());
    ASSERT_EQ(plain, vector) << "trial " << trial << " length " << n << " flags " << int(record->flags);
  }
}
#endif

TEST_F(GradientSpans, RadialSpanWalkMatchesExactRadius) {
  record->kind = kGradientRadial;
  Circle(50, 50, 40);
  for (int y = 0; y < 100; y += 7) {
    std::vector<int> idx = Row(GradientRadialSpan, y, 0, 100);
    for (int x = 0; x < 100; ++x) {
      // Distance in pixels over the 40-pixel radius, times 256: a point 20 pixels out has index
      // 128.
      const double r = std::hypot(x + 0.5 - 50, y + 0.5 - 50) / 40 * 256;
      ASSERT_NEAR(idx[size_t(x)], std::min(256.0, r), 2.5) << x << "," << y;  // coordinates and root floor
    }
  }
}

TEST_F(GradientSpans, FocalRatioBeyondTheCircleBehavesAs250) {
  record->kind = kGradientFocal;
  Circle(30, 30, 20);
  for (uint8_t flags : {uint8_t(0), kGradientSpreadReflect}) {
    record->flags = flags;
    for (int sign : {1, -1}) {
      // 256 is a ratio of 1, a focal point right on the circle; the span and point painters must
      // give there what 250 gives, on either side of the centre.
      record->focalRatio = int16_t(256 * sign);
      std::vector<int> over = Row(GradientFocalSpan, 25, 0, 60);
      std::vector<int> overSse = Row(GradientFocalSpanMmx, 25, 0, 60);
      std::vector<LaneColor> points(60);
      for (int x = 0; x < 60; ++x) GradientPointColor(&fill, x, &points[size_t(x)]);
      record->focalRatio = int16_t(250 * sign);
      EXPECT_EQ(over, Row(GradientFocalSpan, 25, 0, 60));
      EXPECT_EQ(overSse, Row(GradientFocalSpanMmx, 25, 0, 60));
      for (int x = 0; x < 60; ++x) {
        LaneColor c;
        GradientPointColor(&fill, x, &c);
        ASSERT_EQ(c, points[size_t(x)]) << x;
      }
    }
  }
}

TEST_F(GradientSpans, RepeatedRadialRingsInSpansAndPointColours) {
  record->kind = kGradientRadial;
  record->flags = kGradientSpreadRepeat;
  Circle(0, 0, 10);
  std::vector<int> idx = Row(GradientSpan, 0, 0, 40);
  int wraps = 0;
  // An index lower than the one before marks a new ring. Column 39 is centred 39.5 pixels out, so
  // the ring edge at 40 is not reached.
  for (size_t i = 1; i < idx.size(); ++i) wraps += idx[i] < idx[i - 1];
  EXPECT_EQ(wraps, 3);  // rings at 10, 20 and 30 pixels
  for (int x = 0; x < 40; ++x) {
    LaneColor c;
    GradientPointColor(&fill, x, &c);
    int d = std::abs(IndexOf(c) - idx[size_t(x)]);
    EXPECT_LE(std::min(d, 256 - d), 2) << x;
  }
}

TEST_F(GradientSpans, NoRampPaintsNothing) {
  record->ramp = nullptr;
  LaneColor out[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  ctx.rowY = 0;
  GradientSpan(&fill, 0, 4, out);
  GradientSpanMmx(&fill, 0, 4, out);
  LaneColor point{7, 7};
  GradientPointColor(&fill, 0, &point);
  EXPECT_EQ(out[3], (LaneColor{1, 1}));
  EXPECT_EQ(point, (LaneColor{7, 7}));
}

// Whole passes compared with cairo's gradients.
class GradientVsCairo : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    // The flag is global, so the old value is saved here and restored in TearDown; otherwise the
    // choice of painter would leak into later tests.
    savedFlag = gRasterMmxFlag;
    gRasterMmxFlag = GetParam() ? 1 : 0;
  }
  void TearDown() override { gRasterMmxFlag = savedFlag; }

  // Worst channel difference between our pass and cairo's pattern.
  int Compare(GradientRecord setup, cairo_pattern_t* pattern, const GradientStops& stops) {
    PixelSurface ours(kSize, kSize, kFormat32Alpha);
    RasterContext ctx;
    ctx.BeginFrame(&ours, nullptr, 1);
    ctx.ResetBuckets();
    FillRecord fill(&ctx);
    GradientRecord* g = AllocGradientRecord(&fill);
    *g = setup;
    // Comes after the whole-record copy, which would otherwise overwrite the stops, and before
    // Prepare, which needs the record complete.
    g->stops = stops;
    fill.key = 1;
    fill.Prepare();
    EXPECT_TRUE(fill.prepared);
    Scene scene;
    ctx.AddObject(scene.Rect(0, 0, kSize, kSize, &fill), &fill, nullptr, nullptr);
    ctx.PaintBands();
    cairo_surface_t* theirs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(theirs);
    for (int i = 0; i < stops.count; ++i) {
      const GradientColor& c = stops.colors[i];
      // Ratios are divided by 256, not 255, to match positions on the ramp: ratio 128 sits at 0.5
      // and 255 at 0.996, while index 256 is at 1.
      cairo_pattern_add_color_stop_rgba(pattern, stops.ratios[i] / 256.0, c.red / 255.0, c.green / 255.0,
                                        c.blue / 255.0, c.alpha / 255.0);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    // cairo requires a flush before the surface's pixels are read directly.
    cairo_surface_flush(theirs);
    const uint8_t* data = cairo_image_surface_get_data(theirs);
    const int stride = cairo_image_surface_get_stride(theirs);
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        uint32_t a = PixelAt(ours, x, y), b;
        std::memcpy(&b, data + y * stride + 4 * x, 4);
        for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int(Channel(a, s)) - int(Channel(b, s))));
      }
    cairo_destroy(cr);
    cairo_surface_destroy(theirs);
    // Compare gives up the caller's reference, so callers create a pattern for each call and do
    // not use it afterwards.
    cairo_pattern_destroy(pattern);
    return worst;
  }
  uint32_t savedFlag = 0;
};

const GradientStops kThreeStops = Stops({{0, {255, 0, 0, 255}}, {128, {0, 200, 0, 255}}, {255, {0, 0, 255, 255}}});

TEST_P(GradientVsCairo, LinearWithinFourLevels) {
  GradientRecord g;
  g.kind = kGradientLinear;
  // Pixel centres 8..56 across the gradient square.
  const double k = 4194304.0 / 24;
  g.matrix.a = int32_t(k * 256);
  g.matrix.d = 0x10000;
  // 24 is half the 48-pixel length and 32 its middle: position 8 maps to -2^22, index 0, and
  // position 56 to 2^22, index 256.
  g.matrix.tx = int32_t((0.5 - 32) * k);
  EXPECT_LE(Compare(g, cairo_pattern_create_linear(8, 0, 56, 0), kThreeStops), 4);
}

// The plain radial walk floors both coordinates and the root: up to 2.4
// indices, about two levels each on this ramp.
TEST_P(GradientVsCairo, RadialWithinSixLevels) {
  GradientRecord g;
  g.kind = kGradientRadial;
  const double k = 4194304.0 / 28;
  g.matrix.a = g.matrix.d = int32_t(k * 256);
  g.matrix.tx = g.matrix.ty = int32_t((0.5 - 32) * k);
  EXPECT_LE(Compare(g, cairo_pattern_create_radial(32, 32, 0, 32, 32, 28), kThreeStops), 6);
}

TEST_P(GradientVsCairo, FocalWithinFourLevels) {
  GradientRecord g;
  g.kind = kGradientFocal;
  g.focalRatio = 128;  // half way to the right edge
  const double k = 4194304.0 / 28;
  g.matrix.a = g.matrix.d = int32_t(k * 256);
  g.matrix.tx = g.matrix.ty = int32_t((0.5 - 32) * k);
  // Focal ratio 128 of 256 moves the focal point by half the radius: 32 + 14 = 46, where cairo's
  // inner circle of radius 0 sits.
  EXPECT_LE(Compare(g, cairo_pattern_create_radial(46, 32, 0, 32, 32, 28), kThreeStops), 4);
}

// Runs each comparison twice, with gRasterMmxFlag 0 and 1.
INSTANTIATE_TEST_SUITE_P(PlainAndSse, GradientVsCairo, ::testing::Values(false, true));

}  // namespace
}  // namespace vxm
