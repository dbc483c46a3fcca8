// Fields without embedded outlines lay out in device pixels of their
// transform, measured with the platform's device fonts; fields made from
// C++ (as script makes them: a character without record data) get the
// default format; the focus state keeps a field's selection and scroll.
#include "tests/text/fields/text_field_fixture.h"

#include "platform/fonts/device_font.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"

namespace vxm::test {
namespace {

class DeviceFieldTest : public TextFieldTest {
 protected:
  // A device-font field of a 550 x 400 pixel stage showing the whole frame
  // (11000 x 8000 twips): 20 twips to the pixel.
  EditText* DeviceField(uint16_t flags = 0, int version = 8) {
    tools::TextField f = Embedded(2000, 400, flags);
    f.fontId.reset();  // "Times New Roman" at 12 points
    EditText* field = Place(f, version);
    if (field == nullptr) return nullptr;
    list().SetStageView(SRect{0, 11000, 0, 8000}, SRect{0, 550, 0, 400}, 1, 0);
    field->UpdateMatrix();
    return field;
  }
  // What the device-font layer answers for the field's font at 12 pixels.
  static DeviceFont* ReferenceFont() {
    DeviceFontDesc desc;
    desc.Init(-12, "Times New Roman", 0, false);
    return DeviceFont::Create(desc);
  }
};

TEST_F(DeviceFieldTest, LayoutIsInDevicePixels) {
  EditText* field = DeviceField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->ScaleToLayout(240, true), 12);
  // The text area (the rectangle inset by 40 twips) in pixels.
  EXPECT_EQ(field->bounds, (SRect{2, 98, 2, 18}));
  DeviceFont* font = ReferenceFont();
  if (font == nullptr) GTEST_SKIP() << "no device font installed";
  ASSERT_TRUE(SetText(field, u"Hello"));
  const uint16_t codes[] = {'H', 'e', 'l', 'l', 'o'};
  const int32_t expected = font->MeasureText(codes, 5, nullptr);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(field->MeasureRange(0, 0, 5, nullptr, true, true, 0), double(expected));
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  EXPECT_EQ(m.ascent, font->metrics().ascent);
  EXPECT_EQ(m.descent, font->metrics().descent);
  EXPECT_EQ(field->currentFormat.averageWidth, font->metrics().averageWidth);
  delete font;
}

TEST_F(DeviceFieldTest, ANewTransformDropsTheMetricsAndRelayouts) {
  EditText* field = DeviceField(0x0040);
  ASSERT_NE(field, nullptr);
  DeviceFont* font = ReferenceFont();
  if (font == nullptr) GTEST_SKIP() << "no device font installed";
  delete font;
  ASSERT_TRUE(SetText(field, u"aaaa bbbb cccc dddd eeee ffff gggg hhhh"));
  const int32_t narrowLines = field->lineCount;
  LineMetrics small;
  field->EnsureLineMetrics(0, &small);
  const int32_t smallAscent = small.ascent;
  ASSERT_GT(smallAscent, 0);
  EXPECT_GT(narrowLines, 1);
  // Twice the scale: twice the pixels for the same twips.
  list().SetStageView(SRect{0, 11000, 0, 8000}, SRect{0, 1100, 0, 800}, 1, 0);
  field->UpdateMatrix();
  EXPECT_EQ(field->ScaleToLayout(240, true), 24);
  EXPECT_EQ(field->bounds, (SRect{4, 196, 4, 36}));
  // The metrics were dropped and measured again with the larger font.
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  EXPECT_GT(m.ascent, smallAscent + smallAscent / 2);
  EXPECT_GE(field->lineCount, narrowLines - 1);
  // The same transform again changes nothing.
  const int32_t ascent = field->currentFormat.ascent;
  field->UpdateMatrix();
  EXPECT_EQ(field->currentFormat.ascent, ascent);
}

TEST_F(DeviceFieldTest, DeviceFieldsAutoSizeBackInTwips) {
  EditText* field = DeviceField(0x4000);
  ASSERT_NE(field, nullptr);
  DeviceFont* font = ReferenceFont();
  if (font == nullptr) GTEST_SKIP() << "no device font installed";
  ASSERT_TRUE(SetText(field, u"Wide text"));
  const uint16_t codes[] = {'W', 'i', 'd', 'e', ' ', 't', 'e', 'x', 't'};
  const int32_t width = font->MeasureText(codes, 9, nullptr) + font->metrics().averageWidth / 2;
  const SRect r = field->GetBounds();
  EXPECT_EQ(r.xmin, 0);
  // Pixels back to twips (x 20), then 40 twips a side.
  EXPECT_EQ(r.xmax, width * 20 + 80);
  delete font;
}

TEST_F(DeviceFieldTest, FieldsWithoutRecordDataGetTheDefaultFormat) {
  MovieBuilder b(8);
  b.tags().FrameEnd();
  Sprite* movie = Start(b.Build());
  Character* c = movie->DefineCharacter(50);
  ASSERT_NE(c, nullptr);
  c->kind = kCharTextField;
  c->bounds = SRect{0, 2000, 0, 400};
  PlaceRecord r;
  r.flags = kPlaceHasCharacter;
  r.character = c;
  r.depth = 7;
  r.owner = movie;
  DisplayObject* o = list().PlaceObject(movie->displayObject, &r);
  ASSERT_NE(o, nullptr);
  EditText* field = EditTextOf(o);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->flags, 0u);
  EXPECT_EQ(field->maxChars, 0u);
  EXPECT_EQ(field->variableName, nullptr);
  EXPECT_STREQ(field->boundPath, "");
  EXPECT_STREQ(field->currentFormat.FontNameFor(8), "Times New Roman");
  EXPECT_EQ(field->currentFormat.size, -240);
  EXPECT_EQ(field->recordBounds, c->bounds);
  EXPECT_EQ(field->GetMovieVersion(), 8);
  // Script sets a variable name later.
  field->SetVariableName("answer");
  EXPECT_STREQ(field->variableName, "answer");
  EXPECT_STREQ(field->boundPath, "_level0:answer");
}

TEST_F(DeviceFieldTest, FocusStateKeepsSelectionAndScroll) {
  tools::TextField f = Embedded(2000, 400);
  f.variableName = "v";
  EditText* field = Place(f, 6);
  ASSERT_NE(field, nullptr);
  field->selectionBegin = 2;
  field->selectionEnd = 5;
  field->scroll = 1;
  field->hscroll = 30;
  field->mouseSelecting = 1;
  TextFocusState state;
  state.Capture(field, 4);
  EXPECT_STREQ(state.path, field->boundPath);
  EXPECT_EQ(state.depth, 4);
  EXPECT_EQ(state.selectionBegin, 2);
  EXPECT_EQ(state.selectionEnd, 5);
  EXPECT_EQ(state.scroll, 1);
  EXPECT_EQ(state.hscroll, 30);
  EXPECT_EQ(state.mouseSelecting, 1);
  // A core without a focused field clears it.
  state.Capture(player_);
  EXPECT_EQ(state.path, nullptr);
  EXPECT_EQ(state.selectionEnd, 0);
}

}  // namespace
}  // namespace vxm::test
