// Images from img tags of HTML text: the import makes the records and
// places the images once it has wrapped the text; movies below version 7
// ignore the tag.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/mem_alloc.h"
#include "player/display/display_list.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"
#include "tools/lib/control_tags.h"

namespace vxm::test {
namespace {

constexpr uint16_t kFlags = kEditEmbedFonts | kEditMultiline | kEditWordWrap | kEditHtml;

class InlineImageHtmlTest : public TextFieldTest, public ::testing::WithParamInterface<int> {
 protected:
  // A 200 x 200 pixel HTML field in a movie of the version that exports
  // "pic", a clip holding a 40 x 30 pixel box.
  EditText* PlaceField(int version) {
    MovieBuilder b(version);
    b.tags().Tag(tools::EncodeFontWithLayout(LayoutFont(DefaultFont())));
    AddPictureClip(b, {0, 0, 255, 255});
    return PlayWithField(b, Embedded(4000, 4000, kFlags));
  }
  static std::string Words(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "aaaa ";
    return s;
  }
};

TEST_P(InlineImageHtmlTest, AnImgTagPlacesItsImageAndTheTextFlowsAroundIt) {
  const int version = GetParam();
  EditText* field = PlaceField(version);
  ASSERT_NE(field, nullptr);
  field->SetText(("<p><img src=\"pic\" hspace=\"4\" vspace=\"2\">" + Words(40) + "</p>").c_str(), true);
  InlineImage* image = field->GetInlineImages();
  if (version < 7) {
    // The tag is ignored: no record, no clip, no placeholder.
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(object_->firstChild, nullptr);
    EXPECT_EQ(field->CharAt(0), u'a');
    return;
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->first, 1);
  EXPECT_EQ(image->position, 0);
  ASSERT_NE(image->clip, nullptr);
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 30);
  EXPECT_EQ(field->CharAt(0), u' ');  // the placeholder
  // (4 + 40 + 4) pixels on the left of the lines beside it, 34 pixels down.
  LineStartValues start;
  ASSERT_TRUE(field->LineStart(0, &start));
  EXPECT_EQ(start.leftMargin, 48 * 20);
  ASSERT_TRUE(field->LineStart(1, &start));
  EXPECT_EQ(start.leftMargin, 48 * 20);
  ASSERT_TRUE(field->LineStart(field->lineCount - 2, &start));
  EXPECT_EQ(start.leftMargin, 0);
  EXPECT_DOUBLE_EQ(image->clip->matrix.tx / 20.0, 4);
  EXPECT_DOUBLE_EQ(image->clip->matrix.ty / 20.0, 2);
}

TEST_P(InlineImageHtmlTest, AnImageAfterTheTextGoesBelowIt) {
  const int version = GetParam();
  if (version < 7) GTEST_SKIP() << "no images below version 7";
  EditText* field = PlaceField(version);
  ASSERT_NE(field, nullptr);
  field->SetText(("<p>" + Words(3) + "<img src=\"pic\" id=\"photo\"></p>").c_str(), true);
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->clip, nullptr);
  EXPECT_EQ(image->first, 0);
  // Named by the tag's id.
  char* name = image->clip->name.GetUtf8Copy(*player_);
  EXPECT_STREQ(name, "photo");
  MemFree(name);
  EXPECT_GT(image->clip->matrix.ty, 0);
  // Setting new text drops the image with its placeholder.
  field->SetText("plain", true);
  EXPECT_EQ(field->GetInlineImages(), nullptr);
  EXPECT_EQ(object_->firstChild, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, InlineImageHtmlTest, ::testing::Values(6, 7, 8));

}  // namespace
}  // namespace vxm::test
