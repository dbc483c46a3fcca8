// The records of img tags: file or library symbol by the source's extension,
// the link of the run the tag stood in, the tag's sizes and margins, and
// the order of the field's list.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"

namespace vxm::test {
namespace {

class InlineImageRecordTest : public TextFieldTest {};

TEST(InlineImageSourceTest, FilesAreNamedByTheirExtensionInEitherCase) {
  struct Case {
    const char* source;
    bool file;
  };
  const Case cases[] = {
      {"photo.jpg", true},  {"PHOTO.JPG", true},     {"a.png", true},        {"a.PNG", true},
      {"anim.gif", true},   {"ANIM.GIF", true},      {"movie.vxm", true},    {"MOVIE.VXM", true},
      {"a.jpg?x=1", true},  {"symbolName", false},   {"a.Jpg", false},       {"a.jpeg", false},
      {"", false},          {"gif", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineImage::IsFileSource(c.source), c.file) << c.source;
  EXPECT_FALSE(InlineImage::IsFileSource(nullptr));
}

TEST_F(InlineImageRecordTest, ARecordTakesTheTagAndTheRunsLink) {
  EditText* field = Place(Embedded(4000, 2000, 0x0100 | 0x0200));
  ASSERT_NE(field, nullptr);
  field->currentFormat.SetUrl("http://example.com/", true);
  field->currentFormat.SetTarget("_blank");
  InlineImageTag tag;
  tag.source = "pic.png";
  tag.width = 40;
  tag.height = 30;
  tag.altText = "a picture";
  tag.alignRight = true;
  tag.hspace = 2;
  tag.vspace = 3;
  InlineImage* image = field->AppendInlineImage(tag, 5, true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(field->GetInlineImages(), image);
  EXPECT_EQ(image->position, 5);
  EXPECT_STREQ(image->source, "pic.png");
  EXPECT_EQ(image->isFile, 1);
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 30);
  EXPECT_STREQ(image->altText, "a picture");
  EXPECT_STREQ(image->url, "http://example.com/");
  EXPECT_STREQ(image->target, "_blank");
  EXPECT_EQ(image->alignRight, 1);
  EXPECT_EQ(image->hspace, 2);
  EXPECT_EQ(image->vspace, 3);
  EXPECT_EQ(image->first, 1);
  EXPECT_EQ(image->loaded, 0);
  EXPECT_EQ(image->active, 0u);
  EXPECT_EQ(image->clip, nullptr);
  EXPECT_TRUE(image->name.IsUndefined());

  // Without a link the texts are empty; a later tag goes to the end.
  field->currentFormat.SetUrl("", false);
  field->currentFormat.SetTarget("");
  InlineImageTag symbol;
  symbol.source = "librarySymbol";
  InlineImage* second = field->AppendInlineImage(symbol, 9, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(image->next, second);
  EXPECT_EQ(second->isFile, 0);
  EXPECT_STREQ(second->url, "");
  EXPECT_STREQ(second->target, "");
  EXPECT_STREQ(second->altText, "");
  EXPECT_EQ(second->hspace, kImageDefaultSpace);
  EXPECT_EQ(second->vspace, kImageDefaultSpace);
  EXPECT_EQ(second->first, 0);
  // A tag without a source makes nothing.
  InlineImageTag empty;
  EXPECT_EQ(field->AppendInlineImage(empty, 0, false), nullptr);
  EXPECT_EQ(second->next, nullptr);
}

}  // namespace
}  // namespace vxm::test
