// A movie of everything the vector kernels draw (linear and radial
// gradients, a smoothed bitmap shrunk and turned, curved translucent shapes
// and a clip blurred at quality 3 that its frame script moves and turns),
// played by the vxm-run program with the kernels the processor offers, with
// the plain kernels forced by VXM_PLAIN_KERNELS, and in bands: the three
// pictures are the same, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "tests/tools/movie_files.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_bytes.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

constexpr int kWidth = 480, kHeight = 360;  // large enough to be drawn in bands

// The gradient square (32768 twips a side about the origin) over a square
// of `size` pixels.
MatrixRecord GradientOver(int size) {
  const int32_t scale = int32_t(size * 20.0 / 32768.0 * 65536.0);
  return MatrixRecord::ScaleTranslate(scale, scale, size * 10, size * 10);
}

// 64 x 64 premultiplied pixels of fine stripes, some translucent.
EncodedTag StripedBitmap(uint16_t id) {
  LosslessBitmap bitmap;
  bitmap.code = 36;
  bitmap.id = id;
  bitmap.format = 5;
  bitmap.width = bitmap.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t a = uint8_t((x + y) % 5 == 0 ? 140 : 255);
      bitmap.rows.insert(bitmap.rows.end(), {a, uint8_t((x * 37 % 256) * a / 255), uint8_t((y * 11 % 256) * a / 255),
                                             uint8_t(((x ^ y) * 9 % 256) * a / 255)});
    }
  return EncodeLosslessBitmap(bitmap);
}


Bytes KernelSetsMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kWidth * 20, 0, kHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{250, 250, 240, 255}));
  const std::vector<GradientStop> stops = {{0, {255, 0, 0, 255}}, {128, {0, 200, 0, 160}}, {255, {0, 0, 255, 255}}};
  b.tags().Tag(FilledSquare(1, 120, FillStyle::Gradient(0x10, GradientOver(120), stops)));
  b.tags().Tag(FilledSquare(2, 110, FillStyle::Gradient(0x12, GradientOver(110), stops)));
  b.tags().Tag(StripedBitmap(3));
  // The bitmap shrunk to a half and turned, smoothed and repeating.
  MatrixRecord shrink = MatrixRecord::ScaleTranslate(int32_t(10 * std::cos(0.4) * 65536),
                                                     int32_t(10 * std::cos(0.4) * 65536), 0, 0);
  shrink.hasRotate = true;
  shrink.rotateSkew0 = int32_t(10 * std::sin(0.4) * 65536);
  shrink.rotateSkew1 = -shrink.rotateSkew0;
  b.tags().Tag(FilledSquare(4, 100, FillStyle::Bitmap(3, shrink, 0x40)));
  b.tags().Tag(CurvedShape(5, 40, 1, FillStyle::Solid(Rgba{30, 120, 220, 150})));
  b.tags().Tag(CurvedShape(6, 55, 1, FillStyle::Solid(Rgba{240, 160, 0, 255})));
  // The blurred clip: a square and a disc.
  TagStream inner;
  inner.Tag(EncodePlacement(PlacedAt(6, 1, 0, 0, 70)));
  inner.Tag(EncodePlacement(PlacedAt(1, 2, 10, 10, 70)));
  inner.FrameEnd();
  b.tags().Tag(EncodeSprite(7, inner));
  b.tags().Tag(EncodeFrameActions(AssembleScript(
      "Push \"_quality\", \"BEST\"\nWriteVariable\n"
      "Push \"blurred\"\nReadVariable\nPush \"_x\", 300\nWriteMember\n"
      "Push \"blurred\"\nReadVariable\nPush \"_rotation\", 20\nWriteMember\n")));
  uint16_t depth = 1;
  b.tags().Tag(EncodePlacement(PlacedAt(1, depth++, 10, 10, 70)));
  b.tags().Tag(EncodePlacement(PlacedAt(2, depth++, 90, 60, 70)));
  b.tags().Tag(EncodePlacement(PlacedAt(4, depth++, 20, 160, 70)));
  for (int i = 0; i < 6; ++i) b.tags().Tag(EncodePlacement(PlacedAt(5, depth++, 150 + 30 * i, 150 + 17 * i, 70)));
  ByteWriter blur;
  blur.U8(1);  // blur: 8 by 8 pixels, quality 3
  blur.U32(0x80000);
  blur.U32(0x80000);
  blur.U8(3 << 3);
  Placement blurred = PlacedAt(7, depth++, 0, 200, 70);
  blurred.name = "blurred";
  Bytes list = {1};
  const Bytes record = blur.Take();
  list.insert(list.end(), record.begin(), record.end());
  blurred.filterList = list;
  b.tags().Tag(EncodePlacement(blurred));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  return b.Build();
}

int ExitCodeOf(int status) { return (status >> 8) & 0xFF; }  // the shell's wait status

using Picture = PngPicture;

// Plays the movie through the program, with `environment` before it.
void Play(const std::string& movie, const std::string& name, const std::string& environment, Picture* picture) {
  const std::string png = TempPath("kernel_sets_" + name + ".png");
  std::remove(png.c_str());
  const std::string command = environment + " timeout 120 " + std::string(VXM_RUN_PATH) + " --frames 2 --png '" + png +
                              "' '" + movie + "' > /dev/null";
  ASSERT_EQ(ExitCodeOf(std::system(command.c_str())), 0) << command;
  ASSERT_TRUE(ReadPng(png, &picture->surface)) << png;
  picture->surface.Lock();
  ASSERT_EQ(picture->surface.width, kWidth);
  ASSERT_EQ(picture->surface.height, kHeight);
}

TEST(KernelSetsMovie, ThePictureIsTheSameOnEveryKernelSetAndInBands) {
  const std::string movie = WriteMovie("kernel_sets.vxm", KernelSetsMovie());
  Picture widest, plain, banded;
  Play(movie, "widest", "env -u VXM_PLAIN_KERNELS VXM_RASTER_THREADS=1", &widest);
  Play(movie, "plain", "env VXM_PLAIN_KERNELS=1 VXM_RASTER_THREADS=1", &plain);
  Play(movie, "banded", "env -u VXM_PLAIN_KERNELS VXM_RASTER_THREADS=4", &banded);
  // What the kernels drew is there: many colours of the gradients and the
  // bitmap, and the blurred clip's soft edge where the script moved it.
  std::set<uint32_t> colours;
  for (int y = 10; y < 260; y += 2)
    for (int x = 10; x < 200; x += 2) colours.insert(widest.Rgb(x, y));
  EXPECT_GT(colours.size(), 500u);
  EXPECT_EQ(widest.Rgb(5, 5), 0xFAFAF0u);
  int soft = 0;
  for (int x = 200; x < kWidth; ++x) {
    const uint32_t p = widest.Rgb(x, 250);
    soft += p != 0xFAFAF0u && (p & 0xFF) > 0x20;  // neither background nor the orange disc's blue
  }
  EXPECT_GT(soft, 10);
  for (const Picture* other : {&plain, &banded})
    for (int y = 0; y < kHeight; ++y)
      ASSERT_EQ(std::memcmp(widest.surface.Row(y), other->surface.Row(y), size_t(kWidth) * 4), 0) << "row " << y;
}

}  // namespace
}  // namespace vxm::tools
