// A movie whose frame script sets the best quality and shows a detailed
// bitmap with clear pixels shrunk to a third and turned, repeating and
// clipped: the minified pixels are area averages, and the picture the
// headless runner writes is the same whichever of the raster tables' area
// averages of 32-bit bitmaps draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "render/pixels/bitmap_fill.h"
#include "render/raster/raster_tables.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_bytes.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

constexpr int kWidth = 240, kHeight = 160;

// 96 x 96 premultiplied pixels (alpha, red, green, blue): fine stripes of
// changing colour, every seventh pixel clear (some with colour under alpha 0).
EncodedTag DetailedBitmap(uint16_t id) {
  LosslessBitmap bitmap;
  bitmap.code = 36;
  bitmap.id = id;
  bitmap.format = 5;
  bitmap.width = bitmap.height = 96;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      if ((x * 3 + y * 5) % 7 == 0) {
        const uint8_t under = (x & 1) ? 200 : 0;
        bitmap.rows.insert(bitmap.rows.end(), {0, under, under, under});
        continue;
      }
      const uint8_t a = uint8_t(120 + (x * 7 + y * 3) % 136);
      const uint8_t r = uint8_t(((x & 3) ? 255 : 40) * a / 255), g = uint8_t((y * 9 % 256) * a / 255);
      bitmap.rows.insert(bitmap.rows.end(), {a, r, g, uint8_t((x ^ y) % 256 * a / 255)});
    }
  return EncodeLosslessBitmap(bitmap);
}

// A size x size pixel square filled with the bitmap, shrunk to 0.3 and
// turned by angle.
EncodedTag BitmapSquare(uint16_t id, int size, uint8_t fillType, double angle) {
  MatrixRecord m = MatrixRecord::ScaleTranslate(int32_t(6 * std::cos(angle) * 65536),
                                                int32_t(6 * std::cos(angle) * 65536), 20 * 4, 20 * 3);
  m.hasRotate = true;
  m.rotateSkew0 = int32_t(6 * std::sin(angle) * 65536);
  m.rotateSkew1 = -m.rotateSkew0;
  return FilledSquare(id, size, FillStyle::Bitmap(1, m, fillType));
}

Bytes MinifiedBitmapMovie(const char* quality) {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kWidth * 20, 0, kHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{250, 250, 240, 255}));
  b.tags().Tag(DetailedBitmap(1));
  b.tags().Tag(BitmapSquare(2, 100, 0x40, 0.35));  // repeating, smoothed
  b.tags().Tag(BitmapSquare(3, 80, 0x41, -0.6));   // clipped, smoothed
  b.tags().Tag(EncodeFrameActions(AssembleScript(std::string("Push \"_quality\", \"") + quality + "\"\nWriteVariable\n")));
  Placement p;
  p.depth = 1;
  p.characterId = 2;
  p.matrix = MatrixRecord::Translate(10 * 20, 20 * 20);
  b.tags().Tag(EncodePlacement(p));
  p.depth = 2;
  p.characterId = 3;
  p.matrix = MatrixRecord::Translate(130 * 20, 40 * 20);
  b.tags().Tag(EncodePlacement(p));
  b.tags().FrameEnd();
  return b.Build();
}

using Picture = PngPicture;

bool SamePixels(const Picture& a, const Picture& b) {
  for (int y = 0; y < kHeight; ++y)
    if (std::memcmp(a.surface.Row(y), b.surface.Row(y), size_t(kWidth) * 4) != 0) return false;
  return true;
}

// Plays the movie's first frame with the given area average of 32-bit bitmaps.
void Play(const std::string& path, BitmapRowPainter areaAverage, Picture* picture) {
  RasterTables* tables = SharedRasterTables();
  const BitmapRowPainter chosen = tables->areaAverageRow32;
  tables->areaAverageRow32 = areaAverage;
  const std::string png = TempPath("minified_bitmap.png");
  std::remove(png.c_str());
  const RunResult r = RunTool({"--frames", "1", "--png", png, path});
  tables->areaAverageRow32 = chosen;
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(ReadPng(png, &picture->surface));
  picture->surface.Lock();
  ASSERT_EQ(picture->surface.width, kWidth);
  ASSERT_EQ(picture->surface.height, kHeight);
}

TEST(MinifiedBitmapMovie, EveryAreaAverageOfTheTablesShowsThePicture) {
  const std::string best = WriteMovie("minified_best.vxm", MinifiedBitmapMovie("BEST"));
  const std::string high = WriteMovie("minified_high.vxm", MinifiedBitmapMovie("HIGH"));
  const BitmapRowPainter chosen = SharedRasterTables()->areaAverageRow32;
  Picture tables, stepped, general, smoothed;
  Play(best, chosen, &tables);
  Play(best, AverageAreaRow32, &stepped);
  Play(best, AverageAreaRow, &general);
  Play(high, chosen, &smoothed);
  // The squares show many colours.
  int painted = 0;
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      uint32_t p;
      std::memcpy(&p, tables.surface.Row(y) + 4 * x, 4);
      painted += (p & 0xFFFFFF) != 0xFAFAF0;
    }
  EXPECT_GT(painted, kWidth * kHeight / 4 / 3);
  // Below the best quality the bitmaps are smoothed, not averaged.
  EXPECT_FALSE(SamePixels(tables, smoothed));
  EXPECT_TRUE(SamePixels(tables, stepped));
  EXPECT_TRUE(SamePixels(tables, general));
}

}  // namespace
}  // namespace vxm::tools
