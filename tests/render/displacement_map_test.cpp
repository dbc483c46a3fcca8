// The displacement map filter against hand-computed pixels: each mode at
// the edges, fractional displacement, no map, the growth of color mode and
// scales at their limits.
#include <gtest/gtest.h>

#include <vector>

#include "render/display/filter_scratch.h"
#include "render/filters/displacement_map_filter.h"
#include "render/pixels/pixel_surface.h"
#include "tests/render/bitmap_data_fixture.h"

namespace vxm {
namespace {

using bdtest::OwnedBitmap;
using bdtest::Rect;

constexpr double kScale1[2] = {1.0, 1.0};

uint32_t SourcePixel(int x) { return 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(200 - x * 20); }

// An 8 x 1 source whose pixels tell their columns apart.
struct Row {
  PixelSurface surface{8, 1, kFormat32Alpha};
  Row() {
    for (int x = 0; x < 8; ++x) At(x) = SourcePixel(x);
  }
  uint32_t& At(int x) { return reinterpret_cast<uint32_t*>(PixelAddress(surface, x, 0))[0]; }
};

std::vector<uint32_t> Words(PixelSurface& s) {
  std::vector<uint32_t> out;
  for (int x = 0; x < s.width; ++x) out.push_back(reinterpret_cast<uint32_t*>(PixelAddress(s, x, 0))[0]);
  return out;
}

// A filter reading red of a uniform 8 x 1 map.
void ReadRedOf(DisplacementMapFilter* f, OwnedBitmap& map, uint32_t red, float scaleX, int32_t mode) {
  for (int x = 0; x < 8; ++x) map.SetWord(x, 0, 0xFF000000u | red << 16);
  f->SetMap(map.get());
  f->componentX = 1;
  f->componentY = 0;
  f->scaleX = scaleX;
  f->mode = mode;
  f->color = 0xFF00FF00u;
}

TEST(DisplacementMapTest, ModesAtTheRightEdge) {
  // Red 192 with scaleX 8: (64 x 2048) >> 8 = 512, two whole pixels right.
  struct Case {
    int32_t mode;
    uint32_t at6, at7;
  } cases[] = {
      {DisplacementMapFilter::kWrap, SourcePixel(0), SourcePixel(1)},
      {DisplacementMapFilter::kClamp, SourcePixel(7), SourcePixel(7)},
      {DisplacementMapFilter::kIgnore, SourcePixel(6), SourcePixel(7)},
  };
  for (const Case& c : cases) {
    Row source;
    PixelSurface target(8, 1, kFormat32Alpha);
    OwnedBitmap map(8, 1, false, 0xFF000000u);
    DisplacementMapFilter f;
    ReadRedOf(&f, map, 192, 8, c.mode);
    const SRect all = Rect(0, 0, 8, 1);
    ASSERT_TRUE(f.Apply(&source.surface, &all, &target, &all, &all, kScale1));
    const std::vector<uint32_t> out = Words(target);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[x], SourcePixel(x + 2)) << c.mode << " at " << x;
    EXPECT_EQ(out[6], c.at6) << c.mode;
    EXPECT_EQ(out[7], c.at7) << c.mode;
    SRect grown;
    f.GetFilterRect(&all, &all, &grown, 1, kScale1);
    EXPECT_EQ(grown, all);  // the whole object never grows
  }
}

TEST(DisplacementMapTest, ColorModeGrowsAndFillsBeyondTheSource) {
  Row source;
  OwnedBitmap map(8, 1, false, 0xFF000000u);
  DisplacementMapFilter f;
  ReadRedOf(&f, map, 64, 8, DisplacementMapFilter::kColor);  // two pixels left
  const SRect all = Rect(0, 0, 8, 1);
  SRect grown;
  f.GetFilterRect(&all, &all, &grown, 1, kScale1);
  EXPECT_EQ(grown, Rect(-2, 0, 12, 1));
  // The target holds the grown rectangle; source column x lands at x + 2.
  PixelSurface target(12, 1, kFormat32Alpha);
  ASSERT_TRUE(f.Apply(&source.surface, &all, &target, &grown, &all, kScale1));
  const std::vector<uint32_t> out = Words(target);
  EXPECT_EQ(out[0], 0xFF00FF00u);  // outside the source: the colour
  EXPECT_EQ(out[1], 0xFF00FF00u);
  EXPECT_EQ(out[2], 0xFF00FF00u);  // column 0 reads -2: beyond, the colour
  EXPECT_EQ(out[3], 0xFF00FF00u);
  EXPECT_EQ(out[4], SourcePixel(0));
  EXPECT_EQ(out[9], SourcePixel(5));
  EXPECT_EQ(out[11], 0xFF00FF00u);
}

TEST(DisplacementMapTest, FractionsBlendNeighboursAndGreyMovesNothing) {
  Row source;
  OwnedBitmap map(8, 1, false, 0xFF000000u);
  DisplacementMapFilter f;
  ReadRedOf(&f, map, 160, 1, DisplacementMapFilter::kClamp);  // 32 / 256 of a pixel
  PixelSurface target(8, 1, kFormat32Alpha);
  const SRect all = Rect(0, 0, 8, 1);
  ASSERT_TRUE(f.Apply(&source.surface, &all, &target, &all, &all, kScale1));
  const uint32_t a = SourcePixel(3), b = SourcePixel(4);
  uint32_t expected = 0;
  for (int shift = 0; shift < 32; shift += 8)
    expected |= ((((a >> shift) & 255) * 224 + ((b >> shift) & 255) * 32) >> 8) << shift;
  EXPECT_EQ(Words(target)[3], expected);
  // Grey 128, another channel or no map: the source as it is.
  for (int variant = 0; variant < 3; ++variant) {
    PixelSurface out(8, 1, kFormat32Alpha);
    DisplacementMapFilter g;
    ReadRedOf(&g, map, variant == 0 ? 128 : 255, 10, DisplacementMapFilter::kWrap);
    if (variant == 1) g.componentX = 3;  // two channels: none
    if (variant == 2) g.SetMap(nullptr);
    ASSERT_TRUE(g.Apply(&source.surface, &all, &out, &all, &all, kScale1));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Words(out)[x], SourcePixel(x)) << variant;
  }
}

uint32_t RedAt(const PixelSurface& s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(PixelAddress(s, x, y))[0] >> 16 & 0xFF;
}

TEST(DisplacementMapTest, TheScaledCopyOfAMapStretchesItAndIsKeptUntilItChanges) {
  // Red 255 on the left half of a 4 x 1 map, 128 on the right.
  OwnedBitmap map(4, 1, false, 0xFF800000u);
  map->SetPixel32(0, 0, 0xFFFF0000u);
  map->SetPixel32(1, 0, 0xFFFF0000u);
  FilterScratch scratch;
  PixelSurface* copy = scratch.Render(map.get(), 8, 2, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 8);
  EXPECT_EQ(copy->height, 2);
  EXPECT_EQ(copy->format, kFormat32);
  // Stretched over 9 x 3 pixels and cut to 8 x 2: each map pixel covers
  // 2.25 pixels of the copy.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(RedAt(*copy, x, y), 255u) << x << "," << y;
    for (int x = 5; x < 8; ++x) EXPECT_EQ(RedAt(*copy, x, y), 128u) << x << "," << y;
    for (int x = 1; x < 8; ++x) EXPECT_LE(RedAt(*copy, x, y), RedAt(*copy, x - 1, y)) << x << "," << y;
  }
  // Kept while the map stays: a pixel changed in the copy stays changed.
  reinterpret_cast<uint32_t*>(PixelAddress(*copy, 0, 0))[0] = 0xFF000000u;
  EXPECT_EQ(scratch.Render(map.get(), 8, 2, false), copy);
  EXPECT_EQ(RedAt(*copy, 0, 0), 0u);
  // A change of the map's pixels draws it again.
  map->SetPixel32(3, 0, 0xFF800000u);
  copy = scratch.Render(map.get(), 8, 2, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(RedAt(*copy, 0, 0), 255u);
  // Smoothed, the two halves blend where they meet.
  copy = scratch.Render(map.get(), 8, 2, true);
  ASSERT_NE(copy, nullptr);
  bool between = false;
  for (int x = 0; x < 8; ++x) between = between || (RedAt(*copy, x, 0) > 128 && RedAt(*copy, x, 0) < 255);
  EXPECT_TRUE(between);
  EXPECT_EQ(scratch.Render(map.get(), 0, 2, true), nullptr);
}

TEST(DisplacementMapTest, AtScaleTwoTheMapCoversTwiceItsSize) {
  // A 4 x 1 map of red 0 moves by -(128 x trunc(1 x 2 x 256)) >> 8 = -256:
  // one whole pixel left, over the 8 x 2 pixels the map covers at scale 2.
  PixelSurface source(16, 2, kFormat32Alpha), target(16, 2, kFormat32Alpha);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) reinterpret_cast<uint32_t*>(PixelAddress(source, x, y))[0] = SourcePixel(x % 8) + uint32_t(y);
  OwnedBitmap map(4, 1, false, 0xFF000000u);
  DisplacementMapFilter f;
  f.SetMap(map.get());
  f.componentX = 1;
  f.scaleX = 1;
  f.mode = DisplacementMapFilter::kClamp;
  const double scale2[2] = {2.0, 2.0};
  const SRect all = Rect(0, 0, 16, 2);
  ASSERT_TRUE(f.Apply(&source, &all, &target, &all, &all, scale2));
  for (int y = 0; y < 2; ++y) {
    auto at = [&](const PixelSurface& s, int x) { return reinterpret_cast<const uint32_t*>(PixelAddress(s, x, y))[0]; };
    EXPECT_EQ(at(target, 0), at(source, 0)) << y;  // clamped at the left edge
    for (int x = 1; x < 8; ++x) EXPECT_EQ(at(target, x), at(source, x - 1)) << x << "," << y;
    for (int x = 8; x < 16; ++x) EXPECT_EQ(at(target, x), at(source, x)) << x << "," << y;  // beyond the map
  }
}

TEST(DisplacementMapTest, ExtremeScalesAndEmptyBoundsStaySafe) {
  Row source;
  OwnedBitmap map(8, 1, false, 0xFF000000u);
  DisplacementMapFilter f;
  ReadRedOf(&f, map, 255, 65535, DisplacementMapFilter::kWrap);
  PixelSurface target(8, 1, kFormat32Alpha);
  const SRect all = Rect(0, 0, 8, 1);
  const double big[2] = {3.5, 3.5};
  EXPECT_TRUE(f.Apply(&source.surface, &all, &target, &all, &all, big));  // 64-bit displacement, wrapped
  SRect none;
  none.SetEmpty();
  EXPECT_TRUE(f.Apply(&source.surface, &all, &target, &all, &none, kScale1));
  const SRect flat = Rect(0, 0, 0, 1);
  EXPECT_TRUE(f.Apply(&source.surface, &all, &target, &all, &flat, kScale1));
  // A clone shares the map and reads the same.
  BitmapFilter* copy = f.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->Equals(f));
  EXPECT_EQ(map->referenceCount(), 3);
  delete copy;
  EXPECT_EQ(map->referenceCount(), 2);
  EXPECT_EQ(DisplacementMapFilter::ModeFromText("CLAMP"), DisplacementMapFilter::kClamp);
  EXPECT_EQ(DisplacementMapFilter::ModeFromText("colour"), DisplacementMapFilter::kWrap);
}

}  // namespace
}  // namespace vxm
