// Shapes drawn with curves, whose frame script moves, turns and stretches
// the clips that hold them, played by the headless runner: a disc the
// script puts in place is round where it was put, and the stage drawn in
// bands on several threads is the picture of one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/tools/movie_files.h"
#include "tests/tools/raster_thread_runs.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_bytes.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kBackground = 0xFAFAF0;
constexpr int kDiscX = 160, kDiscY = 120, kDiscRadius = 70;


Bytes CurvedShapesMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kWidth * 20, 0, kHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{250, 250, 240, 255}));
  b.tags().Tag(CurvedShape(1, kDiscRadius, 1, FillStyle::Solid(Rgba{255, 0, 0, 255})));
  b.tags().Tag(CurvedShape(2, 60, 0.4, FillStyle::Solid(Rgba{0, 90, 200, 255})));
  b.tags().Tag(CurvedShape(3, 45, 1, FillStyle::Solid(Rgba{20, 160, 40, 140})));
  TagStream inner;
  inner.Tag(EncodePlacement(PlacedAt(2, 1, 0, 0)));
  inner.Tag(EncodePlacement(PlacedAt(3, 2, 40, 0)));
  inner.FrameEnd();
  b.tags().Tag(EncodeSprite(4, inner));
  TagStream disc;
  disc.Tag(EncodePlacement(PlacedAt(1, 1, 0, 0)));
  disc.FrameEnd();
  b.tags().Tag(EncodeSprite(5, disc));
  // Overlapping curved shapes on the right half, the left half kept clear
  // for the disc.
  uint16_t depth = 1;
  for (int i = 0; i < 24; ++i)
    b.tags().Tag(EncodePlacement(PlacedAt(uint16_t(2 + i % 2), depth++, 380 + (i * 53) % 220, 40 + (i * 71) % 400)));
  Placement ring = PlacedAt(4, depth++, 480, 300);
  ring.name = "ring";
  b.tags().Tag(EncodePlacement(ring));
  Placement placedDisc = PlacedAt(5, depth++, 0, 0);
  placedDisc.name = "disc";
  b.tags().Tag(EncodePlacement(placedDisc));
  b.tags().Tag(EncodeFrameActions(AssembleScript(
      "Push \"disc\"\nReadVariable\nPush \"_x\", " + std::to_string(kDiscX) + "\nWriteMember\n"
      "Push \"disc\"\nReadVariable\nPush \"_y\", " + std::to_string(kDiscY) + "\nWriteMember\n"
      "Push \"ring\"\nReadVariable\nPush \"_rotation\", 33\nWriteMember\n"
      "Push \"ring\"\nReadVariable\nPush \"_xscale\", 170\nWriteMember\n")));
  b.tags().FrameEnd();
  return b.Build();
}

using Picture = PngPicture;

void Play(const std::string& path, const char* threads, Picture* picture) {
  PlayOnRasterThreads(path, "curved_shapes", threads, picture);
}

TEST(CurvedShapesMovie, ADiscTheScriptPlacesIsRoundAndBandsShowThePictureOfOnePass) {
  const std::string path = WriteMovie("curved_shapes.vxm", CurvedShapesMovie());
  Picture one, four, three;
  Play(path, "1", &one);
  Play(path, "4", &four);
  Play(path, "3", &three);
  ASSERT_EQ(one.surface.width, kWidth);
  ASSERT_EQ(one.surface.height, kHeight);
  // Red within the circle, the background just outside it, all round.
  for (int k = 0; k < 72; ++k) {
    const double a = 2 * M_PI * k / 72;
    const auto pixel = [&](double radius) {
      return one.Rgb(int(std::lround(kDiscX + radius * std::cos(a))), int(std::lround(kDiscY + radius * std::sin(a))));
    };
    EXPECT_EQ(pixel(kDiscRadius - 2.5), 0xFF0000u) << "inside, angle " << k * 5;
    EXPECT_EQ(pixel(kDiscRadius + 2.5), kBackground) << "outside, angle " << k * 5;
  }
  EXPECT_EQ(one.Rgb(kDiscX, kDiscY), 0xFF0000u);
  // The right half holds the other shapes.
  int painted = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = kWidth / 2; x < kWidth; x += 4) painted += one.Rgb(x, y) != kBackground;
  EXPECT_GT(painted, kWidth * kHeight / 16 / 2 / 4);
  for (const Picture* banded : {&four, &three}) {
    ASSERT_EQ(banded->surface.width, kWidth);
    ASSERT_EQ(banded->surface.height, kHeight);
    for (int y = 0; y < kHeight; ++y)
      ASSERT_EQ(std::memcmp(one.surface.Row(y), banded->surface.Row(y), size_t(kWidth) * 4), 0) << "row " << y;
  }
}

}  // namespace
}  // namespace vxm::tools
