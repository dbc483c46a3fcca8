// BitmapData region operations: fill, scroll, copies, channels, merge,
// palette map, threshold and colour transforms; the SIMD kernels against
// their plain forms.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/bitmapdata/bitmap_kernels.h"
#include "render/bitmapdata/bitmap_region_ops.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/color_transform.h"
#include "tests/render/bitmap_data_fixture.h"

namespace vxm {
namespace {

using bdtest::NotificationLog;
using bdtest::OwnedBitmap;
using bdtest::Rect;

// Pixel (x, y) of a pattern that tells every position apart.
uint32_t Pattern(int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

// Writes the stored words directly, so no user is notified and nothing is premultiplied. The
// pattern's alpha is 0xFF, which makes its stored and straight values the same. Rows stay distinct
// up to a height of 256.
void FillPattern(OwnedBitmap& b) {
  for (int y = 0; y < b->height(); ++y)
    for (int x = 0; x < b->width(); ++x) b.SetWord(x, y, Pattern(x, y));
}

TEST(BitmapRegionOpsTest, FillRectClipsAndStoresTheBitmapsWord) {
  NotificationLog log;
  OwnedBitmap b(10, 10, true, 0);
  int viewer = 0;
  BitmapDataSource source(b.get(), &viewer);
  // Only rows 8 and 9 lie inside the bitmap, each over its full width.
  BitmapFillRect(b.get(), Rect(-5, 8, 100, 100), 0x80FF0000u);
  EXPECT_EQ(b.Word(0, 8), 0x80800000u);
  EXPECT_EQ(b.Word(9, 9), 0x80800000u);
  EXPECT_EQ(b.Word(9, 7), 0u);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].second, Rect(-5, 8, 100, 100));  // the users clip
  // A rectangle wholly outside changes nothing, so the log must not grow.
  BitmapFillRect(b.get(), Rect(20, 20, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(log.seen.size(), 1u);
}

TEST(BitmapRegionOpsTest, ScrollMovesTheBlockAndKeepsTheUncoveredStrip) {
  // The list covers both directions on each axis, diagonals and the limits. A move by 100 or by
  // -20 is a full side, so nothing shifts. (-99, 19) moves a single pixel, from (99, 0) to (0,
  // 19).
  struct Case {
    int dx, dy;
  } cases[] = {{10, 0}, {-10, 0}, {0, 3}, {0, -3}, {7, -2}, {-4, 5}, {100, 0}, {0, -20}, {-99, 19}};
  for (const Case& c : cases) {
    OwnedBitmap b(100, 20, false);
    FillPattern(b);
    b->Scroll(c.dx, c.dy);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) {
        // Pixel (x, y) takes what stood at (x - dx, y - dy). With dx = 10, column 12 shows the old
        // column 2, while column 5 would need column -5 and keeps its own pixel.
        const int fromX = x - c.dx, fromY = y - c.dy;
        const bool moved = fromX >= 0 && fromX < 100 && fromY >= 0 && fromY < 20;
        const uint32_t expected = moved ? Pattern(fromX, fromY) : Pattern(x, y);
        ASSERT_EQ(b.Word(x, y), expected) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

TEST(BitmapRegionOpsTest, CopyPixelsOntoItselfReadsThePixelsAsTheyWere) {
  // Each offset overlaps the source block in its own way. For (1, 0) a plain left-to-right copy
  // would write column 3 and then read it back as source, smearing column 2 across the block; for
  // (-1, 0) the opposite order would fail.
  for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {3, -2}, {1, 1}}) {
    OwnedBitmap b(16, 16, false);
    FillPattern(b);
    BitmapCopyPixels(b.get(), b.get(), Rect(2, 2, 10, 10), SPoint{2 + dx, 2 + dy}, nullptr, SPoint{0, 0}, false);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(b.Word(2 + dx + x, 2 + dy + y), Pattern(2 + x, 2 + y)) << dx << "," << dy;
  }
}

TEST(BitmapRegionOpsTest, CopyPixelsReplacesOrMergesAlpha) {
  OwnedBitmap source(4, 4, true, 0x80FF0000u);  // stored 0x80800000
  OwnedBitmap replace(4, 4, true, 0xFF0000FFu), merge(4, 4, true, 0xFF0000FFu), opaque(4, 4, false, 0xFF0000FFu);
  // The last argument chooses between the two modes: false stores the source word over the target,
  // true blends it over what is there.
  BitmapCopyPixels(replace.get(), source.get(), Rect(0, 0, 4, 4), SPoint{0, 0}, nullptr, SPoint{0, 0}, false);
  EXPECT_EQ(replace.Word(2, 2), 0x80800000u);
  BitmapCopyPixels(merge.get(), source.get(), Rect(0, 0, 4, 4), SPoint{0, 0}, nullptr, SPoint{0, 0}, true);
  // Source over: blue 0xFF x (256 - 0x80) / 256 = 0x7F, alpha 0x80 + 0x7F.
  EXPECT_EQ(merge.Word(1, 1), 0xFF80007Fu);
  // Even when the word is replaced, an opaque target keeps alpha 0xFF. The premultiplied red 0x80
  // is taken over as stored.
  BitmapCopyPixels(opaque.get(), source.get(), Rect(0, 0, 4, 4), SPoint{0, 0}, nullptr, SPoint{0, 0}, false);
  EXPECT_EQ(opaque.Word(1, 1) & 0x00FF0000u, 0x00800000u);
  EXPECT_EQ(opaque.Word(1, 1) >> 24, 0xFFu);
  // An opaque source copies with alpha 0xFF.
  OwnedBitmap green(2, 2, false, 0xFF00FF00u), target(4, 4, true, 0);
  // Only one of the four source pixels lands inside the 4 x 4 target, at its last corner.
  BitmapCopyPixels(target.get(), green.get(), Rect(0, 0, 2, 2), SPoint{3, 3}, nullptr, SPoint{0, 0}, false);
  EXPECT_EQ(target.Word(3, 3), 0xFF00FF00u);
  EXPECT_EQ(target.Word(2, 2), 0u);
}

TEST(BitmapRegionOpsTest, CopyPixelsThroughAnAlphaBitmap) {
  OwnedBitmap source(4, 1, false, 0xFFFFFFFFu);
  // Words with different colour bytes: only the alpha of the mask counts, so the greys of the last
  // pixel must not show in the result.
  OwnedBitmap mask(4, 1, true, 0);
  mask.SetWord(0, 0, 0xFF000000u);
  mask.SetWord(1, 0, 0x80000000u);
  mask.SetWord(2, 0, 0x00000000u);
  mask.SetWord(3, 0, 0x40404040u);
  OwnedBitmap target(4, 1, true, 0xFF000000u);
  BitmapCopyPixels(target.get(), source.get(), Rect(0, 0, 4, 1), SPoint{0, 0}, mask.get(), SPoint{0, 0}, false);
  // Mask alpha 0xFF passes the word unchanged. The plain formula would give 255 * 255 >> 8 = 254,
  // so full alpha has to be a case of its own.
  EXPECT_EQ(target.Word(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(target.Word(1, 0), 0x7F7F7F7Fu);  // each byte (c x a) >> 8
  // Without merging, mask alpha 0 writes a clear word; it doesn't leave the old black in place.
  EXPECT_EQ(target.Word(2, 0), 0u);
  EXPECT_EQ(target.Word(3, 0), 0x3F3F3F3Fu);
  // The alpha point moves with the source rectangle's corner.
  OwnedBitmap shifted(4, 1, true, 0xFF000000u);
  // Mask pixel 0 belongs to source column 1, which lands in column 1 of the target. So target
  // column 1 gets mask alpha 0xFF and column 2 gets 0x80.
  BitmapCopyPixels(shifted.get(), source.get(), Rect(1, 0, 3, 1), SPoint{1, 0}, mask.get(), SPoint{0, 0}, false);
  EXPECT_EQ(shifted.Word(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(shifted.Word(2, 0), 0x7F7F7F7Fu);
  // A mask that is the destination is read as it was before the copy.
  OwnedBitmap self(4, 1, true, 0x80000000u);
  BitmapCopyPixels(self.get(), source.get(), Rect(0, 0, 4, 1), SPoint{0, 0}, self.get(), SPoint{0, 0}, false);
  EXPECT_EQ(self.Word(3, 0), 0x7F7F7F7Fu);
}

TEST(BitmapRegionOpsTest, CopyChannelMovesOneByteOfTheUnpremultipliedValue) {
  // Channels are named by bits and not by index: 1 is red, 2 green, 4 blue and 8 alpha. A code
  // that isn't one of these, such as 3 or 5, names no channel.
  struct Case {
    int32_t from, to;
    bool destTransparent;
    uint32_t expected;
  } cases[] = {
      {1, 4, false, 0xFF1020AAu},  // red 0xAA into blue
      {4, 1, false, 0xFF3020CCu},  // blue 0x30 into red
      {2, 2, false, 0xFF1020CCu},  // the source's green 0x20 into green
      {8, 1, false, 0xFFFF20CCu},  // opaque source alpha 0xFF into red
      {1, 8, false, 0xFF1020CCu},  // alpha of an opaque destination stays
      {3, 1, false, 0xFF0020CCu},  // no such channel: 0
      {1, 5, false, 0xFF1020CCu},  // no such destination channel: unchanged
      {1, 8, true, 0xAA1020CCu},   // a transparent destination takes the alpha
  };
  for (const Case& c : cases) {
    OwnedBitmap source(2, 2, false, 0xFFAA2030u);
    OwnedBitmap dest(2, 2, c.destTransparent, 0xFF1020CCu);
    dest->CopyChannel(source.get(), Rect(0, 0, 2, 2), SPoint{0, 0}, c.from, c.to);
    // Alpha is compared in every case. For the transparent destination it's the only check, since
    // reading its colours back goes through the division by alpha and may be off by a level.
    EXPECT_EQ(dest->GetPixel(1, 1) >> 24, c.expected >> 24) << c.from << "->" << c.to;
    if (!c.destTransparent) {
      EXPECT_EQ(dest->GetPixel(1, 1), c.expected) << c.from << "->" << c.to;
    }
  }
}

TEST(BitmapRegionOpsTest, MergeMixesByTheMultipliers) {
  OwnedBitmap source(2, 2, false, 0xFFFF8000u);
  // The multipliers stand in the order red, green, blue, alpha and run up to 256, which takes the
  // source alone; 0 keeps the destination. At 128 green becomes (0x80 * 128 + 0x40 * 128) / 256 =
  // 0x60, and red becomes 255 * 128 / 256 = 0x7F.
  struct Case {
    int32_t m[4];
    uint32_t expected;
  } cases[] = {
      {{256, 256, 256, 256}, 0xFFFF8000u},
      {{0, 0, 0, 0}, 0xFF0040FFu},
      {{128, 128, 128, 128}, 0xFF7F607Fu},
      {{256, 0, 0, 0}, 0xFFFF40FFu},
  };
  for (const Case& c : cases) {
    OwnedBitmap dest(2, 2, false, 0xFF0040FFu);
    dest->Merge(source.get(), Rect(0, 0, 2, 2), SPoint{0, 0}, c.m);
    EXPECT_EQ(dest.Word(0, 0), c.expected) << c.m[0];
  }
  // A transparent destination mixes alpha and premultiplies by it.
  OwnedBitmap clear(1, 1, true, 0);
  const int32_t half[4] = {256, 256, 256, 128};
  clear->Merge(source.get(), Rect(0, 0, 1, 1), SPoint{0, 0}, half);
  // Alpha mixes to 255 * 128 / 256 = 0x7F. The colours, taken whole from the source, are then
  // scaled by it: red 0xFF becomes 0x7F and green 0x80 becomes 0x40.
  EXPECT_EQ(clear.Word(0, 0), 0x7F7F4000u);
}

TEST(BitmapRegionOpsTest, PaletteMapSumsTheLookedUpChannels) {
  // Each table holds a whole 32-bit word per channel value, not a byte, so one channel may feed
  // any other.
  std::vector<int32_t> red(256), green(256), blue(256), alpha(256);
  for (int i = 0; i < 256; ++i) {
    red[i] = i;              // red lands in blue
    green[i] = 0;
    blue[i] = int32_t(0xFF000000u);  // every pixel gets alpha from the blue table
    alpha[i] = 0x00010000;
  }
  OwnedBitmap source(1, 1, false, 0xFF402010u);
  OwnedBitmap dest(1, 1, false, 0);
  // A null table leaves its channel where it is, here green and alpha.
  const int32_t* tables[4] = {red.data(), nullptr, blue.data(), nullptr};
  dest->PaletteMap(source.get(), Rect(0, 0, 1, 1), SPoint{0, 0}, tables);
  // red 0x40 + green kept 0x2000 + 0xFF000000 + alpha kept 0xFF000000 (wraps)
  EXPECT_EQ(dest.Word(0, 0), 0xFF002040u);
  const int32_t* all[4] = {red.data(), green.data(), blue.data(), alpha.data()};
  OwnedBitmap t(1, 1, true, 0);
  t->PaletteMap(source.get(), Rect(0, 0, 1, 1), SPoint{0, 0}, all);
  // 0x40 from red, 0 from green, 0xFF000000 from blue and 0x00010000 from alpha add up without any
  // carry.
  EXPECT_EQ(t.Word(0, 0), 0xFF010040u);
}

TEST(BitmapRegionOpsTest, ThresholdComparesStoredWordsByEachOperation) {
  // Pixels stored: 0x80800000 (alpha 0x80 red) and 0xFF00FF00.
  struct Case {
    int32_t op;
    uint32_t threshold;
    int64_t passed;
  } cases[] = {
      {kThresholdEqual, 0x80800000u, 1},     {kThresholdNotEqual, 0x80800000u, 1},
      {kThresholdLess, 0x90000000u, 1},      {kThresholdGreater, 0x90000000u, 1},
      {kThresholdLessEqual, 0xFF00FF00u, 2}, {kThresholdGreaterEqual, 0xFF00FF00u, 1},
      {kThresholdEqual, 0x80FF0000u, 0},  // not the unpremultiplied value
      {99, 0x90000000u, 1},               // an unknown code compares "<"
  };
  for (const Case& c : cases) {
    OwnedBitmap source(2, 1, true, 0);
    source.SetWord(0, 0, 0x80800000u);
    source.SetWord(1, 0, 0xFF00FF00u);
    constexpr uint32_t kBefore = 0x11010101u;  // 0x11111111 premultiplied
    OwnedBitmap dest(2, 1, true, 0x11111111u);
    ASSERT_EQ(dest.Word(0, 0), kBefore);
    // The result counts the pixels that pass. The flag at the end says what happens to the others:
    // false leaves the destination alone, true copies the source's word there.
    EXPECT_EQ(dest->Threshold(source.get(), Rect(0, 0, 2, 1), SPoint{0, 0}, c.op, c.threshold, 0x01020304u, 0xFFFFFFFFu,
                              false),
              c.passed)
        << c.op;
    OwnedBitmap copied(2, 1, true, 0x11111111u);
    copied->Threshold(source.get(), Rect(0, 0, 2, 1), SPoint{0, 0}, c.op, c.threshold, 0x01020304u, 0xFFFFFFFFu, true);
    for (int x = 0; x < 2; ++x) {
      // Whether a pixel passed is read off the first run, where only passing pixels lose the old
      // word. The second run must pass the same pixels.
      const bool changed = dest.Word(x, 0) != kBefore;
      EXPECT_EQ(dest.Word(x, 0), changed ? 0x01020304u : kBefore);
      EXPECT_EQ(copied.Word(x, 0), changed ? 0x01020304u : source.Word(x, 0));  // colour as given
    }
  }
  // The mask applies to the threshold too.
  OwnedBitmap s(1, 1, false, 0xFF123456u), d(1, 1, false, 0);
  // Both sides are masked with 0x00FF0000: the threshold 0xAA120000 and the pixel 0xFF123456 each
  // become 0x00120000 and compare equal. Masking the pixel alone would leave 0xAA in the
  // threshold, and nothing would pass.
  EXPECT_EQ(d->Threshold(s.get(), Rect(0, 0, 1, 1), SPoint{0, 0}, kThresholdEqual, 0xAA120000u, 5, 0x00FF0000u, false),
            1);
}

TEST(BitmapRegionOpsTest, ColorTransformsOfTheStoredWords) {
  SColorTransform half;
  half.alphaMul = 128;
  // Called after the multipliers and offsets are set, so that it judges the finished values; the
  // other transform below keeps the same order.
  half.Classify();
  OwnedBitmap b(3, 3, true, 0xFFFF8040u);
  BitmapColorTransform(b.get(), Rect(1, 1, 10, 10), half);
  EXPECT_EQ(b.Word(0, 0), 0xFFFF8040u);
  // The words are premultiplied, so halving alpha has to halve the colours with it: 0xFF to 0x7F,
  // 0x80 to 0x40 and 0x40 to 0x20.
  EXPECT_EQ(b.Word(2, 2), 0x7F7F4020u);
  SColorTransform tint;
  tint.redMul = 0;
  tint.redAdd = 255;
  tint.Classify();
  OwnedBitmap o(2, 2, false, 0xFF102030u);
  BitmapColorTransform(o.get(), Rect(0, 0, 2, 2), tint);
  // Multiplier 0 removes the old red 0x10 and the offset 255 replaces it; green and blue keep
  // their values.
  EXPECT_EQ(o.Word(1, 1), 0xFFFF2030u);
  // An opaque bitmap keeps alpha 0xFF whatever the transform asks.
  BitmapColorTransform(o.get(), Rect(0, 0, 2, 2), half);
  EXPECT_EQ(o.Word(1, 1) >> 24, 0xFFu);
}

TEST(BitmapRegionOpsTest, TwoBitmapOperationsClipBothRectangles) {
  OwnedBitmap source(4, 4, false, 0xFFFFFFFFu);
  OwnedBitmap dest(4, 4, false, 0xFF000000u);
  BitmapCopyPixels(dest.get(), source.get(), Rect(-2, -2, 4, 4), SPoint{3, 3}, nullptr, SPoint{0, 0}, false);
  // (3, 3) would take source pixel (-2, -2), which lies outside: nothing moves.
  EXPECT_EQ(dest.Word(3, 3), 0xFF000000u);
  BitmapCopyPixels(dest.get(), source.get(), Rect(-1, -1, 3, 3), SPoint{0, 0}, nullptr, SPoint{0, 0}, false);
  // Cutting the source corner from (-1, -1) to (0, 0) moves the target corner by the same amount,
  // to (1, 1). Source pixels (0, 0) to (1, 1) therefore land on (1, 1) to (2, 2), and the pixels
  // around them stay black.
  EXPECT_EQ(dest.Word(0, 0), 0xFF000000u);
  EXPECT_EQ(dest.Word(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(dest.Word(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(dest.Word(3, 3), 0xFF000000u);
  SRect s, d;
  // A target point far beyond the bitmap and an empty rectangle both leave nothing to copy, which
  // the function reports by returning false.
  EXPECT_FALSE(ClipBitmapPair(*source.get(), *dest.get(), Rect(0, 0, 4, 4), SPoint{1 << 26, 0}, &s, &d));
  EXPECT_FALSE(ClipBitmapPair(*source.get(), *dest.get(), Rect(0, 0, 0, 4), SPoint{0, 0}, &s, &d));
}

TEST(BitmapRegionOpsTest, CopyPixelsGivesTheSurfaceBlitsWords) {
  // Random premultiplied-looking words (every alpha, and the words the
  // blends treat apart), copied and merged into a part of the target and
  // over all of it; the surface blit on a copy of the target gives the
  // expected words.
  std::mt19937 random(11);
  // One area lies inside the target with room on every side; the other covers it wholly from edge
  // to edge.
  struct Area {
    SRect from;
    SPoint to;
  } areas[] = {{Rect(3, 2, 30, 20), {9, 7}}, {Rect(0, 0, 41, 29), {0, 0}}};
  for (const Area& area : areas)
    for (bool merge : {false, true})
      for (bool onItself : {false, true}) {
        SCOPED_TRACE(testing::Message() << "merge " << merge << " onto itself " << onItself << " at " << area.to.x);
        // A width of 41 leaves one pixel over after groups of four, so the end of each row is
        // tested as well.
        OwnedBitmap source(41, 29, true, 0), dest(41, 29, true, 0);
        for (int y = 0; y < 29; ++y)
          for (int x = 0; x < 41; ++x) {
            // Every fourth row holds 0x00FFFFFF, 0x01000000 and 0x01000001 in turn, the words on
            // either side of alpha 0. The rest are random and may have colours above their alpha.
            source.SetWord(x, y, y % 4 == 0 ? 0x00FFFFFFu + uint32_t(x % 3) : uint32_t(random()));
            dest.SetWord(x, y, uint32_t(random()));
          }
        BitmapData* from = onItself ? dest.get() : source.get();
        PixelSurface expected(41, 29, kFormat32Alpha), before(41, 29, kFormat32Alpha);
        // Both copies are taken before BitmapCopyPixels runs, because it changes dest, and dest is
        // also the source in the runs onto itself.
        BlitConvert(dest->surface(), &expected, Rect(0, 0, 41, 29), {0, 0}, nullptr, nullptr, true, nullptr);
        BlitConvert(from->surface(), &before, Rect(0, 0, 41, 29), {0, 0}, nullptr, nullptr, true, nullptr);
        // Reads from the separate copy, so the expected words never depend on the order in which
        // overlapping pixels are handled. The flag is the inverse of merge: true replaces, as in
        // the two plain copies above.
        BlitConvert(&before, &expected, area.from, area.to, nullptr, nullptr, !merge, nullptr);
        BitmapCopyPixels(dest.get(), from, area.from, area.to, nullptr, SPoint{0, 0}, merge);
        for (int y = 0; y < 29; ++y)
          for (int x = 0; x < 41; ++x)
            ASSERT_EQ(dest.Word(x, y), reinterpret_cast<uint32_t*>(PixelAddress(expected, x, y))[0]) << x << "," << y;
      }
}

TEST(BitmapKernelsTest, SimdFormsGiveThePlainFormsWords) {
  const BitmapKernels& plain = PlainBitmapKernels();
  const BitmapKernels& simd = Sse2BitmapKernels();
  // Without SSE2 the table has no functions, and calling through it would crash.
  if (simd.fill == nullptr) GTEST_SKIP() << "built without SSE2";
  std::mt19937 random(7);
  // Lengths below, at and just past a group of four, and longer ones with a remainder, so that
  // both the vector loop and the leftover pixels run. Count 0 must write nothing.
  for (int count : {0, 1, 3, 4, 5, 17, 64, 1023}) {
    // One word more than the count: the whole vectors are compared, so a kernel that writes past
    // its end is caught, and data() has a real element even for count 0.
    std::vector<uint32_t> in(size_t(count) + 1), a, b;
    // About a third of the words are 0x80800000, the value the threshold checks below compare
    // with, so that equality is met often.
    for (uint32_t& v : in) v = random() % 3 == 0 ? 0x80800000u : uint32_t(random());
    // Both ends of the multiplier's range and their neighbours, 0, 1, 255 and 256, besides a half.
    for (uint32_t m : {0u, 1u, 128u, 255u, 256u}) {
      a = in;
      b = in;
      plain.scale(a.data(), m, count);
      simd.scale(b.data(), m, count);
      ASSERT_EQ(a, b) << "scale " << m << " count " << count;
    }
    a = in;
    b = in;
    plain.fill(a.data(), 0xDEADBEEFu, count);
    simd.fill(b.data(), 0xDEADBEEFu, count);
    ASSERT_EQ(a, b);
    // Over targets of every kind: alpha 0 and 255, the words around
    // 0x00FFFFFF, and sums past a byte.
    const uint32_t specials[] = {0u, 0x00FFFFFFu, 0x00FFFFFEu, 0x01000000u, 0xFF000000u, 0xFFFFFFFFu, 0x80FFFFFFu};
    std::vector<uint32_t> over(in.size());
    for (size_t k = 0; k < over.size(); ++k) over[k] = k % 5 == 0 ? specials[random() % 7] : uint32_t(random());
    std::vector<uint32_t> source(in.size());
    // Special words stand at every third place here and at every fifth in the target, so they meet
    // random words as well as each other, the latter at each multiple of 15.
    for (size_t k = 0; k < source.size(); ++k) source[k] = k % 3 == 0 ? specials[random() % 7] : uint32_t(random());
    for (bool saturated : {false, true}) {
      a = over;
      b = over;
      (saturated ? plain.blendOverSaturated : plain.blendOver)(a.data(), source.data(), count);
      (saturated ? simd.blendOverSaturated : simd.blendOver)(b.data(), source.data(), count);
      ASSERT_EQ(a, b) << "blend over, saturated " << saturated << " count " << count;
    }
    for (bool sourceAlpha : {false, true})
      for (bool destAlpha : {false, true}) {
        // The two sets of multipliers give 0 and 256 to different channels, and 1, 77 and 255 to
        // others, with each pairing of opaque and transparent bitmaps.
        for (const MergeArgs& m : {MergeArgs{{0, 128, 256, 77}, sourceAlpha, destAlpha},
                                   MergeArgs{{256, 0, 1, 255}, sourceAlpha, destAlpha}}) {
          a = over;
          b = over;
          plain.merge(a.data(), source.data(), count, m);
          simd.merge(b.data(), source.data(), count, m);
          ASSERT_EQ(a, b) << "merge " << sourceAlpha << destAlpha << " count " << count;
        }
        // Tables with negative entries and sums past 32 bits; some missing.
        std::vector<int32_t> tables[4];
        for (auto& t : tables) {
          t.resize(256);
          for (int32_t& v : t) v = int32_t(random());
        }
        // -1 leaves all four tables in place; 0 to 3 take away one each, so that every channel is
        // also tested as kept.
        for (int missing = -1; missing < 4; ++missing) {
          PaletteArgs p{{tables[0].data(), tables[1].data(), tables[2].data(), tables[3].data()}, sourceAlpha, destAlpha};
          if (missing >= 0) p.tables[missing] = nullptr;
          a = over;
          b = over;
          plain.paletteMap(a.data(), source.data(), count, p);
          simd.paletteMap(b.data(), source.data(), count, p);
          ASSERT_EQ(a, b) << "paletteMap without " << missing << " " << sourceAlpha << destAlpha << " count " << count;
        }
        // Source 3 and destination 0 name no channel, and both forms must treat them alike.
        for (int32_t from : {1, 2, 4, 8, 3})
          for (int32_t to : {1, 2, 4, 8, 0}) {
            const ChannelArgs c{from, to, sourceAlpha, destAlpha};
            a = over;
            b = over;
            plain.copyChannel(a.data(), source.data(), count, c);
            simd.copyChannel(b.data(), source.data(), count, c);
            ASSERT_EQ(a, b) << "copyChannel " << from << "->" << to << " " << sourceAlpha << destAlpha << " count "
                            << count;
          }
      }
    for (int op = 0; op < 6; ++op)
      for (bool copy : {false, true})
        for (uint32_t mask : {0xFFFFFFFFu, 0xFF000000u, 0x00FF00FFu}) {
          // The kernel is handed a threshold that is already masked, so only the pixels are left
          // for it to mask.
          const ThresholdArgs args{0x80800000u & mask, 0x12345678u, mask, op, copy};
          // Both outputs start from the same filler, so a failing pixel that should stay
          // untouched, or a write past the count, shows up as a difference.
          std::vector<uint32_t> outA(size_t(count) + 1, 0x5A5A5A5Au), outB = outA;
          const int passedA = plain.threshold(outA.data(), in.data(), count, args);
          const int passedB = simd.threshold(outB.data(), in.data(), count, args);
          ASSERT_EQ(passedA, passedB) << op;
          ASSERT_EQ(outA, outB) << "threshold " << op << " copy " << copy << " count " << count;
        }
  }
}

}  // namespace
}  // namespace vxm
