// Text fields through the headless runner's picture (vxm-run --png): a
// device-font field and a field with embedded outlines, each compared with
// FreeType's own rendering of the same text at the same place. Device text
// comes from the same FreeType glyph images: every pixel must match within
// 8 levels. Embedded outlines go through our rasterizer while FreeType
// computes exact coverage: the ink (coverage over half) of the two pictures
// must overlap by 85% (intersection over union) and the mean difference
// stay under 12 levels; the same comparison with the expected text moved by
// two pixels must fail, so that the tolerance cannot hide a misplacement.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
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

constexpr int kStageW = 240, kStageH = 60;
constexpr int32_t kFieldX = 200, kFieldY = 100;  // twips: (10, 5) pixels
constexpr int32_t kInset = 40;                   // the text area's inset in twips

// Grey levels 0 (ink) .. 255 (white) of a picture.
struct Grey {
  std::vector<int> v = std::vector<int>(size_t(kStageW) * kStageH, 255);
  int& at(int x, int y) { return v[size_t(y) * kStageW + size_t(x)]; }
};

// FreeType draws the text in black over white: pen x and the baseline in
// 1/64 pixels, each glyph at its own (fractional) position.
class FreeTypeText {
 public:
  explicit FreeTypeText(const std::string& file) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~FreeTypeText() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool ok() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }
  void Draw(Grey* out, int pixelSize, const std::vector<uint32_t>& codes, const std::vector<int64_t>& pens,
            int64_t baseline, bool hinted) {
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize));
    for (size_t i = 0; i < codes.size(); ++i) {
      FT_Vector shift{FT_Pos(pens[i] & 63), FT_Pos(-(baseline & 63))};
      FT_Set_Transform(face_, nullptr, hinted ? nullptr : &shift);
      const FT_Int32 load = FT_LOAD_RENDER | (hinted ? FT_LOAD_TARGET_NORMAL : FT_LOAD_NO_HINTING);
      if (FT_Load_Char(face_, codes[i], load) != 0) continue;
      const FT_Bitmap& b = face_->glyph->bitmap;
      const int x0 = int((hinted ? pens[i] : pens[i] & ~int64_t{63}) >> 6) + face_->glyph->bitmap_left;
      const int y0 = int((hinted ? baseline : baseline & ~int64_t{63}) >> 6) - face_->glyph->bitmap_top;
      for (unsigned r = 0; r < b.rows; ++r) {
        for (unsigned c = 0; c < b.width; ++c) {
          const int x = x0 + int(c), y = y0 + int(r);
          if (x < 0 || y < 0 || x >= kStageW || y >= kStageH) continue;
          const int coverage = b.buffer[r * unsigned(b.pitch) + c];
          out->at(x, y) = out->at(x, y) * (255 - coverage) / 255;
        }
      }
    }
    FT_Set_Transform(face_, nullptr, nullptr);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Plays the movie for two frames and reads the stage picture back as grey levels.
bool RunToGrey(const Bytes& movie, const std::string& name, Grey* out) {
  return RunToGreyLevels(movie, name, kStageW, kStageH, &out->v);
}

struct Comparison {
  int maxDifference = 0;
  double meanDifference = 0;
  double inkOverlap = 0;  // intersection over union of the pixels darker than 128
  int ink = 0;
};

Comparison Compare(Grey& a, Grey& b) {
  Comparison c;
  int64_t sum = 0, both = 0, either = 0;
  for (int y = 0; y < kStageH; ++y) {
    for (int x = 0; x < kStageW; ++x) {
      const int d = std::abs(a.at(x, y) - b.at(x, y));
      c.maxDifference = std::max(c.maxDifference, d);
      sum += d;
      const bool inkA = a.at(x, y) < 128, inkB = b.at(x, y) < 128;
      both += inkA && inkB;
      either += inkA || inkB;
      c.ink += inkB;
    }
  }
  c.meanDifference = double(sum) / (kStageW * kStageH);
  c.inkOverlap = either > 0 ? double(both) / double(either) : 0;
  return c;
}

// The record of field 2 over (0, 0)-(width, height) twips.
TextField FieldRecord(int32_t width, int32_t height, uint16_t flags, const std::string& text) {
  TextField field;
  field.id = 2;
  field.bounds = {0, width, 0, height, -1};
  field.flags = flags;
  field.initialText = std::optional<std::string>(text);
  return field;
}

MovieBuilder Stage() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kStageW * 20, 0, kStageH * 20, -1});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  return b;
}

void PlaceField(MovieBuilder& b) {
  Placement p;
  p.characterId = 2;
  p.depth = 1;
  p.matrix = MatrixRecord::Translate(kFieldX, kFieldY);
  b.tags().Tag(EncodePlacement(p));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
}

TEST(TextFieldPngTest, DeviceFontFieldMatchesFreeTypeText) {
  const std::string text = "Device text, 12 px";
  MovieBuilder b = Stage();
  // Read-only; no font: Times New Roman at 12 points.
  b.tags().Tag(EncodeTextField(FieldRecord(4400, 600, 0x0008, text)));
  PlaceField(b);
  Grey drawn;
  ASSERT_TRUE(RunToGrey(b.Build(), "device", &drawn));

  FreeTypeText ft(FontFile("Liberation Serif"));
  ASSERT_TRUE(ft.ok());
  FT_Set_Pixel_Sizes(ft.face(), 0, 12);
  const int ascent = int((ft.face()->size->metrics.ascender + 32) >> 6);
  std::vector<uint32_t> codes;
  std::vector<int64_t> pens;
  int64_t pen = int64_t{(kFieldX + kInset) / 20} << 6;
  for (unsigned char c : text) {
    codes.push_back(c);
    pens.push_back(pen);
    FT_Load_Char(ft.face(), c, FT_LOAD_DEFAULT);
    pen += (ft.face()->glyph->advance.x + 32) & ~63;  // whole-pixel advances
  }
  const int64_t baseline = int64_t{(kFieldY + kInset) / 20 + ascent} << 6;
  Grey expected;
  ft.Draw(&expected, 12, codes, pens, baseline, true);
  const Comparison c = Compare(drawn, expected);
  EXPECT_GT(c.ink, 100);
  EXPECT_LE(c.maxDifference, 8);
  Grey lower;
  ft.Draw(&lower, 12, codes, pens, baseline + 2 * 64, true);
  EXPECT_GT(Compare(drawn, lower).maxDifference, 100);
}

TEST(TextFieldPngTest, EmbeddedFontFieldMatchesFreeTypeOutlines) {
  const std::string text = "Outlines 24";
  const std::string file = FontFile("DejaVu Sans");
  std::unique_ptr<OutlineFont> outlines = OutlineFont::Open(file);
  ASSERT_NE(outlines, nullptr);
  FontWithLayout font;
  font.code = 48;
  font.id = 1;
  font.flags = 0x80;
  font.name = "Embedded DejaVu";
  font.ascent = outlines->ascent();
  font.descent = outlines->descent();
  std::vector<unsigned char> sorted(text.begin(), text.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<int16_t> advanceOf(256, 0);
  for (unsigned char c : sorted) {
    FontGlyph g;
    ASSERT_TRUE(outlines->Glyph(c, &g));
    advanceOf[c] = g.advance;
    font.glyphs.push_back(g);
  }
  MovieBuilder b = Stage();
  b.tags().Tag(EncodeFontWithLayout(font));
  TextField field = FieldRecord(4400, 900, 0x0100 | 0x0008, text);  // outlines, read-only
  field.fontId = 1;
  field.height = 480;  // 24 pixels
  b.tags().Tag(EncodeTextField(field));
  PlaceField(b);
  Grey drawn;
  ASSERT_TRUE(RunToGrey(b.Build(), "embedded", &drawn));

  // Pen positions in twips as the layout makes them: 480 x advance / 1024.
  std::vector<uint32_t> codes;
  std::vector<int64_t> pens;
  int64_t penTwips = kFieldX + kInset;
  for (unsigned char c : text) {
    codes.push_back(c);
    pens.push_back(penTwips * 64 / 20);
    penTwips += int64_t{480} * advanceOf[c] / 1024;
  }
  const int64_t baselineTwips = kFieldY + kInset + int64_t{480} * outlines->ascent() / 1024;
  FreeTypeText ft(file);
  ASSERT_TRUE(ft.ok());
  Grey expected;
  ft.Draw(&expected, 24, codes, pens, baselineTwips * 64 / 20, false);
  const Comparison c = Compare(drawn, expected);
  EXPECT_GT(c.ink, 150);
  EXPECT_GE(c.inkOverlap, 0.85);
  EXPECT_LT(c.meanDifference, 12.0);
  Grey moved;
  std::vector<int64_t> right = pens;
  for (int64_t& p : right) p += 2 * 64;
  ft.Draw(&moved, 24, codes, right, baselineTwips * 64 / 20, false);
  EXPECT_LT(Compare(drawn, moved).inkOverlap, 0.6);
}

}  // namespace
}  // namespace vxm::tools
