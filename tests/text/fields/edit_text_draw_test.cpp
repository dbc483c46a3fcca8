// Drawing text fields: device-font fields against the device-font layer's
// own rendering of the same text at the same place, selection white on
// black, password stars, underlines, bullets, border and background, the
// one-bit path of plain-memory surfaces; fields with embedded outlines
// rendered on the stage with box glyphs of known size.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "player/display/display_list.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/pixel_surface.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/layout/device_font_choice.h"
#include "text/layout/text_paint_request.h"

namespace vxm::test {
namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFFFF;
constexpr int kW = 220, kH = 48;

// A 32-bit surface cleared to one colour, with readers.
struct Picture {
  explicit Picture(int format = kFormat32, uint32_t fill = kWhitePixel) : surface(kW, kH, format) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Row(y)[x] = fill;
  }
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(surface.bits + size_t(y) * surface.rowBytes); }
  uint32_t At(int x, int y) { return Row(y)[x] | (surface.format == kFormat32 ? 0xFF000000u : 0); }
  // Darkness 0..255 of a pixel (255 - the mean of its channels).
  int Ink(int x, int y) {
    const uint32_t p = At(x, y);
    return 255 - int(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3);
  }
  int InkIn(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = std::max(0, y1); y < std::min(kH, y2); ++y)
      for (int x = std::max(0, x1); x < std::min(kW, x2); ++x) n += Ink(x, y) > 64;
    return n;
  }
  PixelSurface surface;
};

class EditTextDrawTest : public TextFieldTest {
 protected:
  // A device-font field ("Times New Roman", 12 points = 12 pixels at 20
  // twips to the pixel) of 200 x 30 pixels at the stage's top-left.
  EditText* DeviceField(uint16_t flags = 0, int version = 8) {
    tools::TextField f = Embedded(4000, 600, flags);
    f.fontId.reset();
    EditText* field = Place(f, version);
    if (field == nullptr) return nullptr;
    list().SetStageView(SRect{0, 11000, 0, 8000}, SRect{0, 550, 0, 400}, 0, 0);
    field->UpdateMatrix();
    return field;
  }
  static void Draw(EditText* field, Picture* picture) {
    TextPaintRequest request;
    request.surface = &picture->surface;
    field->Draw(&request, nullptr, nullptr);
  }
  // The device-font layer draws the text itself at (x, baseline).
  static void Expected(Picture* picture, const std::u16string& text, int32_t x, int32_t baseline,
                       uint32_t rgb = 0) {
    DeviceFontDesc desc;
    ChooseDeviceFace("Times New Roman", 0, 8, 1, &desc);
    desc.height = -12;
    std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
    ASSERT_NE(font, nullptr);
    DeviceTextTarget t;
    t.bits = picture->surface.bits;
    t.rowBytes = picture->surface.rowBytes;
    t.width = kW;
    t.height = kH;
    t.format = DeviceTextFormat::k32;
    DeviceTextDc dc(t, nullptr);
    dc.SelectFont(font.get());
    dc.SetTextColor(rgb);
    dc.TextOut(x, baseline, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), nullptr);
  }
  static int Baseline(EditText* field) {
    LineMetrics m;
    field->EnsureLineMetrics(0, &m);
    return field->bounds.ymin + m.ascent;
  }
};

TEST_F(EditTextDrawTest, DeviceFieldShowsTheDeviceFontTextAtItsPlace) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"Hello, world"));
  Picture drawn, expected;
  Draw(field, &drawn);
  Expected(&expected, u"Hello, world", field->bounds.xmin, Baseline(field));
  int differing = 0, ink = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      differing += drawn.At(x, y) != expected.At(x, y);
      ink += expected.Ink(x, y) > 64;
    }
  }
  EXPECT_GT(ink, 60);
  EXPECT_EQ(differing, 0);  // the same glyphs at the same pixels
  // A second field two pixels lower would not match: the test sees places.
  Picture shifted;
  Expected(&shifted, u"Hello, world", field->bounds.xmin, Baseline(field) + 2);
  int moved = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) moved += drawn.At(x, y) != shifted.At(x, y);
  EXPECT_GT(moved, 30);
}

TEST_F(EditTextDrawTest, SelectedRunsAreWhiteOnBlackInsideTheBounds) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"Hello world"));
  field->selectionBegin = 6;
  field->selectionEnd = 11;
  Picture drawn;
  Draw(field, &drawn);
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  const int x1 = int(field->GetColumnX(0, 6, nullptr, false, nullptr));
  const int x2 = int(field->GetColumnX(0, 11, nullptr, false, nullptr));
  const int top = field->bounds.ymin, bottom = top + m.ascent + m.descent;
  int black = 0, white = 0, other = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = x1; x < x2; ++x) {
      const uint32_t p = drawn.At(x, y) & 0xFFFFFF;
      black += p == 0;
      white += p == 0xFFFFFF;
      other += p != 0 && p != 0xFFFFFF;
    }
  }
  EXPECT_GT(black, (x2 - x1) * (bottom - top) / 2);  // the highlight
  EXPECT_GT(white + other, 20);                      // the text in white (smoothed edges between)
  // Right of the selection and below the line the field stays white.
  EXPECT_EQ(drawn.InkIn(x2 + 1, top, kW, bottom), 0);
  EXPECT_EQ(drawn.InkIn(0, bottom + 1, kW, kH), 0);
  // The unselected run is dark text on white.
  EXPECT_GT(drawn.InkIn(field->bounds.xmin, top, x1 - 1, bottom), 20);
  EXPECT_EQ(drawn.At(x1 - 1, top) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(EditTextDrawTest, PasswordFieldsShowOneStarPerCharacter) {
  EditText* secret = DeviceField(0x0010);
  ASSERT_NE(secret, nullptr);
  ASSERT_TRUE(SetText(secret, u"a\tbc"));
  Picture drawn, expected;
  Draw(secret, &drawn);
  Expected(&expected, u"****", secret->bounds.xmin, Baseline(secret));
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) differing += drawn.At(x, y) != expected.At(x, y);
  EXPECT_EQ(differing, 0);
}

TEST_F(EditTextDrawTest, UnderlineRunsAlongTheRunHalfWayIntoTheDescent) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  field->currentFormat.styleFlags |= kTextUnderline;
  ASSERT_TRUE(SetText(field, u"under"));
  Picture drawn;
  Draw(field, &drawn);
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  const int uy = field->bounds.ymin + m.ascent + m.descent / 2;
  const int x1 = field->bounds.xmin, x2 = int(field->GetColumnX(0, 5, nullptr, false, nullptr));
  int dark = 0;
  for (int x = x1; x < x2; ++x) dark += drawn.Ink(x, uy) > 200;
  EXPECT_GE(dark, x2 - x1 - 1);
  EXPECT_EQ(drawn.InkIn(x2 + 1, uy, kW, uy + 1), 0);
  // Without the style there is no such line.
  EditTextDrawTest::TearDown();
  EditTextDrawTest::SetUp();
  EditText* plain = DeviceField();
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(SetText(plain, u"under"));
  Picture clean;
  Draw(plain, &clean);
  int darkPlain = 0;
  for (int x = x1; x < x2; ++x) darkPlain += clean.Ink(x, uy) > 200;
  EXPECT_LT(darkPlain, (x2 - x1) / 2);
}

TEST_F(EditTextDrawTest, ABulletStands18PixelsLeftOfTheText) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  field->currentParagraph.bullet = 1;
  ASSERT_TRUE(SetText(field, u"item"));
  const int textX = int(field->GetColumnX(0, 0, nullptr, false, nullptr));
  EXPECT_EQ(textX, field->bounds.xmin + 36);  // the bullet's 720 twips of indent
  Picture drawn, expected;
  Draw(field, &drawn);
  Expected(&expected, u"\u2022", textX - 18, Baseline(field));
  Expected(&expected, u"item", textX, Baseline(field));
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) differing += drawn.At(x, y) != expected.At(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn.InkIn(textX - 18, 0, textX - 10, kH), 4);  // the bullet is there
}

TEST_F(EditTextDrawTest, BorderAndBackgroundFillTheRecordRectangle) {
  struct Case {
    uint16_t flags;
    bool border, background;
  } cases[] = {{0x0000, false, false}, {0x0800, true, true}};
  for (const Case& c : cases) {
    EditText* field = DeviceField(c.flags);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ((field->flags & kEditBackground) != 0, c.background);
    field->backgroundColor = 0xFF0000FF;  // red
    field->borderColor = 0xFF00FF00;      // green
    Picture drawn(kFormat32, 0xFF808080);
    Draw(field, &drawn);
    // The record rectangle is (0, 0)-(200, 30) pixels.
    EXPECT_EQ(drawn.At(100, 15), c.background ? 0xFFFF0000u : 0xFF808080u);
    EXPECT_EQ(drawn.At(100, 0), c.border ? 0xFF00FF00u : 0xFF808080u);
    EXPECT_EQ(drawn.At(0, 15), c.border ? 0xFF00FF00u : 0xFF808080u);
    EXPECT_EQ(drawn.At(200, 15), c.border ? 0xFF00FF00u : 0xFF808080u);
    EXPECT_EQ(drawn.At(100, 30), c.border ? 0xFF00FF00u : 0xFF808080u);
    EXPECT_EQ(drawn.At(205, 15), 0xFF808080u);  // outside
    EditTextDrawTest::TearDown();
    EditTextDrawTest::SetUp();
  }
}

TEST_F(EditTextDrawTest, PlainMemorySurfacesGetOpaqueUnsmoothedText) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  field->currentFormat.color = 0xFF3060C0;  // R 0xC0? no: bytes R, G, B = C0, 60, 30 from the low end
  ASSERT_TRUE(SetText(field, u"Mask"));
  Picture drawn(kFormat32Alpha, 0);
  Draw(field, &drawn);
  int set = 0, other = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = drawn.Row(y)[x];
      if (p == 0) continue;
      if (p == 0xFFC06030u) ++set;
      else ++other;
    }
  }
  EXPECT_GT(set, 30);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Fields with embedded outlines on a 220 x 48 pixel stage of 20 twips to the
// pixel: the box glyphs of the fixture's font are 6 pixels wide ('W' 12)
// and reach 12 pixels above the baseline.
class EmbeddedDrawTest : public TextFieldTest {
 protected:
  void TearDown() override {
    list().SetSurface(nullptr);
    TextFieldTest::TearDown();
  }
  EditText* Field(uint16_t flags = 0x0100) {
    EditText* field = Place(Embedded(4000, 600, flags), 8);
    if (field == nullptr) return nullptr;
    list().SetSurface(&picture_.surface);
    list().SetStageView(SRect{0, kW * 20, 0, kH * 20}, SRect{0, kW, 0, kH}, 0, 0);
    field->UpdateMatrix();
    return field;
  }
  void Render() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) picture_.Row(y)[x] = 0;  // the stage's white background covers it
    list().InvalidateWholeSurface();
    list().RenderDirtyRegions();
  }
  // The colour in the middle of glyph column i (6 pixels from x = 2) on the baseline's row above.
  uint32_t GlyphCentre(int i) { return picture_.At(2 + 6 * i + 3, 6); }
  Picture picture_;
};

TEST_F(EmbeddedDrawTest, GlyphOutlinesStandAtTheirAdvancesAndMissingGlyphsTakeNoRoom) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  field->currentFormat.color = 0xFF0000FF;  // red
  ASSERT_TRUE(SetText(field, u"a?b"));     // '?' is not in the font
  Render();
  EXPECT_EQ(GlyphCentre(0), 0xFFFF0000u);
  EXPECT_EQ(GlyphCentre(1), 0xFFFF0000u);  // 'b' right after 'a'
  EXPECT_EQ(GlyphCentre(2), kWhitePixel);  // nothing beyond
  EXPECT_EQ(picture_.At(1, 6), kWhitePixel);  // left of the text area
  EXPECT_EQ(picture_.At(14, 6), kWhitePixel);
}

TEST_F(EmbeddedDrawTest, SelectionIsAHighlightBoxWithWhiteGlyphs) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  field->selectionBegin = 1;
  field->selectionEnd = 2;
  Render();
  EXPECT_EQ(GlyphCentre(0), 0xFF000000u);  // black text
  EXPECT_EQ(GlyphCentre(1), 0xFFFFFFFFu);  // white glyph of the selected 'b'
  EXPECT_EQ(GlyphCentre(2), 0xFF000000u);
  // The highlight box lies below the glyph box: ascent + descent (12 pixels
  // from the top at 2) reach below the glyph bottom at 11.35.
  EXPECT_EQ(picture_.At(2 + 6 + 3, 12), 0xFF000000u);
  EXPECT_EQ(picture_.At(2 + 3, 12), kWhitePixel);
}

TEST_F(EmbeddedDrawTest, BorderAndBackgroundAreOutlinesOfTheRecordRectangle) {
  EditText* field = Field(0x0100 | 0x0800);
  ASSERT_NE(field, nullptr);
  field->backgroundColor = 0xFF00FF00;  // green
  field->borderColor = 0xFFFF0000;      // blue
  Render();
  EXPECT_EQ(picture_.At(100, 20), 0xFF00FF00u);  // inside
  EXPECT_EQ(picture_.At(100, 0), 0xFF0000FFu);   // the top edge line
  EXPECT_EQ(picture_.At(210, 20), kWhitePixel);  // outside the 200 x 30 pixels
  EXPECT_EQ(picture_.At(100, 40), kWhitePixel);
}

}  // namespace
}  // namespace vxm::test

#include "player/movie/shape_parser.h"
#include "render/raster/fill_record.h"
#include "tests/player/display/display_tree_fixture.h"

namespace vxm::test {
namespace {

struct StageShapes : DisplayTreeTest {
  using DisplayTreeTest::PlaceAt;
  using DisplayTreeTest::Solid;
};

// A device-font field under a mask cannot draw into the target: it draws
// through a bitmap of its own that the mask then cuts.
class MaskedDeviceFieldTest : public TextFieldTest {
 protected:
  void TearDown() override {
    list().SetSurface(nullptr);
    TextFieldTest::TearDown();
  }
  Picture picture_;
};

TEST_F(MaskedDeviceFieldTest, TheFieldShowsThroughItsBitmapInsideTheMaskOnly) {
  MovieBuilder b(8);
  b.tags().Tag(StageShapes::Solid(3, {0, 0, 0, 255}, 0, 0, 1000, 600));  // 50 x 30 pixels
  tools::TextField f = Embedded(4000, 600, 0x0008 | 0x0080);
  f.fontId.reset();
  f.initialText = "WWWWWWWWWWWWWWWWWWWW";
  b.tags().Tag(tools::EncodeTextField(f));
  tools::Placement mask = StageShapes::PlaceAt(3, 1);
  mask.clipDepth = 2;
  b.tags().Tag(tools::EncodePlacement(mask));
  b.tags().Tag(tools::EncodePlacement(StageShapes::PlaceAt(2, 2)));
  b.tags().FrameEnd();
  Start(b.Build());
  list().SetSurface(&picture_.surface);
  list().SetStageView(SRect{0, kW * 20, 0, kH * 20}, SRect{0, kW, 0, kH}, 0, 0);
  list().InvalidateWholeSurface();
  list().RenderDirtyRegions();
  EXPECT_GT(picture_.InkIn(0, 0, 50, 30), 40);  // the text inside the mask
  EXPECT_EQ(picture_.InkIn(51, 0, kW, kH), 0);  // cut at the mask's edge
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

class FieldFillTest : public TextFieldTest {};

TEST_F(FieldFillTest, OneFillRecordPerColourWithTranslucentColoursPremultiplied) {
  EditText* field = Place(Embedded(4000, 600), 8);
  ASSERT_NE(field, nullptr);
  FillRecord* list = nullptr;
  struct Case {
    uint32_t color;  // bytes R, G, B, A from the low end
    uint32_t red, green, blue, alpha;
    bool translucent;
  } cases[] = {
      {0x800000FF, 128, 0, 0, 128, true},   // 255 x 129 / 256
      {0xFF00FF00, 0, 255, 0, 255, false},
      {0x01FFFFFF, 1, 1, 1, 1, true},       // white at alpha 1: 255 x 2 / 256 = 1
  };
  for (const Case& c : cases) {
    FillRecord* f = field->FillFor(c.color, &list);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->colour.Red(), c.red) << std::hex << c.color;
    EXPECT_EQ(f->colour.Green(), c.green);
    EXPECT_EQ(f->colour.Blue(), c.blue);
    EXPECT_EQ(f->colour.Alpha(), c.alpha);
    EXPECT_EQ(f->transparent != 0, c.translucent);
    EXPECT_EQ(field->FillFor(c.color, &list), f);  // the same colour again: the same record
  }
  int count = 0;
  uint32_t keys = 0;
  for (FillRecord* f = list; f != nullptr; f = f->chain) ++count, keys |= 1u << (f->key & 31);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(keys, 0xEu);  // sequence numbers 1, 2, 3
  FreeFillChain(list);
}

TEST_F(EditTextDrawTest, ASelectionOverTwoLinesCoversTheLeadingBetweenThem) {
  EditText* field = DeviceField(0x0020);  // multiline
  ASSERT_NE(field, nullptr);
  field->currentParagraph.leading = 100;  // 5 pixels below each line
  ASSERT_TRUE(SetText(field, u"abc\ndef"));
  ASSERT_EQ(field->lineCount, 2);
  field->selectionBegin = 1;
  field->selectionEnd = 6;
  Picture drawn;
  Draw(field, &drawn);
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  ASSERT_EQ(m.leading, 5);
  const int gapY = field->bounds.ymin + m.ascent + m.descent + 2;  // inside the leading
  const int x = int(field->GetColumnX(0, 2, nullptr, false, nullptr));
  EXPECT_EQ(drawn.At(x, gapY) & 0xFFFFFF, 0u);
  // Left of the selection on the first line the leading stays white.
  EXPECT_EQ(drawn.At(field->bounds.xmin, gapY) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace vxm::test

#include "render/display/cached_bitmap.h"

namespace vxm::test {
namespace {

void SetScrollRect(CachedBitmap* cache, int32_t x, int32_t y, int32_t width, int32_t height) {
  cache->requestedFlags |= kCacheScrollRect;
  cache->scrollX = x, cache->scrollY = y, cache->scrollWidth = width, cache->scrollHeight = height;
}

int EdgeCount(const RasterEdge* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

TEST_F(EmbeddedDrawTest, LinesOutsideAnEnclosingScrollRectangleAreNotBuilt) {
  EditText* field = Place(Embedded(4000, 8000, 0x0100 | 0x0020), 8);  // multiline, 20 lines fit
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj"));
  ASSERT_EQ(field->lineCount, 10);
  DisplayObject* clip = object_->parent;
  ASSERT_NE(clip, nullptr);
  TextPaintRequest request;
  field->Draw(&request, nullptr, nullptr);
  const int all = EdgeCount(object_->edgeList);
  ASSERT_GT(all, 0);
  object_->FreeRenderData();
  CachedBitmap* cache = clip->EnsureCache();
  ASSERT_NE(cache, nullptr);
  // Lines are 240 twips apart from y = 40: show lines 3 and 4 only.
  SetScrollRect(cache, 0, 40 + 3 * 240 + 10, 4000, 2 * 240 - 20);
  field->Draw(&request, nullptr, nullptr);
  const int culled = EdgeCount(object_->edgeList);
  EXPECT_GT(culled, 0);
  EXPECT_LT(culled, all / 2);  // 10 box glyphs before, a few now
}

}  // namespace
}  // namespace vxm::test
