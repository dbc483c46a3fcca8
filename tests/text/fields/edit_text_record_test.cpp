// Text fields from the edit-text record: every flag, the default format,
// the layout values, the variable binding, malformed records, fields made
// from C++ and detached fields, and the teardown of placed fields.
#include "tests/text/fields/text_field_fixture.h"

#include <cstring>

#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/tag_stream.h"

namespace vxm::test {
namespace {

using tools::TextField;

// These tests play a small movie that holds one edit-text record and then read the members of the
// field made from it. Most take a record from Embedded, change some of its parts and hand it to
// Place, which returns the field; others build the movie tag by tag or make a detached field.
// Loops over cases call TearDown and SetUp themselves, so a field pointer must not be used past
// the end of its pass.
class EditTextRecordTest : public TextFieldTest {};

TEST_F(EditTextRecordTest, FlagsOfTheRecordBecomeFieldFlags) {
  struct Case {
    uint16_t flags;
    uint32_t expected;
    uint32_t autoSize;
  };
  const Case cases[] = {
      {0x0000, 0x0000, 0},
      {0x0008, 0x0008, 0},
      {0x0010, 0x0010, 0},
      {0x0020, 0x0020, 0},
      {0x0040, 0x0040, 0},
      {0x0100, 0x0100, 0},
      {0x0200, 0x0200, 0},
      {0x0800, 0x0800 | 0x8000, 0},  // a border also draws the background
      {0x1000, 0x1000, 0},
      {0x4000, 0x4000, 1},  // auto-size left
      {0x8000, 0x8000, 0},
  };
  for (const Case& c : cases) {
    TextField f = Embedded(2000, 400, c.flags);
    EditText* field = Place(f);
    ASSERT_NE(field, nullptr) << std::hex << c.flags;
    // Presence bits 0x0001 (font) come from the optional fields.
    EXPECT_EQ(field->flags & ~0x0001u, c.expected) << std::hex << c.flags;
    EXPECT_EQ(field->autoSize, c.autoSize) << std::hex << c.flags;
    // Each case plays its own movie, so the fixture is renewed inside the loop. SetUp has to
    // follow TearDown even after the last case, because the framework runs TearDown once more when
    // the body ends.
    TearDown();
    SetUp();
  }
}

TEST_F(EditTextRecordTest, PresenceBitsReadTheOptionalFields) {
  TextField f = Embedded(2000, 400);
  f.color = tools::Rgba{10, 20, 30, 40};
  f.maxLength = 12;
  // The values are alignment, left margin, right margin, indent and leading, in that order.
  // Alignment 2 is centre, and the indent is signed, so -60 must come back negative.
  f.layout = TextField::Layout{2, 100, 200, -60, 40};
  f.variableName = "score";
  f.initialText = "hello";
  f.height = 300;
  EditText* field = Place(f, 8);
  ASSERT_NE(field, nullptr);
  // The mask is also the expected value: all five of its bits must be set, while other flags are
  // left out of the comparison.
  EXPECT_EQ(field->flags & 0x2087u, 0x2087u);
  EXPECT_EQ(field->maxChars, 12u);
  EXPECT_EQ(field->currentParagraph.align, kTextAlignCenter);
  EXPECT_EQ(field->currentParagraph.leftMargin, 100);
  EXPECT_EQ(field->currentParagraph.rightMargin, 200);
  EXPECT_EQ(field->currentParagraph.indent, -60);
  EXPECT_EQ(field->currentParagraph.leading, 40);
  EXPECT_STREQ(field->variableName, "score");
  ASSERT_NE(field->initialText, nullptr);
  EXPECT_STREQ(field->initialText, "hello");
  // The default format: the font's stored name, the record's height and colour.
  EXPECT_STREQ(field->currentFormat.FontNameFor(8), "Box");
  // The format stores a height as a negative size, so the record's 300 becomes -300.
  EXPECT_EQ(field->currentFormat.size, -300);
  // Red is in the lowest byte and alpha in the highest: 10, 20, 30, 40 packs to 0x281E140A.
  EXPECT_EQ(field->currentFormat.color, 10u | 20u << 8 | 30u << 16 | 40u << 24);
  // In the same packing the defaults are an opaque black border and an opaque white background;
  // the record gives neither.
  EXPECT_EQ(field->borderColor, 0xFF000000u);
  EXPECT_EQ(field->backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(field->mouseWheelEnabled, 1u);
  EXPECT_EQ(field->pendingLeadByte, -1);
  EXPECT_EQ(field->lineCount, 1);
  // The variable did not exist: the field shows the record's text.
  EXPECT_EQ(field->length, 5);
}

TEST_F(EditTextRecordTest, HtmlRecordKeepsLeftAlignment) {
  TextField f = Embedded(2000, 400, 0x0200);
  // Alignment 1 is right alignment in a plain field, as RightAlignedFieldDoesNotScrollRight shows.
  // With 0x0200 set the alignment is not taken over, but the left margin of the same layout still
  // is.
  f.layout = TextField::Layout{1, 20, 0, 0, 0};
  EditText* field = Place(f, 8);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->currentParagraph.align, kTextAlignLeft);
  EXPECT_EQ(field->currentParagraph.leftMargin, 20);
}

TEST_F(EditTextRecordTest, RecordWithoutFontGetsTimesAtTwelvePoints) {
  TextField f = Embedded(2000, 400, 0);
  f.fontId.reset();
  f.color = tools::Rgba{255, 0, 0, 255};
  EditText* field = Place(f, 7);
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->currentFormat.FontNameFor(7), "Times New Roman");
  // Twelve points at 20 twips a point are 240 twips, stored negative like a height from a record.
  EXPECT_EQ(field->currentFormat.size, -240);
  EXPECT_EQ(field->currentFormat.color, 0xFF0000FFu);
  // kTextMetricsValid is masked out so that the check covers the style bits alone, whether or not
  // that bit has been set by now.
  EXPECT_EQ(field->currentFormat.styleFlags & ~kTextMetricsValid, 0u);
  EXPECT_EQ(field->GetFontLanguage(), 1);
}

TEST_F(EditTextRecordTest, StyleAndLanguageComeFromTheFont) {
  struct Case {
    uint8_t fontFlags;
    uint16_t recordFlags;
    uint8_t language;
    int version;
    uint32_t style;
    int expectedLanguage;
  };
  // In the version 8 rows the font's language byte comes through unchanged. In the version 5 rows
  // it does not count: 0 with flag 0x40 gives 2, and 7 without that flag gives 1.
  const Case cases[] = {
      {0x80 | 0x01, 0, 1, 8, kTextBold, 1},
      {0x80 | 0x02, 0, 2, 8, kTextItalic, 2},
      {0x80 | 0x03, 0x0200, 3, 8, 0, 3},  // HTML fields take no bold or italic from the font
      {0x80 | 0x40, 0, 0, 8, kTextDoubleByte, 0},
      {0x80 | 0x40, 0, 0, 5, kTextDoubleByte, 2},  // below 6: 0x40 means Japanese
      {0x80, 0, 7, 5, 0, 1},
  };
  for (const Case& c : cases) {
    FontSpec font = DefaultFont();
    font.flags = c.fontFlags;
    font.language = c.language;
    EditText* field = Place(Embedded(2000, 400, uint16_t(0x0100 | c.recordFlags)), c.version, font);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->currentFormat.styleFlags & ~kTextMetricsValid, c.style) << int(c.fontFlags);
    EXPECT_EQ(field->GetFontLanguage(), c.expectedLanguage) << int(c.fontFlags);
    TearDown();
    SetUp();
  }
}

TEST_F(EditTextRecordTest, FontOfTheFirstTagTakesItsNameFromTheInformation) {
  // The movie is built by hand because this kind of font tag is given only an id and glyphs. Name,
  // style and language come in a second tag that refers back to font 1.
  MovieBuilder b(6);
  b.tags().Tag(tools::EncodeFont(1, {BoxGlyph('a', 512)}));
  tools::FontInfo info;
  info.code = 62;
  info.fontId = 1;
  info.name = "Info Face";
  // These bits are numbered differently from those of a font with layout: here 0x02 and 0x04
  // together give bold and italic, while in StyleAndLanguageComeFromTheFont 0x01 gives bold and
  // 0x02 italic.
  info.flags = 0x02 | 0x04;
  info.language = 2;
  info.codes = {'a'};
  b.tags().Tag(tools::EncodeFontInfo(info));
  b.tags().Tag(tools::EncodeTextField(Embedded(2000, 400, 0)));
  tools::Placement p;
  p.characterId = 2;
  p.depth = 1;
  b.tags().Tag(tools::EncodePlacement(p));
  b.tags().FrameEnd();
  Start(b.Build());
  EditText* field = EditTextOf(At(list().root->firstChild, 1));
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->currentFormat.FontNameFor(6), "Info Face");
  EXPECT_EQ(field->currentFormat.styleFlags & ~kTextMetricsValid, kTextBold | kTextItalic);
  EXPECT_EQ(field->GetFontLanguage(), 2);
}

TEST_F(EditTextRecordTest, VariableNamesBindTheField) {
  TextField f = Embedded(2000, 400);
  f.variableName = "total";
  EditText* field = Place(f, 6);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->boundPath, nullptr);
  // The bound path is the timeline's path, a colon and the variable name.
  EXPECT_STREQ(field->boundPath, "_level0:total");
  TearDown();
  SetUp();
  EditText* unbound = Place(Embedded(2000, 400), 6);
  ASSERT_NE(unbound, nullptr);
  ASSERT_NE(unbound->boundPath, nullptr);
  // Without a variable name the path is an empty string and not null, so code that looks for a
  // binding must test the content.
  EXPECT_STREQ(unbound->boundPath, "");
}

// The record after the id and rectangle, cut at every length: the field is
// made from what is there and reads nothing past the tag.
TEST_F(EditTextRecordTest, CutRecordsReadOnlyTheirOwnBytes) {
  TextField f = Embedded(2000, 400, 0x0100 | 0x0080);
  f.color = tools::Rgba{1, 2, 3, 4};
  f.maxLength = 9;
  f.layout = TextField::Layout{3, 1, 2, 3, 4};
  f.variableName = "v";
  f.initialText = "abc";
  const tools::EncodedTag full = tools::EncodeTextField(f);
  // id (2) + rectangle (at most 17 bytes) precede the record.
  for (size_t cut = 2; cut <= full.body.size(); ++cut) {
    MovieBuilder b(8);
    // The tag is written with only the cut bytes as its body, so anything read beyond them would
    // belong to the next tag. Cuts start at 2 to keep the id that the placement needs, and the
    // last pass uses the whole record.
    b.tags().Tag(full.code, tools::Bytes(full.body.begin(), full.body.begin() + long(cut)));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    Start(b.Build());
    // A very short cut may leave nothing on the display list, which is accepted. If an object is
    // there, it must be a text field.
    DisplayObject* o = list().root->firstChild != nullptr ? At(list().root->firstChild, 1) : nullptr;
    if (o != nullptr) {
      EditText* field = EditTextOf(o);
      ASSERT_NE(field, nullptr) << cut;
      if (cut < full.body.size()) {
        // The text is the last part of the record, so losing even one byte takes the end of its
        // string. The field must then have no initial text at all, not a shortened one.
        EXPECT_EQ(field->initialText, nullptr) << cut;
      }
      EXPECT_EQ(field->lineCount, 1) << cut;
      // The result is not needed; the call makes a field from a cut record go through its bounds
      // calculation.
      field->GetBounds();
    }
    TearDown();
    SetUp();
  }
}

TEST_F(EditTextRecordTest, RemovedObjectLeavesTheFieldDetached) {
  EditText* field = Place(Embedded(2000, 400));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->displayObject, object_);
  ASSERT_NE(list().RemoveAtDepth(list().root->firstChild, 1), nullptr);
  // Removal must clear the field's pointer back to its display object, since the field can outlive
  // its place on the list.
  EXPECT_EQ(field->displayObject, nullptr);
  // A detached field still answers.
  EXPECT_EQ(field->GetMovieVersion(), 8);
  EXPECT_TRUE(SetText(field, u"ab"));
  EXPECT_EQ(field->length, 2);
  // This collects while the field is detached. The field is not read afterwards, because the
  // collection may free it.
  gc_->Collect();
}

TEST_F(EditTextRecordTest, DetachedFieldsMeasureWithTheMoviesFont) {
  // The returned field is not used. The call is needed because it plays a movie containing the
  // font "Box", which the detached fields below look up through movie_.
  Place(Embedded(2000, 400));
  RunFormatRecord format;
  format.Set("Box", -240, 0, 0xFF000000, 8);
  EditText* embedded = EditText::NewDetached(gc_, movie_, &format);
  ASSERT_NE(embedded, nullptr);
  // "Box" is found in the movie, so the field turns on embedded fonts by itself. "No Such Face"
  // below is not found, and that field gets no flags.
  EXPECT_EQ(embedded->flags, kEditEmbedFonts);
  EXPECT_TRUE(embedded->currentFormat.Equals(format));
  RunFormatRecord other;
  other.Set("No Such Face", -240, 0, 0xFF000000, 8);
  EditText* device = EditText::NewDetached(gc_, movie_, &other);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->flags, 0u);
  // Twips to pixels: 0.05 one way, 20 the other.
  EXPECT_EQ(device->ScaleToLayout(400, false), 20);
  EXPECT_EQ(device->ScaleToLayout(400, true), 20);
  ASSERT_TRUE(SetText(embedded, u"abc"));
  // Each character is 120 twips wide at this size, so three give 360.
  EXPECT_EQ(embedded->MeasureRange(0, 0, 3, nullptr, true, true, 0), 360.0);
}

TEST_F(EditTextRecordTest, DetachedFieldsFindExportedFontsByTheirExportName) {
  MovieBuilder b(8);
  tools::FontWithLayout font;
  font.id = 1;
  font.flags = 0x80;
  // The stored name differs from the export name, so the lookup of "Exported" below can succeed
  // only through the export.
  font.name = "Stored Name";
  font.glyphs = {BoxGlyph('a', 1024)};
  b.tags().Tag(tools::EncodeFontWithLayout(font));
  b.tags().Tag(tools::EncodeExports({{1, "Exported"}}));
  b.tags().FrameEnd();
  Sprite* movie = Start(b.Build());
  RunFormatRecord format;
  format.Set("Exported", -240, 0, 0xFF000000, 8);
  EditText* field = EditText::NewDetached(gc_, movie, &format);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->flags, kEditEmbedFonts);
  ASSERT_TRUE(SetText(field, u"aa"));
  // An advance of 1024 units is one full em, 240 twips at this size, so two characters measure
  // 480.
  EXPECT_EQ(field->MeasureRange(0, 0, 2, nullptr, true, true, 0), 480.0);
}

}  // namespace
}  // namespace vxm::test
