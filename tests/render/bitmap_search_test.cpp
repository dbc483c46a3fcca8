// Flood fill, colour bounds and the hit tests of BitmapData.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/bitmapdata/bitmap_search.h"
#include "tests/render/bitmap_data_fixture.h"

namespace vxm {
namespace {

using bdtest::NotificationLog;
using bdtest::OwnedBitmap;
using bdtest::Rect;

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

TEST(BitmapSearchTest, FloodFillOfACheckerboardTakesOnlyTheSeedsSquare) {
  OwnedBitmap b(8, 8, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.SetWord(x, y, ((x / 2 + y / 2) % 2) ? kBlack : kWhite);
  NotificationLog log;
  int viewer = 0;
  BitmapDataSource source(b.get(), &viewer);
  EXPECT_TRUE(b->FloodFill(2, 0, kRed));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inSquare = x >= 2 && x < 4 && y < 2;
      const uint32_t original = ((x / 2 + y / 2) % 2) ? kBlack : kWhite;
      EXPECT_EQ(b.Word(x, y), inSquare ? kRed : original) << x << "," << y;
    }
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].second, Rect(2, 0, 2, 2));
  // Filling with the colour already there changes nothing.
  EXPECT_FALSE(b->FloodFill(2, 0, kRed));
  EXPECT_FALSE(b->FloodFill(-1, 0, kBlack));
  EXPECT_FALSE(b->FloodFill(8, 0, kBlack));
  EXPECT_EQ(log.seen.size(), 1u);
}

TEST(BitmapSearchTest, FloodFillFollowsWindingRegions) {
  // A spiral-like maze: walls on alternate rows with gaps at alternating ends.
  const int w = 41, h = 41;
  OwnedBitmap b(w, h, false, kWhite);
  for (int y = 1; y < h; y += 2)
    for (int x = 0; x < w; ++x) {
      const bool gap = (y / 2) % 2 ? x == 0 : x == w - 1;
      if (!gap) b.SetWord(x, y, kBlack);
    }
  EXPECT_TRUE(b->FloodFill(0, 0, kRed));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(b.Word(x, y) == kRed, y % 2 == 0 || b.Word(x, y) != kBlack) << x << "," << y;
  EXPECT_EQ(b.Word(w - 1, h - 1), kRed);
}

// Regions whose far side is reached only through a run wider than the run
// above or below it: '#' black walls, 'o' white pixels the fill must reach
// from the seed, '.' white pixels it must not.
TEST(BitmapSearchTest, FloodFillTurnsRoundTheEndsOfWiderRuns) {
  const struct {
    const char* what;
    std::vector<const char*> rows;
    int seedX, seedY;
  } cases[] = {
      {"U seeded in its left arm", {"oo##oo#.", "oo##oo#.", "oooooo#.", "#######."}, 0, 0},
      {"U seeded in its right arm", {"oo##oo#.", "oo##oo#.", "oooooo#.", "#######."}, 5, 0},
      {"arch seeded in its left leg", {"oooooo", "oo##oo", "oo##oo", "######", "......"}, 0, 2},
      {"arch seeded in its right leg", {"oooooo", "oo##oo", "oo##oo", "######", "......"}, 5, 2},
      {"comb whose teeth hang from its back",
       {"ooooooooo", "o#o#o#o#o", "o#o#o#o#o", "#########", "........."}, 4, 2},
      {"zigzag", {"o#ooo#ooo", "o#o#o#o#o", "ooo#ooo#o", "#########", "........."}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int w = int(std::string(c.rows[0]).size()), h = int(c.rows.size());
    OwnedBitmap b(w, h, false, kWhite);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (c.rows[y][x] == '#') b.SetWord(x, y, kBlack);
    EXPECT_TRUE(b->FloodFill(c.seedX, c.seedY, kRed));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char want = c.rows[y][x];
        EXPECT_EQ(b.Word(x, y), want == 'o' ? kRed : want == '#' ? kBlack : kWhite) << x << "," << y;
      }
  }
}

TEST(BitmapSearchTest, FloodFillNeedingTooManySegmentsStopsWithAPartialFill) {
  // Combs of one-pixel teeth joined by full rows: every row of teeth leaves
  // 1440 segments pending, so twelve of them outgrow the segment stack.
  const auto grid = [](int w, int h) {
    auto* b = new OwnedBitmap(w, h, false, kBlack);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (y % 2 == 0 || x % 2 == 0) b->SetWord(x, y, kWhite);
    return std::unique_ptr<OwnedBitmap>(b);
  };
  auto count = [](const OwnedBitmap& b, uint32_t colour) {
    int n = 0;
    for (uint32_t v : b.Words()) n += v == colour;
    return n;
  };
  auto big = grid(2880, 60);
  const int whites = count(*big, kWhite);
  EXPECT_TRUE(big->get()->FloodFill(0, 0, kRed));
  const int reds = count(*big, kRed);
  EXPECT_GT(reds, 2880 * 2);
  EXPECT_LT(reds, whites);
  EXPECT_EQ(reds + count(*big, kWhite), whites);  // nothing outside the region
  // The same pattern small enough is filled whole.
  auto small = grid(200, 60);
  const int smallWhites = count(*small, kWhite);
  EXPECT_TRUE(small->get()->FloodFill(0, 0, kRed));
  EXPECT_EQ(count(*small, kRed), smallWhites);
}

TEST(BitmapSearchTest, FloodFillOfTheWholeBitmap) {
  OwnedBitmap b(1000, 1000, true, 0);
  EXPECT_TRUE(b->FloodFill(500, 500, 0x80FF0000u));
  for (uint32_t v : b.Words()) ASSERT_EQ(v, 0x80800000u);
}

TEST(BitmapSearchTest, ColorBoundsRect) {
  struct Case {
    std::vector<std::pair<int, int>> marks;
    bool find;
    SRect expected;
  } cases[] = {
      {{}, true, Rect(0, 0, 0, 0)},
      {{{5, 7}}, true, Rect(5, 7, 1, 1)},
      {{{0, 0}}, true, Rect(0, 0, 1, 1)},  // a single match at the corner is no "none"
      {{{3, 2}, {8, 9}, {1, 5}}, true, Rect(1, 2, 8, 8)},
      {{{9, 9}, {0, 9}}, true, Rect(0, 9, 10, 1)},
      {{{9, 0}, {9, 9}}, true, Rect(9, 0, 1, 10)},
  };
  for (const Case& c : cases) {
    OwnedBitmap b(10, 10, false, kBlack);
    for (auto [x, y] : c.marks) b.SetWord(x, y, kRed);
    EXPECT_EQ(GetColorBoundsRect(*b.get(), 0xFFFFFFFFu, kRed, true), c.expected);
  }
  // findColor false: the pixels that differ.
  OwnedBitmap b(10, 10, false, kBlack);
  b.SetWord(4, 4, kRed);
  EXPECT_EQ(GetColorBoundsRect(*b.get(), 0xFFFFFFFFu, kBlack, false), Rect(4, 4, 1, 1));
  EXPECT_EQ(GetColorBoundsRect(*b.get(), 0xFFFFFFFFu, kRed, false), Rect(0, 0, 10, 10));
  // The mask selects channels; opaque data forces the alpha byte of both.
  EXPECT_EQ(GetColorBoundsRect(*b.get(), 0x00FF0000u, 0x00FF0000u, true), Rect(4, 4, 1, 1));
}

TEST(BitmapSearchTest, HitTestsOfPointsAndRectangles) {
  OwnedBitmap opaque(10, 10, false);
  const SPoint origin{0, 0};
  EXPECT_TRUE(opaque->HitTestPoint(0, origin, SPoint{10, 10}));  // the far edges count
  EXPECT_FALSE(opaque->HitTestPoint(0, origin, SPoint{11, 10}));
  EXPECT_FALSE(opaque->HitTestPoint(0, origin, SPoint{-1, 0}));
  EXPECT_FALSE(opaque->HitTestRect(0, origin, Rect(10, 0, 5, 5)));
  EXPECT_TRUE(opaque->HitTestRect(0, origin, Rect(9, 0, 5, 5)));
  OwnedBitmap t(4, 4, true, 0);
  t.SetWord(1, 1, 0x80000000u);  // black at alpha 0x80
  t.SetWord(2, 2, 0x80400000u);  // dark red at alpha 0x80
  const SPoint at{100, 200};
  EXPECT_FALSE(t->HitTestPoint(0x80, at, SPoint{101, 201}));  // black at the threshold
  EXPECT_TRUE(t->HitTestPoint(0x7F, at, SPoint{101, 201}));
  EXPECT_TRUE(t->HitTestPoint(0x80, at, SPoint{102, 202}));
  EXPECT_FALSE(t->HitTestPoint(0, at, SPoint{100, 200}));
  EXPECT_TRUE(t->HitTestRect(0x80, at, Rect(101, 201, 1, 1)));
  EXPECT_FALSE(t->HitTestRect(0x81, at, Rect(0, 0, 1000, 1000)));
}

TEST(BitmapSearchTest, HitTestsOfTwoBitmaps) {
  OwnedBitmap a(10, 10, false), b(10, 10, false);
  EXPECT_TRUE(a->HitTestBitmap(0, SPoint{0, 0}, *b.get(), 0, SPoint{10, 10}));  // touching
  EXPECT_FALSE(a->HitTestBitmap(0, SPoint{0, 0}, *b.get(), 0, SPoint{11, 0}));
  OwnedBitmap t(10, 10, true, 0), u(10, 10, true, 0);
  t.SetWord(9, 9, 0xFF000000u);
  u.SetWord(0, 0, 0xFF000000u);
  EXPECT_TRUE(a->HitTestBitmap(0, SPoint{0, 0}, *t.get(), 1, SPoint{-9, -9}));
  EXPECT_FALSE(a->HitTestBitmap(0, SPoint{0, 0}, *t.get(), 1, SPoint{-8, -20}));
  EXPECT_TRUE(t->HitTestBitmap(1, SPoint{0, 0}, *u.get(), 1, SPoint{9, 9}));
  EXPECT_FALSE(t->HitTestBitmap(1, SPoint{0, 0}, *u.get(), 1, SPoint{8, 9}));
  EXPECT_TRUE(t->HitTestBitmap(0, SPoint{0, 0}, *u.get(), 0, SPoint{8, 9}));  // threshold 0: any pixel
}

}  // namespace
}  // namespace vxm
