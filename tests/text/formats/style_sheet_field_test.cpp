// A style sheet attached to a field: styles by tag, class and body, the
// display values, links, the kept source, re-import on refresh, and the
// hover and active highlight of links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "render/display/display_surface.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"
#include "text/formats/style_sheet_hook.h"
#include "text/formats/text_format_native.h"

namespace vxm::test {
namespace {

class StyleSheetFieldTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    field_ = PlaceField();
    ASSERT_NE(field_, nullptr);
    sheet_ = NewScriptObject(*player_, 4);
    styles_ = NewScriptObject(*player_, 4);
    ASSERT_TRUE(sheet_ != nullptr && styles_ != nullptr);
    sheet_->setClassCode(kClassStyleSheet);
    Put(sheet_, "_styles", styles_);
  }

  // A 200 x 200 pixel multiline HTML field of a version-8 movie.
  virtual EditText* PlaceField() { return Place(Embedded(4000, 4000, kFieldFlags), 8); }
  static constexpr uint16_t kFieldFlags = 0x0100 | 0x0200 | 0x0020;

  void Put(ScriptObject* object, const char* name, ScriptObject* value) {
    ScriptValue v;
    v.SetObject(*player_, value);
    ASSERT_TRUE(object->PutByName(*player_, name, v, 0));
  }
  // A TextFormat style under the selector.
  TextFormatNative* Style(const char* selector) {
    ScriptObject* object = NewScriptObject(*player_, 4);
    TextFormatNative* native = TextFormatNative::New(*player_);
    EXPECT_TRUE(object != nullptr && native != nullptr);
    AttachTextFormatNative(object, native);
    Put(styles_, selector, object);
    return native;
  }
  static void Color(TextFormatNative* style, uint32_t rgb) {
    style->color = rgb;
    style->present |= kFormatColor;
  }
  void Attach() {
    StyleSheetHook* hook = StyleSheetHook::New(gc_);
    ASSERT_NE(hook, nullptr);
    ScriptValue v;
    v.SetObject(*player_, sheet_);
    hook->SetSheet(v);
    field_->SetStyleSheet(hook);
  }
  std::u16string Text() const {
    std::u16string out;
    for (int32_t i = 0; i < field_->length; ++i) out += char16_t(field_->CharAt(i));
    return out;
  }
  uint32_t ColorAt(int32_t index) const {
    CharCell cell;
    EXPECT_TRUE(field_->GetCell(index, &cell));
    return field_->GetRun(cell.run)->color;
  }

  // The device point inside column `column` of line 0.
  SPoint AtColumn(int32_t column) {
    const int32_t x = int32_t(field_->GetColumnX(0, column, nullptr, false, nullptr)) + 10;
    return ToDevice(SPoint{x, field_->bounds.ymin + 20});
  }
  // A point of the field's own units on the device.
  SPoint ToDevice(SPoint inField) {
    SPoint p;
    SMatrix::TransformPoint(field_->toDevice, inField, &p);
    const int32_t factor = list().stage != nullptr ? list().stage->raster.factor : 1;
    return SPoint{p.x / factor, p.y / factor};
  }

  EditText* field_ = nullptr;
  ScriptObject* sheet_ = nullptr;
  ScriptObject* styles_ = nullptr;
};

constexpr uint32_t kRed = 0xFF0000FF;    // record order: red in the low byte
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;

TEST_F(StyleSheetFieldTest, TagStylesApplyToTheirContent) {
  Color(Style("p"), 0xFF0000);
  TextFormatNative* big = Style(".big");
  big->size = 20;
  big->present |= kFormatSize;
  Color(Style("b"), 0x00FF00);  // b, i and u take no style
  Attach();
  field_->SetText("<p>a<span class=\"big\">b</span></p><b>c</b>", true);
  ASSERT_EQ(Text(), u"ab\nc");
  EXPECT_EQ(ColorAt(0), kRed);
  CharCell cell;
  field_->GetCell(1, &cell);
  EXPECT_EQ(field_->GetRun(cell.run)->size, -400);
  EXPECT_EQ(ColorAt(1), kRed);
  EXPECT_EQ(ColorAt(3), kBlack);
}

TEST_F(StyleSheetFieldTest, TagNamesAreLookedUpAsWritten) {
  Color(Style("P"), 0xFF0000);
  Attach();
  field_->SetText("<p>a</p><P>b</P>", true);
  ASSERT_EQ(Text(), u"a\nb\n");
  EXPECT_EQ(ColorAt(0), kBlack);  // version 8 names are case-sensitive
  EXPECT_EQ(ColorAt(2), kRed);
}

TEST_F(StyleSheetFieldTest, BodyStandsInForAMissingPStyleAndClassesApplyAfterTags) {
  Color(Style("body"), 0x00FF00);
  Color(Style(".x"), 0x0000FF);
  Attach();
  field_->SetText("<p>a</p><p class=\"x\">b</p><span class=\"x\">c</span>d", true);
  ASSERT_EQ(Text(), u"a\nb\ncd");
  EXPECT_EQ(ColorAt(0), kGreen);
  EXPECT_EQ(ColorAt(2), kBlue);
  EXPECT_EQ(ColorAt(4), kBlue);
  EXPECT_EQ(ColorAt(5), kBlack);
}

TEST_F(StyleSheetFieldTest, DisplayValuesOfUnknownTags) {
  Style("hide")->display = kDisplayNone;
  Style("h1");  // block
  Color(Style("em"), 0xFF0000);
  Style("em")->display = kDisplayInline;
  Attach();
  field_->SetText("<hide>secret<br>more</hide>A<h1>title</h1>x<em>y</em>z<zz>w</zz>", true);
  // A hidden block drops its content but, like every block, ends with a line feed.
  EXPECT_EQ(Text(), u"\nAtitle\nxyzw");
}

TEST_F(StyleSheetFieldTest, LinksTakeALinkStyleUnlessAClassIsGiven) {
  Color(Style("A:link"), 0xFF0000);
  Color(Style(".c"), 0x0000FF);
  Attach();
  field_->SetText("<a href=\"u\">a</a><a href=\"v\" class=\"c\">b</a>", true);
  EXPECT_EQ(ColorAt(0), kRed);
  EXPECT_EQ(ColorAt(1), kBlue);
}

TEST_F(StyleSheetFieldTest, TheSourceIsKeptAndTheFieldIsReadOnly) {
  Attach();
  const char* source = "<p>kept as it was</p>";
  field_->SetText(source, false);
  EXPECT_STREQ(field_->styledSource, source);
  char* value = field_->GetValueText();
  EXPECT_STREQ(value, source);
  MemFree(value);
  EXPECT_FALSE(field_->IsEditable());
  field_->SetSelection(0, 0, true);
  field_->InsertChar('z');
  EXPECT_EQ(Text(), u"kept as it was\n");
}

// The export's FONT tags set face, size and colour again, so the re-import
// shows the style's other properties.
TEST_F(StyleSheetFieldTest, AttachingReimportsTheExportAndRefreshFollowsTheSheet) {
  field_->SetText("<p>abc</p>", true);
  TextFormatNative* p = Style("P");  // the export writes upper-case tags
  p->bold = 1;
  p->present |= kFormatBold;
  Attach();
  EXPECT_EQ(Text(), u"abc\n");
  auto style = [&](int32_t i) {
    CharCell cell;
    EXPECT_TRUE(field_->GetCell(i, &cell));
    return field_->GetRun(cell.run)->styleFlags & (kTextBold | kTextItalic);
  };
  EXPECT_EQ(style(0), kTextBold);
  p->italic = 1;
  p->present |= kFormatItalic;
  RefreshStyleSheetUsers(list().root, sheet_);
  EXPECT_EQ(style(0), kTextBold | kTextItalic);
  ScriptObject* other = NewScriptObject(*player_, 4);
  p->bold = 0;
  RefreshStyleSheetUsers(list().root, other);  // a different sheet: nothing
  EXPECT_EQ(style(0), kTextBold | kTextItalic);
}

TEST_F(StyleSheetFieldTest, AHookWithoutAStyleSheetFindsNothing) {
  Color(Style("p"), 0xFF0000);
  sheet_->setClassCode(kClassObject);
  Attach();
  field_->SetText("<p>a</p>", true);
  EXPECT_EQ(ColorAt(0), kBlack);
}

TEST_F(StyleSheetFieldTest, HoverAndActiveStylesCoverTheWholeLinkAndGoAway) {
  Color(Style("A:hover"), 0xFF0000);
  Color(Style("A:active"), 0x00FF00);
  Attach();
  field_->SetText("go <a href=\"u\">he</a><a href=\"u\"><b>re</b></a> <a href=\"w\">x</a>", true);
  ASSERT_EQ(Text(), u"go here x");
  field_->UpdateMatrix();
  const SPoint onLink = AtColumn(4), offLink = AtColumn(0), other = AtColumn(8);

  field_->UpdateLinkHighlight(onLink.x, onLink.y, false);
  EXPECT_EQ(field_->linkState, 1u);
  EXPECT_EQ(field_->linkBegin, 3);
  EXPECT_EQ(field_->linkEnd, 7);
  for (int32_t i : {3, 4, 5, 6}) EXPECT_EQ(ColorAt(i), kRed) << i;
  EXPECT_EQ(ColorAt(2), kBlack);
  EXPECT_EQ(ColorAt(7), kBlack);
  CharCell bold;
  field_->GetCell(5, &bold);
  EXPECT_NE(field_->GetRun(bold.run)->styleFlags & kTextBold, 0u);  // the style adds, it does not replace

  field_->UpdateLinkHighlight(onLink.x, onLink.y, true);
  EXPECT_EQ(field_->linkState, 2u);
  EXPECT_EQ(ColorAt(3), kGreen);

  field_->UpdateLinkHighlight(other.x, other.y, false);
  EXPECT_EQ(field_->linkBegin, 8);
  EXPECT_EQ(ColorAt(3), kBlack);
  EXPECT_EQ(ColorAt(8), kRed);

  field_->UpdateLinkHighlight(offLink.x, offLink.y, false);
  EXPECT_EQ(field_->linkState, 0u);
  EXPECT_EQ(field_->linkBegin, -1);
  EXPECT_EQ(field_->linkSavedFormats, nullptr);
  for (int32_t i = 0; i < field_->length; ++i) EXPECT_EQ(ColorAt(i), kBlack) << i;
}

TEST_F(StyleSheetFieldTest, LeavingTheFieldEndsTheHighlightAndNewTextResetsIt) {
  Color(Style("A:hover"), 0xFF0000);
  Attach();
  field_->SetText("<a href=\"u\">link</a>", true);
  field_->UpdateMatrix();
  const SPoint on = AtColumn(1);
  field_->UpdateLinkHighlight(on.x, on.y, false);
  ASSERT_EQ(ColorAt(0), kRed);
  field_->EndLinkHighlight();
  EXPECT_EQ(field_->linkState, 0u);
  EXPECT_EQ(ColorAt(0), kBlack);
  field_->UpdateLinkHighlight(on.x, on.y, false);
  ASSERT_EQ(field_->linkState, 1u);
  field_->SetText("<a href=\"u\">new</a>", true);
  EXPECT_EQ(field_->linkState, 0u);
  EXPECT_EQ(field_->linkSavedFormats, nullptr);
  EXPECT_EQ(ColorAt(0), kBlack);
}

TEST_F(StyleSheetFieldTest, NoHighlightWithoutASheet) {
  field_->SetText("<a href=\"u\">link</a>", true);
  field_->UpdateMatrix();
  const SPoint on = AtColumn(1);
  field_->UpdateLinkHighlight(on.x, on.y, false);
  EXPECT_EQ(field_->linkState, 0u);
}

// The same field in a movie that exports "pic" (a 40 x 30 pixel clip).
class StyleSheetImageTest : public StyleSheetFieldTest {
 protected:
  EditText* PlaceField() override {
    MovieBuilder b(8);
    b.tags().Tag(tools::EncodeFontWithLayout(LayoutFont(DefaultFont())));
    AddPictureClip(b, {0, 0, 255, 255});
    return PlayWithField(b, Embedded(4000, 4000, kFieldFlags | kEditWordWrap));
  }
};

TEST_F(StyleSheetImageTest, NoLinkLightsUnderAnInlineImage) {
  Color(Style("A:hover"), 0xFF0000);
  Attach();
  struct Case {
    const char* what;
    const char* html;
    const char* imageLink;  // the image's own link, null for none
  };
  // The image stands at the left of the first lines (40 + 2 x 8 pixels
  // wide, 30 + 2 x 8 high); the link's lines start beside it.
  const Case cases[] = {
      {"an image without a link beside linked text", "<img src=\"pic\"><a href=\"u\">aaaa<br>bbbb<br>cccc</a>",
       nullptr},
      {"an image inside the link", "<a href=\"u\"><img src=\"pic\">aaaa<br>bbbb<br>cccc</a>", "u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field_->SetText(c.html, true);
    field_->UpdateMatrix();
    ASSERT_NE(field_->GetInlineImages(), nullptr);
    // 20 pixels in, on the second line: on the image, beside a linked line.
    const SPoint inField{field_->bounds.xmin + 400, field_->bounds.ymin + 500};
    ASSERT_NE(field_->FindInlineImageAt(inField.x, inField.y, false), nullptr);
    const SPoint onImage = ToDevice(inField);
    // A click there still finds a link: the image's own, else the text's.
    const char* target = nullptr;
    const char* url = field_->FindLinkAt(onImage.x, onImage.y, &target);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "u");
    if (c.imageLink != nullptr) {
      EXPECT_EQ(url, field_->GetInlineImages()->url);
    }
    field_->UpdateLinkHighlight(onImage.x, onImage.y, false);
    EXPECT_EQ(field_->linkState, 0u);
    EXPECT_EQ(field_->linkBegin, -1);
    for (int32_t i = 0; i < field_->length; ++i) EXPECT_EQ(ColorAt(i), kBlack) << i;
    // The link text itself, right of the image, still lights.
    const SPoint onText = ToDevice(SPoint{field_->bounds.xmin + 1200, field_->bounds.ymin + 500});
    ASSERT_EQ(field_->FindInlineImageAt(field_->bounds.xmin + 1200, field_->bounds.ymin + 500, false), nullptr);
    field_->UpdateLinkHighlight(onText.x, onText.y, false);
    EXPECT_EQ(field_->linkState, 1u);
    // Back over the image: the highlight goes.
    field_->UpdateLinkHighlight(onImage.x, onImage.y, false);
    EXPECT_EQ(field_->linkState, 0u);
    for (int32_t i = 0; i < field_->length; ++i) EXPECT_EQ(ColorAt(i), kBlack) << i;
  }
}

}  // namespace
}  // namespace vxm::test
