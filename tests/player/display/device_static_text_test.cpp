// Static text in device fonts: which texts take the device path (tag 11,
// device fonts only, simple scales, no clip), the decision kept per
// character and per font, and the pixels the device-font layer draws for
// the records' codes, positions and sizes.
#include <vector>

#include "display_tree_fixture.h"
#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "platform/fonts/device_text_run.h"
#include "player/movie/character.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::FontGlyph;
using tools::StaticText;
using tools::TextRecord;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Glyph outlines for the fall-back: boxes half an em wide and an em high.
FontGlyph HalfBox() {
  ShapeRecords r(ShapeFormat::ForCode(32), 1, 0);
  r.StyleChange(ShapeRecords::Change{{{0, -1024}}, 1u, {}, {}, nullptr, -1});
  r.Line(512, 0).Line(0, 1024).Line(-512, 0).Line(0, -1024);
  r.EndShape();
  FontGlyph g;
  g.shape = r.Finish(true);
  return g;
}

struct TextSpec {
  uint16_t textCode = 11;
  uint8_t infoFlags = 0x10;
  const char* face = "_sans";
  bool withInfo = true;
  uint16_t fontId = 1;  // the record's font
  tools::MatrixRecord matrix;
  std::vector<uint16_t> codes = {'H', 'I'};  // the font's code table (8-bit codes)
};

class DeviceStaticTextTest : public DisplayTreeTest {
 protected:
  // Font 1: two box glyphs with codes 'H' and 'I'; text 2 (and 3): "HI",
  // 20 px high, red, the pen at (2.3, 30.3) px, 15 px advances.
  static std::vector<tools::EncodedTag> Tags(const TextSpec& spec) {
    std::vector<tools::EncodedTag> tags = {tools::EncodeFont(1, {HalfBox(), HalfBox()})};
    if (spec.withInfo) {
      tools::FontInfo info;
      info.code = 13;
      info.fontId = 1;
      info.name = spec.face;
      info.flags = spec.infoFlags;
      info.codes = spec.codes;
      tags.push_back(tools::EncodeFontInfo(info));
    }
    for (uint16_t id : {uint16_t(2), uint16_t(3)}) {
      StaticText t;
      t.code = spec.textCode;
      t.id = id;
      t.bounds = {0, 800, 0, 800, -1};
      t.matrix = spec.matrix;
      TextRecord r;
      r.fontId = spec.fontId;
      r.height = 400;
      r.color = kRed;
      // 2.3 and 30.3 px: the pen lands on (2, 30) whether the device
      // positions are rounded or truncated.
      r.xOffset = 46;
      r.yOffset = 606;
      r.glyphs = {{0, 300}, {1, 300}};
      t.records = {r};
      tags.push_back(tools::EncodeStaticText(t));
    }
    return tags;
  }
  void Show(const std::vector<tools::EncodedTag>& tags, std::vector<tools::Placement> places, int version = 6) {
    MovieBuilder b(version);
    b.FrameRect({0, kSize * 20, 0, kSize * 20, -1});
    for (const auto& t : tags) b.tags().Tag(t);
    for (const auto& p : places) b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    movie_ = Start(b.Build());
    Draw();
  }
  void Reset() {
    DisplayTreeTest::TearDown();
    DisplayTreeTest::SetUp();
  }

  // What the device-font layer draws for the text at a pen offset (pixels).
  static std::vector<uint32_t> DeviceImage(int32_t dx = 0, int32_t dy = 0, std::vector<uint16_t> codes = {'H', 'I'}) {
    std::vector<uint32_t> pixels(size_t(kSize) * kSize, kWhite);
    DeviceTextTarget target;
    target.bits = reinterpret_cast<uint8_t*>(pixels.data());
    target.rowBytes = kSize * 4;
    target.width = target.height = kSize;
    target.format = DeviceTextFormat::k32Premultiplied;
    DeviceTextDc dc(target, nullptr);
    DeviceFontDesc desc;
    desc.Init(1024, "_sans", 0x10, false);
    const std::vector<int32_t> advances(codes.size(), 15);
    EXPECT_TRUE(DrawTextWithLogFont(&desc, &dc, 20, 65536, 2 + dx, 30 + dy, 0xFF0000, codes.data(),
                                    static_cast<int>(codes.size()), advances.data()));
    return pixels;
  }
  int DeviceMismatches(const std::vector<uint32_t>& expected) {
    return Mismatches([&](int x, int y) { return expected[size_t(y) * kSize + size_t(x)]; }, 1);
  }
  // The two boxes of the glyph outlines (2.3 .. 12.3 and 17.3 .. 27.3 by
  // 10.3 .. 30.3 px): pixels well inside are red, pixels clear of them
  // white; the anti-aliased rims are not compared.
  int OutlineMismatches() {
    auto inside = [](int x, int y, int grow) {
      return y >= 11 - grow && y < 30 + grow &&
             ((x >= 3 - grow && x < 12 + grow) || (x >= 18 - grow && x < 27 + grow));
    };
    int bad = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (inside(x, y, 0)) {
          bad += Distance(Pixel(x, y), 0xFFFF0000u) > 8;
        } else if (!inside(x, y, 1)) {
          bad += Pixel(x, y) != kWhite;
        }
      }
    }
    return bad;
  }
  Character* Get(uint16_t id) { return movie_->FindCharacter(id); }
  DisplayObject* TextObject(int32_t depth = 1) { return At(list().root->firstChild, depth); }

  Sprite* movie_ = nullptr;
};

TEST_F(DeviceStaticTextTest, DeviceFontsDrawTheCodesAtTheRecordPositions) {
  Show(Tags(TextSpec{}), {PlaceAt(2, 1)});
  const std::vector<uint32_t> expected = DeviceImage();
  EXPECT_EQ(DeviceMismatches(expected), 0);
  // Something was drawn, and not the glyph boxes.
  int inked = 0;
  for (uint32_t p : expected) inked += p != kWhite;
  EXPECT_GT(inked, 40);
  EXPECT_GT(OutlineMismatches(), 0);
  EXPECT_EQ(Get(2)->deviceState, kDeviceDrawn);
  EXPECT_EQ(Get(1)->deviceState, kDeviceDrawn);
  EXPECT_EQ(TextObject()->edgeList, nullptr);  // no render data was built
}

// 8-bit codes of movies below version 6 are text in the system code page
// (1252 here: 0x93 and 0x94 are curly quotes, not C1 controls); from version
// 6 each code is the character itself.
TEST_F(DeviceStaticTextTest, EightBitCodesBelowVersionSixAreReadInTheSystemCodePage) {
  struct Case {
    int version;
    std::vector<uint16_t> fontCodes, drawn;
  };
  const Case cases[] = {
      {5, {0x93, 0x94}, {0x201C, 0x201D}},
      {4, {0x80, 'I'}, {0x20AC, 'I'}},
      {5, {'H', 0xE9}, {'H', 0xE9}},
      {6, {'H', 0xE9}, {'H', 0xE9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TextSpec spec;
    spec.codes = c.fontCodes;
    Show(Tags(spec), {PlaceAt(2, 1)}, c.version);
    const std::vector<uint32_t> expected = DeviceImage(0, 0, c.drawn);
    EXPECT_EQ(DeviceMismatches(expected), 0);
    // Drawing the raw codes instead would have given other pixels.
    if (c.drawn != c.fontCodes) {
      const std::vector<uint32_t> raw = DeviceImage(0, 0, c.fontCodes);
      int differing = 0;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) differing += Distance(Pixel(x, y), raw[size_t(y) * kSize + size_t(x)]) > 1;
      EXPECT_GT(differing, 10);
    }
    Reset();
  }
}

TEST_F(DeviceStaticTextTest, TextsThatDoNotQualifyAreDrawnFromTheirGlyphs) {
  struct Case {
    const char* what;
    TextSpec spec;
    uint8_t textState, fontState;
    enum { kBoxes, kNothing, kMoved } drawn;
  };
  TextSpec flags, face, tag33, noInfo, unknownFont, rotated, mirrored;
  flags.infoFlags = 0x00;
  face.face = "No Such Face 7731";
  tag33.textCode = 33;
  noInfo.withInfo = false;
  unknownFont.fontId = 9;
  rotated.matrix.hasRotate = true;  // 90 degrees about the pen: x' = -y, y' = x (moved back on stage)
  rotated.matrix.scaleX = rotated.matrix.scaleY = 0;
  rotated.matrix.hasScale = true;
  rotated.matrix.rotateSkew0 = 0x10000;
  rotated.matrix.rotateSkew1 = -0x10000;
  rotated.matrix.translateX = 800;
  mirrored.matrix = tools::MatrixRecord::ScaleTranslate(-0x10000, 0x10000, 800, 0);
  const Case cases[] = {
      {"flags without the device mark", flags, kDeviceRefused, kDeviceRefused, Case::kBoxes},
      {"a face no family serves", face, kDeviceRefused, kDeviceRefused, Case::kBoxes},
      {"a text of tag 33", tag33, kDeviceUndecided, kDeviceUndecided, Case::kBoxes},
      {"a font without font information", noInfo, kDeviceRefused, kDeviceUndecided, Case::kBoxes},
      {"a font id missing from the dictionary", unknownFont, kDeviceRefused, kDeviceUndecided, Case::kNothing},
      {"a rotated text", rotated, kDeviceUndecided, kDeviceUndecided, Case::kMoved},
      {"a mirrored text", mirrored, kDeviceUndecided, kDeviceUndecided, Case::kMoved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(Tags(c.spec), {PlaceAt(2, 1)});
    EXPECT_EQ(Get(2)->deviceState, c.textState);
    EXPECT_EQ(Get(1)->deviceState, c.fontState);
    EXPECT_EQ(TextObject()->edgeList == nullptr, c.drawn == Case::kNothing);
    if (c.drawn == Case::kBoxes) {
      EXPECT_EQ(OutlineMismatches(), 0);
    } else if (c.drawn == Case::kNothing) {
      EXPECT_EQ(Mismatches([](int, int) { return kWhite; }, 0), 0);
    }
    Reset();
  }
}

TEST_F(DeviceStaticTextTest, TextUnderAClipIsDrawnFromItsGlyphs) {
  // A full-stage square as the mask of the text.
  tools::Placement mask = PlaceAt(4, 1);
  mask.clipDepth = 2;
  std::vector<tools::EncodedTag> tags = Tags(TextSpec{});
  tags.push_back(Solid(4, kRed, 0, 0, kSize * 20, kSize * 20));
  Show(tags, {mask, PlaceAt(2, 2)});
  EXPECT_EQ(OutlineMismatches(), 0);
  EXPECT_NE(TextObject(2)->edgeList, nullptr);
  EXPECT_EQ(Get(2)->deviceState, kDeviceUndecided);
}

TEST_F(DeviceStaticTextTest, TheDecisionIsMadeOncePerCharacterAndPerFont) {
  // Frame 1 shows text 2, frame 2 text 3, frame 3 text 2 again, all of font 1.
  MovieBuilder b(6);
  b.FrameRect({0, kSize * 20, 0, kSize * 20, -1});
  for (const auto& t : Tags(TextSpec{})) b.tags().Tag(t);
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1)));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(1));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(3, 1)));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(1));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1)));
  b.tags().FrameEnd();
  movie_ = Start(b.Build());
  Draw();
  const std::vector<uint32_t> expected = DeviceImage();
  EXPECT_EQ(DeviceMismatches(expected), 0);
  ASSERT_EQ(Get(1)->deviceState, kDeviceDrawn);
  // The font's decision is what later texts read: text 3 takes it over.
  Get(1)->deviceState = kDeviceRefused;
  movie_->AdvanceFrame(1);
  Draw();
  EXPECT_EQ(Get(3)->deviceState, kDeviceRefused);
  EXPECT_EQ(OutlineMismatches(), 0);
  // Text 2 keeps the decision it made.
  movie_->AdvanceFrame(1);
  Draw();
  EXPECT_EQ(Get(2)->deviceState, kDeviceDrawn);
  EXPECT_EQ(DeviceMismatches(expected), 0);
}

TEST_F(DeviceStaticTextTest, DamagedRecordsAndFontInformationNeverFault) {
  const std::vector<tools::EncodedTag> tags = Tags(TextSpec{});
  // tags: font, font information, text 2, text 3. Every truncation and
  // single-byte change of the information and of text 2.
  for (size_t which : {size_t(1), size_t(2)}) {
    const tools::EncodedTag& original = tags[which];
    const size_t size = original.body.size();
    for (size_t n = 2; n < 2 * size; ++n) {
      std::vector<tools::EncodedTag> damaged = tags;
      tools::Bytes& body = damaged[which].body;
      if (n < size) {
        body.resize(n);
      } else if (n - size >= 2) {
        body[n - size] ^= 0x5A;
      }
      Show(damaged, {PlaceAt(2, 1)});
      Reset();
    }
  }
  // Reaching here under the sanitizers is the check; the last one draws as usual.
  Show(tags, {PlaceAt(2, 1)});
  EXPECT_EQ(DeviceMismatches(DeviceImage()), 0);
}

}  // namespace
}  // namespace vxm::test
