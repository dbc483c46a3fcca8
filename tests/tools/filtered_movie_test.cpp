// Movies whose placements carry filter lists and bitmap-cache requests,
// played by the headless runner: the shadows, glows and cached clips show in
// the picture it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_bytes.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Filter records as placements carry them.
Bytes DropShadow(Rgba colour, uint32_t blur, uint32_t angle, uint32_t distance, uint8_t flags) {
  ByteWriter w;
  w.U8(0);
  w.Append(Bytes{colour.r, colour.g, colour.b, colour.a});
  w.U32(blur);
  w.U32(blur);
  w.U32(angle);
  w.U32(distance);
  w.U16(256);
  w.U8(flags);
  return w.Take();
}

Bytes Glow(Rgba colour, uint32_t blur, uint16_t strength, uint8_t flags) {
  ByteWriter w;
  w.U8(2);
  w.Append(Bytes{colour.r, colour.g, colour.b, colour.a});
  w.U32(blur);
  w.U32(blur);
  w.U16(strength);
  w.U8(flags);
  return w.Take();
}

Bytes List(const std::vector<Bytes>& filters) {
  Bytes out{uint8_t(filters.size())};
  for (const Bytes& f : filters) out.insert(out.end(), f.begin(), f.end());
  return out;
}

using Picture = PngPicture;

// Plays the movie for `frames` frames and reads the last one back.
void Play(const std::string& name, const Bytes& movie, int frames, Picture* picture, int depth = 32) {
  const std::string path = WriteMovie(name + ".vxm", movie);
  const std::string png = TempPath(name + ".png");
  std::remove(png.c_str());
  RunResult r = RunTool({"--frames", std::to_string(frames), "--depth", std::to_string(depth), "--png", png, path});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(ReadPng(png, &picture->surface));
  picture->surface.Lock();
}

MovieBuilder Stage() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 60 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  return b;
}


TEST(FilteredMovies, DropShadowAndGlowFromPlacementsShowAroundTheirSquares) {
  MovieBuilder b = Stage();
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 10, {0, 160, 0, 255}));
  // Hard black shadow: blur 1, one pass, distance 4 at 45 degrees (offset 2 + 212/256).
  Placement shadowed = PlacedAt(1, 1, 10, 10, 70);
  shadowed.filterList = List({DropShadow({0, 0, 0, 255}, 0x10000, 0xC910, 0x40000, 0x20 | 1)});
  b.tags().Tag(EncodePlacement(shadowed));
  // A strong blue glow, blur 4.
  Placement glowing = PlacedAt(2, 2, 40, 10, 70);
  glowing.filterList = List({Glow({0, 0, 255, 255}, 0x40000, 0x400, 0x20 | 1)});
  b.tags().Tag(EncodePlacement(glowing));
  b.tags().FrameEnd();
  Picture pic;
  Play("shadow", b.Build(), 2, &pic);
  EXPECT_EQ(pic.Rgb(15, 15), 0xFF0000u);  // the square itself, over its shadow
  EXPECT_EQ(pic.Rgb(21, 21), 0x000000u);  // the shadow past its bottom-right corner
  EXPECT_EQ(pic.Rgb(14, 21), 0x000000u);
  EXPECT_EQ(pic.Rgb(21, 9), kWhite);      // no shadow above or left of the square
  EXPECT_EQ(pic.Rgb(9, 15), kWhite);
  // Row 12 samples 0.17 of the square's first row: a light grey under 42/255 black.
  const uint32_t edge = pic.Rgb(21, 12);
  EXPECT_EQ(edge & 0xFF, (edge >> 8) & 0xFF);
  EXPECT_GT(edge & 0xFF, 0xC0u);
  EXPECT_LT(edge & 0xFF, 0xFFu);
  EXPECT_EQ(pic.Rgb(45, 15), 0x00A000u);  // the glowing square
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{39, 15}, {50, 15}, {45, 9}, {45, 20}}) {
    const uint32_t p = pic.Rgb(x, y);
    EXPECT_GT(p & 0xFF, (p >> 16) & 0xFF) << x << "," << y;  // blue beside the square
  }
  EXPECT_EQ(pic.Rgb(58, 38), kWhite);
  EXPECT_EQ(pic.Rgb(30, 15), kWhite);
}

TEST(FilteredMovies, ACachedClipShowsTheSamePixelsAsADirectOne) {
  // Two squares, one of them rotated, with and without cacheAsBitmap.
  auto movie = [](bool cached) {
    MovieBuilder b = Stage();
    b.tags().Tag(Square(1, 12, {200, 40, 90, 255}));
    Placement plain = PlacedAt(1, 1, 5, 5, 70);
    Placement turned = PlacedAt(1, 2, 40, 4, 70);
    MatrixRecord rotation = MatrixRecord::Translate(40 * 20, 4 * 20);  // 30 degrees
    rotation.hasScale = rotation.hasRotate = true;
    rotation.scaleX = rotation.scaleY = 56756;
    rotation.rotateSkew0 = 32768;
    rotation.rotateSkew1 = -32768;
    turned.matrix = rotation;
    if (cached) plain.bitmapCache = 1, turned.bitmapCache = 1;
    b.tags().Tag(EncodePlacement(plain));
    b.tags().Tag(EncodePlacement(turned));
    b.tags().FrameEnd();
    // Moved in the second frame: the cache follows and the old place is repainted.
    Placement move;
    move.code = 70;
    move.move = true;
    move.depth = 1;
    move.matrix = MatrixRecord::Translate(20 * 20, 22 * 20);
    b.tags().Tag(EncodePlacement(move));
    b.tags().FrameEnd();
    return b.Build();
  };
  Picture direct, cached;
  Play("direct", movie(false), 3, &direct);
  Play("cached", movie(true), 3, &cached);
  ASSERT_EQ(direct.surface.width, cached.surface.width);
  // Edge pixels are composited over transparency first, then over the
  // stage: they may round differently by a little.
  int differing = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const uint32_t a = direct.Rgb(x, y), c = cached.Rgb(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int(a >> shift & 255) - int(c >> shift & 255);
        ASSERT_LE(std::abs(d), 2) << x << "," << y << std::hex << " " << a << " " << c;
        differing += d != 0;
      }
    }
  }
  EXPECT_LT(differing, 120);
  EXPECT_EQ(cached.Rgb(25, 27), 0xC8285Au);  // the moved square
  EXPECT_EQ(cached.Rgb(8, 8), kWhite);      // where it was
}

// A clip of a red 400 px square at (50, 20) on a 500 x 440 px stage,
// blurred by blurX = blurY = 8 at quality 3 from its placement: large enough
// that the blur shares its work among threads.
Bytes BlurredSquareMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 500 * 20, 0, 440 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 400, {255, 0, 0, 255}));
  TagStream inner;
  inner.Tag(EncodePlacement(PlacedAt(1, 1, 0, 0, 70)));
  inner.FrameEnd();
  b.tags().Tag(EncodeSprite(2, inner));
  ByteWriter blur;
  blur.U8(1);
  blur.U32(0x80000);
  blur.U32(0x80000);
  blur.U8(3 << 3);
  Placement clip = PlacedAt(2, 1, 50, 20, 70);
  clip.filterList = List({blur.Take()});
  b.tags().Tag(EncodePlacement(clip));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(FilteredMovies, ALargeBlurredClipFadesEvenlyAtEverySideWithOrWithoutThreads) {
  Picture shared, alone;
  Play("blurred_shared", BlurredSquareMovie(), 2, &shared);
  setenv("VXM_RASTER_THREADS", "1", 1);
  Play("blurred_alone", BlurredSquareMovie(), 2, &alone);
  unsetenv("VXM_RASTER_THREADS");
  EXPECT_EQ(shared.Rgb(250, 220), 0xFF0000u);  // the middle stays red
  EXPECT_EQ(shared.Rgb(37, 220), kWhite);      // past the blur's 11 px margin
  EXPECT_EQ(shared.Rgb(250, 7), kWhite);
  // The first column inside the square: red over white at about half.
  const uint32_t edge = shared.Rgb(50, 220);
  EXPECT_EQ(edge >> 16, 0xFFu);
  EXPECT_EQ(edge >> 8 & 0xFF, edge & 0xFF);
  EXPECT_GT(edge & 0xFF, 0x40u);
  EXPECT_LT(edge & 0xFF, 0xC0u);
  // Every side fades alike: the square spans x 50..449 and y 20..419.
  for (int k = -12; k <= 12; ++k) {
    ASSERT_EQ(shared.Rgb(50 + k, 220), shared.Rgb(449 - k, 220)) << k;
    ASSERT_EQ(shared.Rgb(250, 20 + k), shared.Rgb(250, 419 - k)) << k;
    ASSERT_EQ(shared.Rgb(50 + k, 220), shared.Rgb(250, 20 + k)) << k;
  }
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < 500; ++x) ASSERT_EQ(shared.Rgb(x, y), alone.Rgb(x, y)) << x << "," << y;
}

// A clip "c" at (10, 10) of a red 10 px square and a blue 6 px one 20 px to
// its right. Frame 1's script gives it a green opaqueBackground and the
// scrollRect (4, 0, 20, 8), cached or not; frame 3's scrolls it 3 px on.
Bytes ScrolledClipMovie(bool cached) {
  MovieBuilder b = Stage();
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 6, {0, 0, 255, 255}));
  TagStream inner;
  inner.Tag(EncodePlacement(PlacedAt(1, 1, 0, 0, 70)));
  inner.Tag(EncodePlacement(PlacedAt(2, 2, 20, 0, 70)));
  inner.FrameEnd();
  b.tags().Tag(EncodeSprite(3, inner));
  Placement clip = PlacedAt(3, 1, 10, 10, 70);
  clip.name = "c";
  b.tags().Tag(EncodePlacement(clip));
  auto scrollTo = [](int x) {
    return "Push \"c\"\nReadVariable\nPush \"scrollRect\", 8, 20, 0, " + std::to_string(x) +
           ", 4, \"vexil\"\nReadVariable\nPush \"geom\"\nReadMember\nPush \"Rectangle\"\n"
           "ConstructMember\nWriteMember\n";
  };
  b.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    Push "c"
    ReadVariable
    Push "opaqueBackground", 65280
    WriteMember
    Push "c"
    ReadVariable
    Push "cacheAsBitmap", )" + std::string(cached ? "true" : "false") + R"(
    WriteMember
  )" + scrollTo(4))));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  b.tags().Tag(EncodeFrameActions(AssembleScript(scrollTo(7) + "Stop\n")));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(FilteredMovies, AScriptsOpaqueBackgroundAndScrollRectShowCachedOrNot) {
  Picture direct, cached, before;
  Play("scrolled_direct", ScrolledClipMovie(false), 4, &direct);
  Play("scrolled_cached", ScrolledClipMovie(true), 4, &cached);
  Play("scrolled_first", ScrolledClipMovie(true), 1, &before);
  // Frame 1: content x 4..24 shows; red to stage x 16, blue from 26.
  EXPECT_EQ(before.Rgb(10, 10), 0xFF0000u);
  EXPECT_EQ(before.Rgb(15, 17), 0xFF0000u);
  EXPECT_EQ(before.Rgb(16, 12), 0x00FF00u);  // the background between
  EXPECT_EQ(before.Rgb(26, 10), 0x0000FFu);
  EXPECT_EQ(before.Rgb(12, 18), kWhite);     // below the scroll rectangle
  EXPECT_EQ(before.Rgb(30, 12), kWhite);     // right of it
  // Frame 3: 3 px further, the same whether drawn through the cache or not.
  for (Picture* p : {&direct, &cached}) {
    EXPECT_EQ(p->Rgb(12, 12), 0xFF0000u);
    EXPECT_EQ(p->Rgb(13, 12), 0x00FF00u);
    EXPECT_EQ(p->Rgb(23, 15), 0x0000FFu);
    EXPECT_EQ(p->Rgb(28, 15), 0x0000FFu);
    EXPECT_EQ(p->Rgb(29, 16), 0x00FF00u);  // under the blue square
    EXPECT_EQ(p->Rgb(30, 15), kWhite);
    EXPECT_EQ(p->Rgb(9, 12), kWhite);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(direct.Rgb(x, y), cached.Rgb(x, y)) << x << "," << y;
}

TEST(FilteredMovies, AnOpaqueCachedClipShowsItsScrollRectangleOnA16And32BitStage) {
  for (const int depth : {16, 32}) {
    const std::string bits = std::to_string(depth);
    Picture direct, cached, first;
    Play("opaque_direct_" + bits, ScrolledClipMovie(false), 4, &direct, depth);
    Play("opaque_cached_" + bits, ScrolledClipMovie(true), 4, &cached, depth);
    Play("opaque_first_" + bits, ScrolledClipMovie(true), 1, &first, depth);
    // Frame 1 and frame 3 (scrolled 3 px on): the background fills the
    // scroll rectangle (20 x 8 px at (10, 10)) and not a pixel more.
    for (Picture* p : {&first, &cached}) {
      EXPECT_EQ(p->Rgb(10, 10), 0xFF0000u) << depth;
      EXPECT_EQ(p->Rgb(p == &first ? 29 : 28, 15), 0x0000FFu) << depth;  // the blue square, cut or scrolled in
      EXPECT_EQ(p->Rgb(29, 17), 0x00FF00u) << depth;  // the background's last pixel
      for (int y = 9; y <= 18; ++y) EXPECT_EQ(p->Rgb(30, y), kWhite) << depth << " y " << y;
      for (int x = 9; x <= 30; ++x) EXPECT_EQ(p->Rgb(x, 18), kWhite) << depth << " x " << x;
    }
    // Solid colours on whole pixels: the cache's pixels equal the direct
    // drawing's in either format.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(direct.Rgb(x, y), cached.Rgb(x, y)) << depth << ": " << x << "," << y;
  }
}

// A cached clip "c" of a red 10 px square at (10, 10), and a clip "m" of a
// black 8 px square at alpha 128 at (14, 12), cached or not, that frame 1's
// script makes c's mask.
Bytes MaskedClipMovie(bool maskCached) {
  MovieBuilder b = Stage();
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 8, {0, 0, 0, 128}));
  for (uint16_t id : {3, 4}) {
    TagStream inner;
    inner.Tag(EncodePlacement(PlacedAt(uint16_t(id - 2), 1, 0, 0, 70)));
    inner.FrameEnd();
    b.tags().Tag(EncodeSprite(id, inner));
  }
  Placement clip = PlacedAt(3, 1, 10, 10, 70);
  clip.name = "c";
  clip.bitmapCache = 1;
  b.tags().Tag(EncodePlacement(clip));
  Placement mask = PlacedAt(4, 2, 14, 12, 70);
  mask.name = "m";
  if (maskCached) mask.bitmapCache = 1;
  b.tags().Tag(EncodePlacement(mask));
  b.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    Push "m"
    ReadVariable
    Push 1, "c"
    ReadVariable
    Push "setMask"
    CallMember
    Drop
    Stop
  )")));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(FilteredMovies, ACachedMaskMasksACachedClipByItsAlphaAnUncachedOneByItsShape) {
  Picture byAlpha, byShape;
  Play("masked_alpha", MaskedClipMovie(true), 2, &byAlpha);
  Play("masked_shape", MaskedClipMovie(false), 2, &byShape);
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 1) return false;
    return true;
  };
  // Inside the mask: red scaled by 128/256 over white, or red.
  EXPECT_TRUE(near(byAlpha.Rgb(16, 15), 0xFF7F7Fu)) << std::hex << byAlpha.Rgb(16, 15);
  EXPECT_EQ(byShape.Rgb(16, 15), 0xFF0000u);
  for (Picture* p : {&byAlpha, &byShape}) {
    EXPECT_EQ(p->Rgb(11, 11), kWhite);  // the clip outside its mask
    EXPECT_EQ(p->Rgb(19, 11), kWhite);
    EXPECT_EQ(p->Rgb(21, 18), kWhite);  // the mask outside the clip: not drawn
  }
}

}  // namespace
}  // namespace vxm::tools
