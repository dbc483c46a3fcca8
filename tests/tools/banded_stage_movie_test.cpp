// A large stage of gradient and bitmap shapes, translucent copies, blend
// modes and a mask, whose frame script turns a clip and changes its blend
// mode, played by the headless runner in bands on several threads and in
// one pass: the pictures it writes are the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/movie_files.h"
#include "tests/tools/raster_thread_runs.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_bytes.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

// Builds one movie in memory and renders it with raster thread settings of "1", "8" and "3",
// taking the first picture as the reference for the other two. The helpers encode shapes, a bitmap
// and placements from pixel sizes, converting to twips at 20 a pixel. Characters are defined
// before the placements that use them, and one running depth counter orders everything on the
// stage. The picture must also prove busy enough, since blank stages would match each other too.
constexpr int kWidth = 640, kHeight = 480;

// A closed polygon of n corners on a circle of radius r pixels, filled with
// fill style 1.
EncodedTag Polygon(uint16_t id, int n, int r, const FillStyle& fill) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  const int32_t t = r * 20;
  shape.bounds = {-t, t, -t, t, -1};
  // The fill goes in before the records are made, because FillBits() is read from the styles at
  // that point.
  shape.styles.fills.push_back(fill);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  std::vector<std::pair<int32_t, int32_t>> corners;
  for (int k = 0; k < n; ++k)
    corners.push_back({int32_t(std::lround(t * std::cos(2 * M_PI * k / n + 0.3))),
                       int32_t(std::lround(t * std::sin(2 * M_PI * k / n + 0.3)))});
  records.StyleChange(ShapeRecords::Change{{{corners[0].first, corners[0].second}}, 1u, {}, {}, nullptr, -1});
  // Edges are differences between already rounded corners, so they sum to zero and the outline
  // closes exactly; k % n makes the last edge return to corner 0.
  for (int k = 1; k <= n; ++k) {
    const auto& a = corners[size_t(k - 1)];
    const auto& b = corners[size_t(k % n)];
    records.Line(b.first - a.first, b.second - a.second);
  }
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

// 16 x 16 pixels with alpha, premultiplied (alpha, red, green, blue).
EncodedTag CheckerBitmap(uint16_t id) {
  LosslessBitmap bitmap;
  bitmap.code = 36;
  bitmap.id = id;
  bitmap.format = 5;
  bitmap.width = bitmap.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Bit 2 of x ^ y flips every 4 pixels, giving 4 x 4 cells of alpha 255 or 160. Colours are
      // scaled by alpha and stay at or below it: x = 15 with alpha 160 gives red 150.
      const uint8_t a = ((x ^ y) & 4) ? 255 : 160;
      bitmap.rows.insert(bitmap.rows.end(), {a, uint8_t(x * 16 * a / 255), uint8_t(y * 16 * a / 255), uint8_t(a / 2)});
    }
  return EncodeLosslessBitmap(bitmap);
}

// Position is in pixels and angle in radians. Scale and rotation share one 16.16 fixed-point
// matrix, so scale 0.5 at angle 0 stores 32768 in both scales and leaves the rotation flag off.
Placement At(uint16_t id, uint16_t depth, int x, int y, double scale = 1, double angle = 0) {
  Placement p;
  p.depth = depth;
  p.characterId = id;
  MatrixRecord m = MatrixRecord::Translate(x * 20, y * 20);
  m.hasScale = true;
  m.scaleX = m.scaleY = int32_t(scale * std::cos(angle) * 65536);
  m.hasRotate = angle != 0;
  m.rotateSkew0 = int32_t(scale * std::sin(angle) * 65536);
  m.rotateSkew1 = -m.rotateSkew0;
  p.matrix = m;
  return p;
}

Bytes BandedStageMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kWidth * 20, 0, kHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{250, 250, 240, 255}));
  b.tags().Tag(CheckerBitmap(1));
  // The gradient square (32768 twips wide) scaled onto 120 pixels.
  const int32_t k = 0x10000 * 2400 / 32768;
  b.tags().Tag(Polygon(2, 4, 90, FillStyle::Gradient(0x10, MatrixRecord::ScaleTranslate(k, k, 0, 0),
                                                      {{0, {255, 0, 0, 255}}, {128, {0, 200, 0, 200}}, {255, {0, 0, 255, 255}}})));
  b.tags().Tag(Polygon(3, 7, 70, FillStyle::Gradient(0x12, MatrixRecord::ScaleTranslate(k, k, 0, 0),
                                                      {{0, {255, 255, 0, 255}}, {255, {80, 0, 160, 90}}})));
  // The shift applies after the products: 5 * 20 << 16 is 100 twips, or 5 stage pixels, for each
  // bitmap pixel across, and 3 down.
  b.tags().Tag(Polygon(4, 5, 80, FillStyle::Bitmap(1, MatrixRecord::ScaleTranslate(5 * 20 << 16, 3 * 20 << 16, 0, 0), 0x40)));
  b.tags().Tag(Polygon(5, 3, 60, FillStyle::Bitmap(1, MatrixRecord::ScaleTranslate(9 * 20 << 16, 9 * 20 << 16, 0, 0), 0x43)));
  b.tags().Tag(Polygon(6, 6, 150, FillStyle{}));  // the mask
  TagStream inner;
  inner.Tag(EncodePlacement(At(3, 1, 0, 0)));
  inner.FrameEnd();
  b.tags().Tag(EncodeSprite(7, inner));
  uint16_t depth = 1;
  // Multiplying by 97 and 61 before the remainder scatters the copies over the stage without
  // random numbers, so each build gives the same movie.
  for (int i = 0; i < 36; ++i) {
    Placement p = At(uint16_t(2 + i % 4), depth++, 30 + (i * 97) % 600, 20 + (i * 61) % 440, 0.5 + (i % 5) * 0.3, i * 0.4);
    if (i % 3 == 1) {
      ColorTransformRecord c;
      c.hasMultipliers = true;
      c.multipliers[3] = 96 + i * 4;
      p.colorTransform = c;
    }
    // Here i % 12 can only be 3, 7 or 11, so the values written are 6, 10 and 14, all on copies of
    // character 5.
    if (i % 4 == 3) p.blendMode = uint8_t(3 + i % 12);  // multiply, screen, ... hardlight
    b.tags().Tag(EncodePlacement(p));
  }
  Placement mask = At(6, depth++, 320, 240);
  // The loop leaves depth at 37, which the mask takes, so this is 38 + 6 = 44. The six shapes
  // below take 38 to 43 and the spin clip 44.
  mask.clipDepth = uint16_t(depth + 6);
  b.tags().Tag(EncodePlacement(mask));
  for (int i = 0; i < 6; ++i) b.tags().Tag(EncodePlacement(At(uint16_t(2 + i % 4), depth++, 250 + i * 30, 200 + i * 15, 1.2, i)));
  Placement spin = At(7, depth++, 480, 330, 1.5);
  // The frame script finds the clip by this name, so the two must match.
  spin.name = "spin";
  b.tags().Tag(EncodePlacement(spin));
  b.tags().Tag(EncodeFrameActions(AssembleScript(
      "Push \"spin\"\nReadVariable\nPush \"_rotation\", 33\nWriteMember\n"
      "Push \"spin\"\nReadVariable\nPush \"blendMode\", \"difference\"\nWriteMember\n")));
  b.tags().FrameEnd();
  return b.Build();
}

using Picture = PngPicture;

void Play(const std::string& path, const char* threads, Picture* picture) {
  PlayOnRasterThreads(path, "banded_stage", threads, picture);
}

TEST(BandedStageMovie, BandsShowThePictureOfOnePass) {
  const std::string path = WriteMovie("banded_stage.vxm", BandedStageMovie());
  Picture one, eight, three;
  Play(path, "1", &one);
  Play(path, "8", &eight);
  Play(path, "3", &three);
  ASSERT_EQ(one.surface.width, kWidth);
  ASSERT_EQ(one.surface.height, kHeight);
  // The shapes cover much of the stage in many colours.
  int painted = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      uint32_t p;
      std::memcpy(&p, one.surface.Row(y) + 4 * x, 4);
      painted += (p & 0xFFFFFF) != 0xFAFAF0;
    }
  // One pixel in 16 is sampled, 19200 in all, and more than a third (6400) must differ from the
  // background 0xFAFAF0.
  EXPECT_GT(painted, kWidth * kHeight / 16 / 3);
  for (const Picture* banded : {&eight, &three}) {
    ASSERT_EQ(banded->surface.width, kWidth);
    ASSERT_EQ(banded->surface.height, kHeight);
    // Sizes are checked first so that both pictures have every row read here. Comparing row by row
    // covers just the visible pixels and names the first row that differs.
    for (int y = 0; y < kHeight; ++y)
      ASSERT_EQ(std::memcmp(one.surface.Row(y), banded->surface.Row(y), size_t(kWidth) * 4), 0) << "row " << y;
  }
}

}  // namespace
}  // namespace vxm::tools
