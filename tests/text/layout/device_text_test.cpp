// The device painter of fields: the font chosen for a selected format (face
// list, language fall-backs, character set, layout height, letter spacing),
// narrow runs measured in one piece and other runs with linked fonts, and
// the fonts freed when painting ends.
#include <memory>
#include <string>

#include "core/base/code_pages.h"
#include "platform/fonts/device_font.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/layout/device_text.h"

namespace vxm::test {
namespace {

class DeviceTextTest : public TextFieldTest {
 protected:
  // A device-font field of the movie version with a font of the name and
  // language (the field's font language).
  EditText* Field(int version, const std::string& fontName = "", uint8_t language = 1) {
    tools::TextField f = Embedded(4000, 600, 0);
    FontSpec spec = DefaultFont();
    spec.name = fontName;
    spec.language = language;
    if (fontName.empty()) f.fontId.reset();
    EditText* field = Place(f, version, spec, !fontName.empty());
    if (field == nullptr) return nullptr;
    list().SetStageView(SRect{0, 11000, 0, 8000}, SRect{0, 550, 0, 400}, 0, 0);
    field->UpdateMatrix();
    return field;
  }
  static DeviceText* Painter(EditText* field) { return static_cast<DeviceText*>(field->painter); }
  static int32_t Measure(EditText* field, const std::u16string& text) {
    std::vector<CharCell> cells(text.size());
    for (size_t i = 0; i < text.size(); ++i) cells[i].ch = text[i];
    return field->painter->MeasureText(cells.data(), int32_t(cells.size()), field->GetMovieVersion(), nullptr);
  }
};

TEST_F(DeviceTextTest, TheSelectedFormatChoosesFaceCharsetAndLayoutHeight) {
  struct Case {
    int version;
    const char* name;
    uint8_t language;
    const char* face;
    uint8_t charset;
  } cases[] = {
      {8, "No Such Face", 3, "Batang", 129},  // Hangul
      {8, "No Such Face,_sans", 3, "Arial", 129},  // the language still sets the character set
      {8, "_typewriter", 1, "Courier New", 0},
      {6, "No Such Face", 1, "Times New Roman", 0},
      {5, "No Such Face", 3, "Times New Roman", 0},  // below 6 the language does not count
  };
  for (const Case& c : cases) {
    EditText* field = Field(c.version, c.name, c.language);
    ASSERT_NE(field, nullptr) << c.name;
    field->painter->Begin(nullptr);
    field->currentFormat.SelectInto(field->painter, c.version);
    const DeviceFontDesc& d = Painter(field)->selectedDesc();
    EXPECT_STREQ(d.face, c.face) << c.name << " v" << c.version;
    EXPECT_EQ(d.charset, c.charset) << c.name;
    EXPECT_EQ(d.height, -12);  // 240 twips at 20 twips to the pixel
    ASSERT_NE(Painter(field)->dc(), nullptr);
    EXPECT_NE(Painter(field)->dc()->font(), nullptr);
    field->painter->End();
    EXPECT_EQ(Painter(field)->dc(), nullptr);
    EXPECT_EQ(field->painter->format.deviceFontCache, nullptr);  // freed with the painting
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceTextTest, AsciiRunsAreOnePieceOtherRunsLinkFonts) {
  EditText* field = Field(6);
  ASSERT_NE(field, nullptr);
  field->painter->Begin(nullptr);
  field->currentFormat.SelectInto(field->painter, 6);
  DeviceFont* font = Painter(field)->dc()->font();
  ASSERT_NE(font, nullptr);
  ASSERT_FALSE(font->HasGlyph(0x2603));
  const uint16_t ab[] = {'a', 'b'};
  EXPECT_EQ(Measure(field, u"ab"), font->MeasureText(ab, 2, nullptr));
  EXPECT_EQ(Painter(field)->linker().count(), 0);
  // One snowman makes the whole run wide: it is measured with a linked font.
  const int32_t wide = Measure(field, u"ab\u2603");
  EXPECT_EQ(Painter(field)->linker().count(), 1);
  DeviceFont* linked = Painter(field)->linker().FontFor(font, Painter(field)->selectedDesc(), 0x2603);
  EXPECT_EQ(wide, font->MeasureText(ab, 2, nullptr) + linked->Advance(0x2603));
  field->painter->End();
  EXPECT_EQ(Painter(field)->linker().count(), 0);
}

TEST_F(DeviceTextTest, OldMoviesMeasureCodePageText) {
  const uint32_t saved = GetSystemCodePage();
  ASSERT_TRUE(SetSystemCodePage(1252));
  EditText* field = Field(5);
  ASSERT_NE(field, nullptr);
  field->painter->Begin(nullptr);
  field->currentFormat.SelectInto(field->painter, 5);
  DeviceFont* font = Painter(field)->dc()->font();
  ASSERT_NE(font, nullptr);
  // Byte 0x80 is the euro sign in code page 1252.
  const uint16_t euro[] = {0x20AC};
  EXPECT_EQ(Measure(field, u"\x80"), font->MeasureText(euro, 1, nullptr));
  EXPECT_NE(font->Advance(0x20AC), font->Advance(0x80));
  field->painter->End();
  SetSystemCodePage(saved);
}

TEST_F(DeviceTextTest, LetterSpacingBecomesAnExtraAdvanceInLayoutUnits) {
  EditText* field = Field(8);
  ASSERT_NE(field, nullptr);
  field->painter->Begin(nullptr);
  field->currentFormat.SelectInto(field->painter, 8);
  const int32_t plain = Measure(field, u"abc");
  RunFormatRecord spaced(field->currentFormat);
  spaced.letterSpacing = 40;  // 2 pixels
  spaced.SelectInto(field->painter, 8);
  EXPECT_EQ(Measure(field, u"abc"), plain + 6);
  field->painter->End();
}

TEST_F(DeviceTextTest, MeasuringWithoutAFontGivesZero) {
  EditText* field = Field(8);
  ASSERT_NE(field, nullptr);
  // Closed painter: no context, nothing measured.
  EXPECT_EQ(Measure(field, u"abc"), 0);
  int32_t a = -1, d = -1, w = -1;
  field->painter->GetMetrics(&a, &d, &w);
  EXPECT_EQ(a + d + w, 0);
}

}  // namespace
}  // namespace vxm::test
