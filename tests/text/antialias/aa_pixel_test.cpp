// Advanced anti-aliasing against plain anti-aliasing on the same embedded
// text (a text field, and static text), through the headless runner's
// picture: the two must cover the same ink (overlap and total darkness
// close), the advanced picture must differ from the plain one (it comes
// from distance fields, not outlines) and have sharper edges: fewer
// half-covered pixels for the same ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/text/stage_grey_levels.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"
#include "tools/notice/glyph_outlines.h"


namespace vxm::tools {
namespace {

constexpr int kStageW = 320, kStageH = 60;

// Ink per pixel: 0 (white) .. 255 (black).
using Ink = std::vector<int>;

bool RunToInk(const Bytes& movie, const std::string& name, Ink* out) {
  if (!RunToGreyLevels(movie, name, kStageW, kStageH, out)) return false;
  for (int& level : *out) level = 255 - level;
  return true;
}

// The movie: one read-only embedded-font field; text-settings bytes for
// it when given (anti-alias type in bits 7-6 of the first byte).
Bytes TextMovie(const std::string& text, OutlineFont& outlines, std::optional<uint8_t> settings) {
  const FontWithLayout font = EmbeddedFont(text, outlines);
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kStageW * 20, 0, kStageH * 20, -1});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(EncodeFontWithLayout(font));
  TextField field;
  field.id = 2;
  field.bounds = {0, 6000, 0, 900, -1};
  field.flags = 0x0100 | 0x0008;  // outlines, read-only
  field.initialText = std::optional<std::string>(text);
  field.fontId = 1;
  field.height = 400;  // 20 pixels
  b.tags().Tag(EncodeTextField(field));
  if (settings) b.tags().Tag(EncodeTextRenderSettings(2, Bytes{*settings, 0, 0, 0, 0, 0, 0, 0, 0}));
  Placement p;
  p.characterId = 2;
  p.depth = 1;
  p.matrix = MatrixRecord::Translate(200, 100);
  b.tags().Tag(EncodePlacement(p));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  return b.Build();
}

// The same text as static text 2: one black record, 20 pixels high, its
// baseline between pixel rows (25.5 pixels down, where the outlines blur a
// row and pixel fitting snaps it); settings bytes as above.
Bytes StaticTextMovie(const std::string& text, OutlineFont& outlines, std::optional<uint8_t> settings) {
  const FontWithLayout font = EmbeddedFont(text, outlines);
  constexpr uint16_t kHeight = 400;
  TextRecord record;
  record.fontId = 1;
  record.height = kHeight;
  record.color = Rgba{0, 0, 0, 255};
  record.xOffset = 210;
  record.yOffset = 510;
  for (unsigned char c : text) {
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
      if (font.glyphs[i].code != c) continue;
      record.glyphs.push_back(GlyphEntry{uint32_t(i), int32_t(font.glyphs[i].advance) * kHeight / 1024});
    }
  }
  StaticText staticText;
  staticText.code = 11;
  staticText.id = 2;
  staticText.bounds = {0, 6000, 0, 1000, -1};
  staticText.records.push_back(record);
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kStageW * 20, 0, kStageH * 20, -1});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(EncodeFontWithLayout(font));
  b.tags().Tag(EncodeStaticText(staticText));
  if (settings) b.tags().Tag(EncodeTextRenderSettings(2, Bytes{*settings, 0, 0, 0, 0, 0, 0, 0, 0}));
  Placement p;
  p.characterId = 2;
  p.depth = 1;
  b.tags().Tag(EncodePlacement(p));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  return b.Build();
}

// The ink-weighted centre.
void Centre(const Ink& ink, double* cx, double* cy) {
  double sum = 0, sx = 0, sy = 0;
  for (int y = 0; y < kStageH; ++y) {
    for (int x = 0; x < kStageW; ++x) {
      const double v = ink[size_t(y) * kStageW + size_t(x)];
      sum += v, sx += v * x, sy += v * y;
    }
  }
  *cx = sum > 0 ? sx / sum : 0;
  *cy = sum > 0 ? sy / sum : 0;
}

struct InkStats {
  int64_t total = 0;  // sum of ink
  int solid = 0;      // pixels above 191
  int partial = 0;    // pixels between 32 and 191
};

InkStats Stats(const Ink& ink) {
  InkStats s;
  for (int v : ink) {
    s.total += v;
    if (v > 191) ++s.solid;
    else if (v >= 32) ++s.partial;
  }
  return s;
}

// Ink in common over ink in either (sum of minima over sum of maxima), with
// b moved by (dx, dy).
double Overlap(const Ink& a, const Ink& b, int dx, int dy) {
  int64_t common = 0, either = 0;
  for (int y = 0; y < kStageH; ++y) {
    for (int x = 0; x < kStageW; ++x) {
      const int bx = x - dx, by = y - dy;
      const int va = a[size_t(y) * kStageW + size_t(x)];
      const int vb = bx >= 0 && by >= 0 && bx < kStageW && by < kStageH ? b[size_t(by) * kStageW + size_t(bx)] : 0;
      common += std::min(va, vb);
      either += std::max(va, vb);
    }
  }
  return either > 0 ? double(common) / double(either) : 0;
}

// The advanced picture against the plain one: the same ink at the same
// place, sharper edges.
void ExpectLikePlainButSharper(const Ink& plain, const Ink& advanced) {
  const InkStats p = Stats(plain), a = Stats(advanced);
  ASSERT_GT(p.solid, 200);
  EXPECT_NE(plain, advanced);  // not the outline path
  // Similar coverage: the same ink, within two pixels of the plain text (the
  // pen snaps to half pixels with pixel fitting, and the advanced path
  // advances by exact, not truncated, widths). Four pixels away the ink no
  // longer matches, so the tolerance cannot hide a misplaced text.
  double best = 0;
  int bestX = 0, bestY = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const double o = Overlap(advanced, plain, dx, dy);
      if (o > best) best = o, bestX = dx, bestY = dy;
    }
  }
  EXPECT_GE(best, 0.65);
  EXPECT_LT(Overlap(advanced, plain, bestX + 4, bestY), 0.4);
  double px, py, ax, ay;
  Centre(plain, &px, &py);
  Centre(advanced, &ax, &ay);
  EXPECT_LT(std::fabs(ax - px), 2.5);
  EXPECT_LT(std::fabs(ay - py), 1.0);
  EXPECT_NEAR(double(a.total) / double(p.total), 1.0, 0.15);
  // Sharper: fewer half-covered pixels per solid one.
  EXPECT_LT(double(a.partial) / double(a.solid), double(p.partial) / double(p.solid));
  if (getenv("AA_DUMP")) {
    for (const Ink* img : {&plain, &advanced}) {
      for (int y = 0; y < kStageH; ++y) {
        for (int x = 0; x < 160; ++x) std::putchar(" .:-=+*#%@"[(*img)[size_t(y) * kStageW + x] * 9 / 255]);
        std::putchar('\n');
      }
    }
  }
  std::printf("plain: ink %lld solid %d partial %d; advanced: ink %lld solid %d partial %d; overlap %.3f at (%d, %d); "
              "centres %.2f, %.2f apart\n",
              static_cast<long long>(p.total), p.solid, p.partial, static_cast<long long>(a.total), a.solid,
              a.partial, best, bestX, bestY, ax - px, ay - py);
}

TEST(AaPixelTest, AdvancedTextCoversLikePlainTextWithSharperEdges) {
  const std::string file = FontFile("DejaVu Sans");
  std::unique_ptr<OutlineFont> outlines = OutlineFont::Open(file);
  ASSERT_NE(outlines, nullptr);
  const std::string text = "Hamburg HOWL 1234";
  Ink plain, advanced, byVersion;
  ASSERT_TRUE(RunToInk(TextMovie(text, *outlines, uint8_t{0x00}), "plain", &plain));
  ASSERT_TRUE(RunToInk(TextMovie(text, *outlines, uint8_t{0x40}), "advanced", &advanced));
  ASSERT_TRUE(RunToInk(TextMovie(text, *outlines, uint8_t{0xC0}), "unset", &byVersion));
  EXPECT_EQ(advanced, byVersion);  // "unset" in a version-8 movie is advanced
  ExpectLikePlainButSharper(plain, advanced);
}

TEST(AaPixelTest, StaticTextWithAdvancedSettingsDrawsThroughTheDistanceFields) {
  const std::string file = FontFile("DejaVu Sans");
  std::unique_ptr<OutlineFont> outlines = OutlineFont::Open(file);
  ASSERT_NE(outlines, nullptr);
  const std::string text = "Hamburg HOWL 1234";
  Ink plain, advanced, byVersion, noSettings;
  ASSERT_TRUE(RunToInk(StaticTextMovie(text, *outlines, uint8_t{0x00}), "static_plain", &plain));
  ASSERT_TRUE(RunToInk(StaticTextMovie(text, *outlines, uint8_t{0x40}), "static_advanced", &advanced));
  ASSERT_TRUE(RunToInk(StaticTextMovie(text, *outlines, uint8_t{0xC0}), "static_unset", &byVersion));
  ASSERT_TRUE(RunToInk(StaticTextMovie(text, *outlines, std::nullopt), "static_none", &noSettings));
  EXPECT_EQ(advanced, byVersion);  // "unset" in a version-8 movie is advanced
  EXPECT_EQ(noSettings, plain);    // static text without settings keeps the plain path
  ExpectLikePlainButSharper(plain, advanced);
}

}  // namespace
}  // namespace vxm::tools
