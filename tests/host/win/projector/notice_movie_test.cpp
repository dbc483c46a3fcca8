// The notice movie that the build appends to the player: its frames, its
// glyphs drawn through the rasterizer, and its closing host command.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/host/child_process.h"
#include "tests/player/movie/shape_test_support.h"
#include "tools/notice/glyph_outlines.h"
#include "tools/notice/notice_movie.h"

namespace vxm {
namespace {

using tools::Bytes;

struct Tag {
  uint16_t code;
  size_t start, length;
};

// The top-level tags of an uncompressed movie file.
std::vector<Tag> Tags(const Bytes& file) {
  std::vector<Tag> tags;
  // File header (8), then the frame rectangle (5-bit size field), rate, count.
  const int bits = file[8] >> 3;
  size_t at = 8 + (5 + 4 * bits + 7) / 8 + 4;
  while (at + 2 <= file.size()) {
    const uint16_t word = uint16_t(file[at] | file[at + 1] << 8);
    at += 2;
    size_t length = word & 0x3F;
    if (length == 0x3F) {
      length = size_t(file[at]) | size_t(file[at + 1]) << 8 | size_t(file[at + 2]) << 16 | size_t(file[at + 3]) << 24;
      at += 4;
    }
    tags.push_back({uint16_t(word >> 6), at, length});
    if (word >> 6 == 0) break;
    at += length;
  }
  return tags;
}

class NoticeMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_ = tools::BuildNoticeMovie(tools::kNoticeDefaultFont);
    ASSERT_FALSE(movie_.empty()) << "the notice needs " << tools::kNoticeDefaultFont;
  }
  Bytes movie_;
};

TEST_F(NoticeMovieTest, CountsDownFromFiveOneFrameASecondThenQuits) {
  ASSERT_EQ(std::string(movie_.begin(), movie_.begin() + 3), "MXV");
  std::vector<Tag> tags = Tags(movie_);
  int frames = 0;
  std::string quitFrameActions;
  int quitFrame = -1;
  for (const Tag& tag : tags) {
    if (tag.code == 1) ++frames;
    if (tag.code == 12) {
      quitFrameActions.assign(movie_.begin() + tag.start, movie_.begin() + tag.start + tag.length);
      quitFrame = frames;
    }
  }
  EXPECT_EQ(frames, tools::kNoticeCountdown + 1);
  // The getURL record with the quit command is in the frame after "1".
  EXPECT_EQ(quitFrame, tools::kNoticeCountdown);
  EXPECT_NE(quitFrameActions.find(std::string("\x83", 1)), std::string::npos);
  EXPECT_NE(quitFrameActions.find("VXCommand:quit"), std::string::npos);

  GarbageCollector* gc = new GarbageCollector();
  auto* core = new PlayerCore(gc);
  ASSERT_TRUE(core->InitCore());
  auto* level0 = new (gc) Sprite(core);
  core->SetLevel(0, level0);
  ASSERT_TRUE(level0->PushMovieBytes(movie_.data(), movie_.size()));
  EXPECT_EQ(level0->frameInterval, 1000u);
  EXPECT_EQ(level0->frameRect.xmax, tools::kNoticeStageWidth * 20);
  EXPECT_EQ(level0->frameRect.ymax, tools::kNoticeStageHeight * 20);
  // Frame k shows the line at depth 1 and the digit 6 - k at depth 2: the
  // digits are the static texts 3 ("1") to 7 ("5").
  for (int frame = 1; frame <= tools::kNoticeCountdown; ++frame) {
    if (frame == 1) {
      ASSERT_EQ(level0->GotoFrame(0, false), 0);
    } else {
      level0->AdvanceFrame(1);
    }
    ASSERT_NE(level0->displayObject, nullptr);
    int digitId = -1, lineId = -1;
    for (DisplayObject* o = level0->displayObject->firstChild; o; o = o->next) {
      if (o->depth == 1 && o->character) lineId = o->character->id;
      if (o->depth == 2 && o->character) digitId = o->character->id;
    }
    EXPECT_EQ(lineId, 2) << frame;
    EXPECT_EQ(digitId, 3 + (tools::kNoticeCountdown - frame)) << frame;
  }
  delete core;
  delete gc;
}

// Glyphs drawn as shapes: the stem of "l" is filled, the counter of "o" is
// empty while its ring is filled, and glyphs stand upright.
TEST_F(NoticeMovieTest, GlyphOutlinesFillTheirInsideAndLeaveHolesEmpty) {
  std::unique_ptr<tools::OutlineFont> font = tools::OutlineFont::Open(tools::kNoticeDefaultFont);
  ASSERT_NE(font, nullptr);
  struct Case {
    char character;
    double x, y;  // fraction of the glyph's bounds
    bool filled;
  } cases[] = {
      {'l', 0.5, 0.5, true},
      {'o', 0.5, 0.5, false},
      {'o', 0.06, 0.5, true},
      {'o', 0.5, 0.04, true},
      {'7', 0.5, 0.04, true},    // the bar is at the top: y runs down
      {'7', 0.05, 0.95, false},
      {'L', 0.9, 0.95, true},    // the foot points right
      {'L', 0.9, 0.05, false},
  };
  for (const Case& c : cases) {
    tools::FontGlyph glyph;
    ASSERT_TRUE(font->Glyph(uint8_t(c.character), &glyph));
    // The glyph records as a shape of one solid fill (its own index-width
    // byte dropped: the style group writes one).
    tools::ShapeDef shape;
    shape.code = 2;
    shape.bounds = glyph.bounds;
    shape.styles.fills = {tools::FillStyle::Solid({0, 0, 0, 255})};
    shape.styles.fillBits = 1;
    shape.styles.lineBits = 0;
    shape.records.assign(glyph.shape.begin() + 1, glyph.shape.end());
    tools::EncodedTag tag = tools::EncodeShape(shape);
    // Bounds to a 64 x 64 picture.
    const double scale = 56.0 / std::max(glyph.bounds.xmax - glyph.bounds.xmin, glyph.bounds.ymax - glyph.bounds.ymin);
    const int32_t tx = int32_t(4 - glyph.bounds.xmin * scale), ty = int32_t(4 - glyph.bounds.ymin * scale);
    shapetest::RenderFixture fixture(64, 64, 1);
    auto parser = shapetest::ParserFor(tag, shapetest::Scale(scale, tx, ty), fixture.Settings());
    ASSERT_TRUE(fixture.Build(parser.get(), false)) << c.character;
    fixture.Paint();
    const int px = int(tx + (glyph.bounds.xmin + c.x * (glyph.bounds.xmax - glyph.bounds.xmin)) * scale);
    const int py = int(ty + (glyph.bounds.ymin + c.y * (glyph.bounds.ymax - glyph.bounds.ymin)) * scale);
    const uint32_t pixel = fixture.Pixel(px, py) & 0x00FFFFFF;
    EXPECT_EQ(pixel == 0, c.filled) << c.character << " at " << px << "," << py << " " << std::hex << pixel;
  }
}

// The headless runner's picture of the notice: the line and the digit show
// in the text colour where the movie puts them, centred, and nowhere else.
TEST_F(NoticeMovieTest, HeadlessPictureShowsTheLineAndTheDigit) {
  const std::string base = ::testing::TempDir() + "vxm_notice_" + std::to_string(std::random_device{}());
  const std::string moviePath = base + ".vxm", pngPath = base + ".png";
  std::ofstream(moviePath, std::ios::binary).write(reinterpret_cast<const char*>(movie_.data()), movie_.size());
  ASSERT_EQ(hosttest::RunToEnd({VXM_RUN_PROGRAM, "--frames", "1", "--png", pngPath, moviePath}, {}), 0);
  std::ifstream in(pngPath, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BitmapSurface image;
  PngDecoder decoder(file.data(), uint32_t(file.size()), &image);
  ASSERT_TRUE(decoder.ReadHeader() && decoder.Decode());
  ASSERT_EQ(image.width, tools::kNoticeStageWidth);
  ASSERT_EQ(image.height, tools::kNoticeStageHeight);
  // Light pixels (text on the dark stage) by band: the line's baseline is at
  // 60 px with a 24 px height, the digit's at 200 px with 96 px.
  struct Band {
    int top, bottom;  // rows, exclusive bottom
    int lit = 0, left = 1 << 30, right = -1;
  };
  Band line{60 - 24 - 2, 60 + 6 + 2}, digit{200 - 96 - 2, 200 + 24 + 2};
  int strayLit = 0;
  image.Lock();
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];
      const bool lit = ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
      if (!lit) continue;
      Band* band = y >= line.top && y < line.bottom ? &line : y >= digit.top && y < digit.bottom ? &digit : nullptr;
      if (band == nullptr) {
        ++strayLit;
        continue;
      }
      ++band->lit;
      band->left = std::min(band->left, x);
      band->right = std::max(band->right, x);
    }
  }
  image.Unlock();
  image.Free();
  std::remove(moviePath.c_str());
  std::remove(pngPath.c_str());
  EXPECT_EQ(strayLit, 0);
  // About 40 glyphs of a 24-pixel line and one 96-pixel digit.
  EXPECT_GT(line.lit, 1500);
  EXPECT_GT(digit.lit, 500);
  for (const Band* b : {&line, &digit}) {
    EXPECT_LE(std::abs((b->left + b->right + 1) - tools::kNoticeStageWidth), 8) << b->left << ".." << b->right;
  }
  EXPECT_GT(line.right - line.left, 300);
}

}  // namespace
}  // namespace vxm
