// Script bitmaps played end to end: frame scripts make BitmapData objects,
// fill, draw, generate and change them and show them with attachBitmap;
// vxm-run's picture shows their pixels, and what scripts read is traced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/movie_files.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_buttons.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// b = new vexil.display.BitmapData(w, h, transparent, colour)
std::string NewBitmap(const std::string& var, int w, int h, bool transparent, const std::string& colour) {
  return "Push \"" + var + "\", " + colour + ", " + (transparent ? "true" : "false") + ", " + std::to_string(h) +
         ", " + std::to_string(w) + ", 4, \"vexil\"\nReadVariable\nPush \"display\"\nReadMember\n"
         "Push \"BitmapData\"\nConstructMember\nWriteVariable\n";
}
// new vexil.geom.Rectangle(x, y, w, h) left on the stack.
std::string NewRect(int x, int y, int w, int h) {
  return "Push " + std::to_string(h) + ", " + std::to_string(w) + ", " + std::to_string(y) + ", " +
         std::to_string(x) + ", 4, \"vexil\"\nReadVariable\nPush \"geom\"\nReadMember\nPush \"Rectangle\"\n"
         "ConstructMember\n";
}
// target.attachBitmap(var, depth)
std::string Attach(const std::string& target, const std::string& var, int depth) {
  return "Push " + std::to_string(depth) + ", \"" + var + "\"\nReadVariable\nPush 2, \"" + target +
         "\"\nReadVariable\nPush \"attachBitmap\"\nCallMember\nDrop\n";
}

using Picture = PngPicture;

MovieBuilder Stage() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 80 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  return b;
}

RunResult PlayToPng(const std::string& name, const Bytes& movie, int frames, Picture* picture) {
  const std::string path = WriteMovie(name + ".vxm", movie);
  const std::string png = TempPath(name + ".png");
  std::remove(png.c_str());
  RunResult r = RunTool({"--trace", "--frames", std::to_string(frames), "--png", png, path});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ReadPng(png, &picture->surface));
  picture->surface.Lock();
  return r;
}

TEST(BitmapDataMovies, AttachedBitmapsShowTheirPixelsAndFollowChanges) {
  MovieBuilder b = Stage();
  // Frame 1: a red and blue bitmap at the origin, a copy drawn into a
  // transparent bitmap shown 40 pixels right, half of it scaled by 0.5.
  const std::string frame1 = NewBitmap("b", 20, 10, false, "16711680") + "Push 255\n" + NewRect(10, 0, 10, 10) +
           "Push 2, \"b\"\nReadVariable\nPush \"fillRect\"\nCallMember\nDrop\n" + Attach("_root", "b", 1) +
           NewBitmap("c", 20, 20, true, "0") +
           "Push \"b\"\nReadVariable\nPush 1, \"c\"\nReadVariable\nPush \"draw\"\nCallMember\nTrace\n" +
           "Push 2, \"holder\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n"
           "Push \"holder\"\nReadVariable\nPush \"_x\", 40\nWriteMember\n" +
           Attach("holder", "c", 1) +
           "Push 0, 0, 2, \"c\"\nReadVariable\nPush \"getPixel32\"\nCallMember\nTrace\n"
           "Push 15, 0, 2, \"c\"\nReadVariable\nPush \"getPixel32\"\nCallMember\nTrace\n";
  b.tags().Tag(EncodeFrameActions(AssembleScript(frame1)));
  b.tags().FrameEnd();
  // Frame 2: the first bitmap turns green where it was blue; the attached
  // copy shows it at the next redraw.
  const std::string frame2 = "Push 65280\n" + NewRect(10, 0, 10, 10) +
                             "Push 2, \"b\"\nReadVariable\nPush \"fillRect\"\nCallMember\nTrace\nStop\n";
  b.tags().Tag(EncodeFrameActions(AssembleScript(frame2)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult r = PlayToPng("attached", b.Build(), 2, &pic);
  EXPECT_EQ(TracesOf(r), "0\n-65536\n0\n0\n");  // draw, opaque red, transparent below, fillRect
  EXPECT_EQ(pic.Rgb(5, 5), 0xFF0000u);
  EXPECT_EQ(pic.Rgb(15, 5), 0x00FF00u);  // changed in frame 2
  EXPECT_EQ(pic.Rgb(5, 12), 0xFFFFFFu);  // below the 10-pixel bitmap
  EXPECT_EQ(pic.Rgb(45, 5), 0xFF0000u);  // the drawn copy keeps frame 1's pixels
  EXPECT_EQ(pic.Rgb(55, 5), 0x0000FFu);
  EXPECT_EQ(pic.Rgb(45, 15), 0xFFFFFFu);  // its transparent lower half shows the stage
  EXPECT_EQ(pic.Rgb(70, 5), 0xFFFFFFu);
}

TEST(BitmapDataMovies, LibraryBitmapsLoadAndGeneratedNoiseShows) {
  MovieBuilder b = Stage();
  LosslessBitmap bitmap;
  bitmap.code = 20;
  bitmap.id = 7;
  bitmap.format = 5;
  bitmap.width = 4;
  bitmap.height = 2;
  for (int i = 0; i < 8; ++i) {
    const bool left = i % 4 < 2;
    bitmap.rows.insert(bitmap.rows.end(), {0xFF, uint8_t(left ? 0x20 : 0), uint8_t(left ? 0x40 : 0xC0), 0x60});
  }
  b.tags().Tag(EncodeLosslessBitmap(bitmap));
  b.tags().Tag(EncodeExports({{7, "tile"}}));
  const std::string script =
      "Push \"t\", \"tile\", 1, \"vexil\"\nReadVariable\nPush \"display\"\nReadMember\nPush \"BitmapData\"\n"
      "ReadMember\nPush \"loadBitmap\"\nCallMember\nWriteVariable\n"
      "Push \"t\"\nReadVariable\nPush \"width\"\nReadMember\nTrace\n"
      "Push 1, 0, 2, \"t\"\nReadVariable\nPush \"getPixel\"\nCallMember\nTrace\n"
      "Push 1, 3, 2, \"t\"\nReadVariable\nPush \"getPixel\"\nCallMember\nTrace\n"
      "Push \"r:\", \"missing\", 1, \"vexil\"\nReadVariable\nPush \"display\"\nReadMember\n"
      "Push \"BitmapData\"\nReadMember\nPush \"loadBitmap\"\nCallMember\nAdd\nTrace\n" +
      NewBitmap("n", 30, 30, false, "0") +
      // n.perlinNoise(10, 10, 2, 7, false, true, 7, true)
      "Push true, 7, true, false, 7, 2, 10, 10, 8, \"n\"\nReadVariable\nPush \"perlinNoise\"\nCallMember\nTrace\n" +
      Attach("_root", "n", 1);
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult r = PlayToPng("library", b.Build(), 1, &pic);
  EXPECT_EQ(TracesOf(r), "4\n2113632\n49248\nr:undefined\n0\n");
  // Grey noise: equal channels, not all the same.
  uint32_t lowest = 255, highest = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const uint32_t p = pic.Rgb(x, y);
      ASSERT_EQ(p & 255, (p >> 8) & 255);
      ASSERT_EQ(p & 255, (p >> 16) & 255);
      lowest = std::min(lowest, p & 255);
      highest = std::max(highest, p & 255);
    }
  EXPECT_LT(lowest + 40, highest);
  EXPECT_EQ(pic.Rgb(40, 10), 0xFFFFFFu);
}

TEST(BitmapDataMovies, ScriptFiltersShowAroundAClip) {
  MovieBuilder b = Stage();
  // holder at (30, 15) shows a red 10 x 10 bitmap; a blue glow made by
  // script is assigned to its filters, then read back.
  const std::string script =
      NewBitmap("b", 10, 10, false, "16711680") +
      "Push 1, \"holder\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n"
      "Push \"holder\"\nReadVariable\nPush \"_x\", 30\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"_y\", 15\nWriteMember\n" +
      Attach("holder", "b", 1) +
      // g = new GlowFilter(0x0000FF, 1, 8, 8, 4); holder.filters = [g]
      "Push \"g\", 4, 8, 8, 1, 255, 5, \"vexil\"\nReadVariable\nPush \"filters\"\nReadMember\n"
      "Push \"GlowFilter\"\nConstructMember\nWriteVariable\n"
      "Push \"holder\"\nReadVariable\nPush \"filters\", \"g\"\nReadVariable\nPush 1\nMakeArray\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"filters\"\nReadMember\nPush 0\nReadMember\nPush \"blurX\"\n"
      "ReadMember\nTrace\n";
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult r = PlayToPng("filtered", b.Build(), 1, &pic);
  EXPECT_EQ(TracesOf(r), "8\n");
  EXPECT_EQ(pic.Rgb(35, 20), 0xFF0000u);  // the bitmap itself
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{28, 20}, {41, 20}, {35, 13}, {35, 26}}) {
    const uint32_t p = pic.Rgb(x, y);
    EXPECT_LT(p & 0xFF00, 0xF000u) << x << "," << y;  // blue glow, not the white stage
    EXPECT_EQ(p & 0xFF, 0xFFu) << x << "," << y;
  }
  EXPECT_EQ(pic.Rgb(5, 5), 0xFFFFFFu);
}

TEST(BitmapDataMovies, AButtonShowsTheGlowItsFrameScriptGivesIt) {
  MovieBuilder b = Stage();
  // A red 10 x 10 square as a button at (30, 15); the frame script gives it
  // a blue glow and reads it back.
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(EncodeButton(OneStateButton(2, 1)));
  Placement place;
  place.characterId = 2;
  place.depth = 1;
  place.name = "btn";
  place.matrix = MatrixRecord::Translate(30 * 20, 15 * 20);
  b.tags().Tag(EncodePlacement(place));
  const std::string script =
      "Push \"g\", 4, 8, 8, 1, 255, 5, \"vexil\"\nReadVariable\nPush \"filters\"\nReadMember\n"
      "Push \"GlowFilter\"\nConstructMember\nWriteVariable\n"
      "Push \"btn\"\nReadVariable\nPush \"filters\", \"g\"\nReadVariable\nPush 1\nMakeArray\nWriteMember\n"
      "Push \"btn\"\nReadVariable\nPush \"filters\"\nReadMember\nPush 0\nReadMember\nPush \"color\"\n"
      "ReadMember\nTrace\n";
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult result = PlayToPng("buttonglow", b.Build(), 1, &pic);
  EXPECT_EQ(TracesOf(result), "255\n");
  EXPECT_EQ(pic.Rgb(35, 20), 0xFF0000u);  // the button's square
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{28, 20}, {41, 20}, {35, 13}, {35, 26}}) {
    const uint32_t p = pic.Rgb(x, y);
    EXPECT_LT(p & 0xFF00, 0xF000u) << x << "," << y;  // blue glow, not the white stage
    EXPECT_EQ(p & 0xFF, 0xFFu) << x << "," << y;
  }
  EXPECT_EQ(pic.Rgb(5, 5), 0xFFFFFFu);
}

TEST(BitmapDataMovies, ADrawnClipWithATextFieldShowsItsTextAsTheStageDoes) {
  MovieBuilder b = Stage();
  // holder at the top left holds a text field; the frame script draws
  // holder into an opaque white bitmap shown 20 pixels lower.
  const std::string script =
      "Push 1, \"holder\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n"
      "Push 20, 80, 0, 0, 1, \"t\", 6, \"holder\"\nReadVariable\nPush \"createTextField\"\nCallMember\nDrop\n"
      "Push \"holder\"\nReadVariable\nPush \"t\"\nReadMember\nPush \"text\", \"Wide Words\"\nWriteMember\n" +
      NewBitmap("b", 80, 20, false, "16777215") +
      "Push \"holder\"\nReadVariable\nPush 1, \"b\"\nReadVariable\nPush \"draw\"\nCallMember\nTrace\n"
      "Push 2, \"shown\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n"
      "Push \"shown\"\nReadVariable\nPush \"_y\", 20\nWriteMember\n" +
      Attach("shown", "b", 1);
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult r = PlayToPng("drawntext", b.Build(), 1, &pic);
  EXPECT_EQ(TracesOf(r), "0\n");
  int dark = 0, differ = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      if ((pic.Rgb(x, y) & 0xFF) < 0x80) ++dark;
      if (pic.Rgb(x, y) != pic.Rgb(x, y + 20)) ++differ;
    }
  EXPECT_GT(dark, 20);     // the stage shows the text
  EXPECT_EQ(differ, 0);    // and the bitmap holds the same pixels
}

TEST(BitmapDataMovies, ADisplacementMapMovesAClipShownAtTwiceItsSize) {
  MovieBuilder b = Stage();
  // holder at (10, 10), scaled 2, shows a 10 x 10 bitmap red on the left
  // half and blue on the right. Its filter reads red 0 from a 10 x 10 map
  // with scaleX 4: at scale 2 the map covers the 20 device pixels and moves
  // them by -(128 x 2048) >> 8 = -1024, four whole pixels left (wrapping).
  const std::string script =
      NewBitmap("b", 10, 10, false, "16711680") + "Push 255\n" + NewRect(5, 0, 5, 10) +
      "Push 2, \"b\"\nReadVariable\nPush \"fillRect\"\nCallMember\nDrop\n" +
      NewBitmap("m", 10, 10, false, "0") +
      "Push \"p\", 0, 0, 2, \"vexil\"\nReadVariable\nPush \"geom\"\nReadMember\nPush \"Point\"\n"
      "ConstructMember\nWriteVariable\n"
      "Push \"f\", 0, 4, 0, 1, \"p\"\nReadVariable\nPush \"m\"\nReadVariable\nPush 6, \"vexil\"\nReadVariable\n"
      "Push \"filters\"\nReadMember\nPush \"DisplacementMapFilter\"\nConstructMember\nWriteVariable\n"
      "Push 1, \"holder\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n" +
      Attach("holder", "b", 1) +
      "Push \"holder\"\nReadVariable\nPush \"_x\", 10\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"_y\", 10\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"_xscale\", 200\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"_yscale\", 200\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"filters\", \"f\"\nReadVariable\nPush 1\nMakeArray\nWriteMember\n"
      "Push \"holder\"\nReadVariable\nPush \"filters\"\nReadMember\nPush 0\nReadMember\nPush \"scaleX\"\n"
      "ReadMember\nTrace\n";
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  const RunResult r = PlayToPng("displaced", b.Build(), 1, &pic);
  EXPECT_EQ(TracesOf(r), "4\n");
  for (int y : {11, 20, 28}) {
    for (int x = 10; x < 13; ++x) EXPECT_EQ(pic.Rgb(x, y), 0x0000FFu) << x << "," << y;  // wrapped from the right
    // The cache reaches one transparent column past the bitmap; it wraps in too.
    EXPECT_EQ(pic.Rgb(13, y), 0xFFFFFFu) << y;
    for (int x = 14; x < 24; ++x) EXPECT_EQ(pic.Rgb(x, y), 0xFF0000u) << x << "," << y;
    for (int x = 24; x < 30; ++x) EXPECT_EQ(pic.Rgb(x, y), 0x0000FFu) << x << "," << y;
    EXPECT_EQ(pic.Rgb(31, y), 0xFFFFFFu) << y;
  }
}

TEST(BitmapDataMovies, BitmapFillsOfDrawnShapesRepeatAScriptBitmap) {
  MovieBuilder b = Stage();
  // A 2 x 2 checker of red and blue fills a 20 x 10 rectangle drawn by
  // script, repeated; a second rectangle 30 pixels right is drawn after
  // the bitmap's corner turned green.
  auto line = [](int x, int y) {
    return "Push " + std::to_string(y) + ", " + std::to_string(x) +
           ", 2, \"d\"\nReadVariable\nPush \"lineTo\"\nCallMember\nDrop\n";
  };
  auto rectangle = [&](int x) {
    return "Push 0, " + std::to_string(x) + ", 2, \"d\"\nReadVariable\nPush \"moveTo\"\nCallMember\nDrop\n" +
           line(x + 20, 0) + line(x + 20, 10) + line(x, 10) + line(x, 0) +
           "Push 0, \"d\"\nReadVariable\nPush \"endFill\"\nCallMember\nDrop\n";
  };
  const std::string fill = "Push \"b\"\nReadVariable\nPush 1, \"d\"\nReadVariable\nPush \"beginBitmapFill\"\n"
                           "CallMember\nDrop\n";
  const std::string script =
      NewBitmap("b", 2, 2, false, "16711680") +
      "Push 255, 0, 1, 3, \"b\"\nReadVariable\nPush \"setPixel\"\nCallMember\nDrop\n"
      "Push 255, 1, 0, 3, \"b\"\nReadVariable\nPush \"setPixel\"\nCallMember\nDrop\n"
      "Push 1, \"d\", 2, \"_root\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nDrop\n" +
      fill + rectangle(0) +
      "Push 65280, 0, 0, 3, \"b\"\nReadVariable\nPush \"setPixel\"\nCallMember\nDrop\n" + fill + rectangle(30);
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  Picture pic;
  PlayToPng("bitmapfill", b.Build(), 1, &pic);
  // Both rectangles show the bitmap as it is when drawn: the corner is green.
  for (int left : {0, 30}) {
    EXPECT_EQ(pic.Rgb(left + 0, 0), 0x00FF00u) << left;
    EXPECT_EQ(pic.Rgb(left + 1, 0), 0x0000FFu) << left;
    EXPECT_EQ(pic.Rgb(left + 0, 1), 0x0000FFu) << left;
    EXPECT_EQ(pic.Rgb(left + 1, 1), 0xFF0000u) << left;
    EXPECT_EQ(pic.Rgb(left + 2, 0), 0x00FF00u) << left;  // repeated
    EXPECT_EQ(pic.Rgb(left + 19, 9), 0xFF0000u) << left;
  }
  EXPECT_EQ(pic.Rgb(25, 5), 0xFFFFFFu);
  EXPECT_EQ(pic.Rgb(5, 15), 0xFFFFFFu);
}

}  // namespace
}  // namespace vxm::tools
