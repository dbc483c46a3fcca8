// Images in text fields from the library: their clips and masks, their
// positions, the lines beside them made shorter, images after the last
// line, hit tests, sizes reported by loaded files, and deleting the text
// that holds a placeholder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/memory/mem_alloc.h"
#include "core/script/script_value.h"
#include "core/base/string_buffer.h"
#include "player/display/display_list.h"
#include "player/display/drawing_commands.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"
#include "tools/lib/control_tags.h"

namespace vxm::test {
namespace {

constexpr uint16_t kFlags = kEditEmbedFonts | kEditMultiline | kEditWordWrap | kEditHtml;

class InlineImageFlowTest : public TextFieldTest {
 protected:
  // A field of the rectangle (twips) in a movie that also exports "pic", a
  // clip holding a 40 x 30 pixel box.
  EditText* PlaceWithPicture(int32_t width, int32_t height, uint16_t flags = kFlags, int version = 8) {
    MovieBuilder b(version);
    b.tags().Tag(tools::EncodeFontWithLayout(LayoutFont(DefaultFont())));
    AddPictureClip(b, {255, 0, 0, 255});
    return PlayWithField(b, Embedded(width, height, flags));
  }
  // Text with one placeholder space per image position, then the images,
  // then a full wrap as the import ends it.
  static void Fill(EditText* field, const std::u16string& text, std::vector<InlineImageTag> tags,
                   std::vector<int32_t> positions) {
    ASSERT_TRUE(SetText(field, text));
    for (size_t i = 0; i < tags.size(); ++i) {
      ASSERT_NE(field->AppendInlineImage(tags[i], positions[i], positions[i] == 0), nullptr);
    }
    field->ResetAllLineExtras();
    field->Relayout(0, 0);
    field->LayoutImages();
  }
  static InlineImageTag Pic(bool right = false, int32_t width = 0, int32_t height = 0) {
    InlineImageTag tag;
    tag.source = "pic";
    tag.alignRight = right;
    tag.width = width;
    tag.height = height;
    return tag;
  }
  static double Property(const DisplayObject* clip, bool y) {
    return (y ? clip->matrix.ty : clip->matrix.tx) / 20.0;
  }
  static std::string Name(PlayerCore& player, const DisplayObject* o) {
    char* text = o->name.GetUtf8Copy(player);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
  DisplayObject* Child(int32_t depth) { return At(object_, depth); }
  PlayerCore& core() { return *player_; }
};

// "aaaa " words: 120 twips a character at 12 points.
std::u16string Words(int count) {
  std::u16string s;
  for (int i = 0; i < count; ++i) s += u"aaaa ";
  return s;
}

TEST_F(InlineImageFlowTest, ALibraryImageGetsItsClipSizeAndMask) {
  // 200 x 100 pixels.
  EditText* field = PlaceWithPicture(4000, 2000);
  ASSERT_NE(field, nullptr);
  Fill(field, u" " + Words(3), {Pic()}, {0});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->clip, nullptr);
  EXPECT_EQ(image->clip, Child(0));
  // The size comes from the clip when the tag gave none.
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 30);
  DisplayObject* mask = Child(10000);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(image->maskClip, mask);
  EXPECT_EQ(Name(core(), mask), "clipper-o-Depth0");
  EXPECT_EQ(mask->extras().maskPartner, image->clip);
  EXPECT_NE(mask->flags & kObjScriptMask, 0u);
  EXPECT_EQ(image->clip->extras().maskPartner, mask);
  // The mask covers the field, 60 twips short at the bottom.
  DrawingCommands* drawing = mask->GetDrawingCommands();
  ASSERT_NE(drawing, nullptr);
  SRect box;
  box.SetEmpty();
  for (int32_t i = 0; i < drawing->count(); ++i) {
    const DrawingCommand& c = drawing->at(i);
    if (c.code != DrawingCommand::kMove && c.code != DrawingCommand::kLine) continue;
    const SRect point{c.a[0], c.a[0], c.a[1], c.a[1]};
    SRect::Union(box, point, &box);
  }
  EXPECT_EQ(box.xmin, 0);
  EXPECT_EQ(box.ymin, 0);
  EXPECT_EQ(box.xmax, 4000);
  EXPECT_EQ(box.ymax, 1940);
  // Left-aligned with hspace and vspace 8 from the top of the text.
  EXPECT_DOUBLE_EQ(Property(image->clip, false), 8);
  EXPECT_DOUBLE_EQ(Property(image->clip, true), 8);
}

TEST_F(InlineImageFlowTest, MasksAreNamedByTheirImagesDepth) {
  EditText* field = PlaceWithPicture(4000, 2000);
  ASSERT_NE(field, nullptr);
  Fill(field, u"    " + Words(2), {Pic(), Pic(), Pic(), Pic()}, {1, 2, 3, 4});
  DisplayObject* mask = Child(10003);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(Name(core(), mask), "clipper-o-Depth3");
  EXPECT_EQ(mask->extras().maskPartner, Child(3));
  for (int32_t depth = 0; depth < 4; ++depth) EXPECT_NE(Child(depth), nullptr) << depth;
}

TEST_F(InlineImageFlowTest, ARightAlignedImageStandsAtTheRightEdge) {
  // 300 pixels wide: x = 300 - 0 - 8 - 100 - 4.
  EditText* field = PlaceWithPicture(6000, 2000);
  ASSERT_NE(field, nullptr);
  Fill(field, u" " + Words(2), {Pic(true, 100, 30)}, {0});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image->clip, nullptr);
  EXPECT_DOUBLE_EQ(Property(image->clip, false), 188);
  // The tag's size is the clip's size.
  EXPECT_NEAR(image->clip->matrix.GetA(), 100.0 / 40, 1e-3);
}

class InlineImageFlowByVersionTest : public InlineImageFlowTest, public ::testing::WithParamInterface<int> {};

// Both wrappers (version 8 and the older one) flow text around images.
TEST_P(InlineImageFlowByVersionTest, LinesBesideAnImageStartPastIt) {
  // A 40 x 30 image with 8-pixel margins: (8 + 40 + 8) pixels = 1120 twips
  // on the left of every line until the lines reach (30 + 16) x 20 = 920
  // twips down; a line is about 239 twips high.
  EditText* field = PlaceWithPicture(4000, 4000, kFlags, GetParam());
  ASSERT_NE(field, nullptr);
  Fill(field, u" " + Words(40), {Pic()}, {0});
  ASSERT_GT(field->lineCount, 6);
  LineStartValues start;
  for (int32_t i = 0; i <= 3; ++i) {
    ASSERT_TRUE(field->LineStart(i, &start));
    EXPECT_EQ(start.leftMargin, 1120) << i;
  }
  for (int32_t i = 4; i < field->lineCount; ++i) {
    ASSERT_TRUE(field->LineStart(i, &start));
    EXPECT_EQ(start.leftMargin, 0) << i;
  }
  // The shortened lines hold fewer words than the full ones.
  EXPECT_LT(field->Line(1)->count, field->Line(5)->count);
}

INSTANTIATE_TEST_SUITE_P(Versions, InlineImageFlowByVersionTest, ::testing::Values(7, 8));

TEST_F(InlineImageFlowTest, AnImageInsideTheTextStartsBelowItsLine) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, Words(40)));
  ASSERT_GT(field->lineCount, 6);
  // The placeholder is the space that ends the third word of line 1.
  const int32_t position = field->Line(0)->count + 14;
  Fill(field, Words(40), {Pic(true)}, {position});
  InlineImage* image = field->GetInlineImages();
  LineMetrics m0, m1;
  field->EnsureLineMetrics(0, &m0);
  field->EnsureLineMetrics(1, &m1);
  EXPECT_EQ(image->top, m0.height + m1.height);
  LineStartValues start;
  ASSERT_TRUE(field->LineStart(1, &start));
  EXPECT_EQ(start.rightMargin, 0);
  ASSERT_TRUE(field->LineStart(2, &start));
  EXPECT_EQ(start.rightMargin, 1120);
  ASSERT_NE(image->clip, nullptr);
  EXPECT_DOUBLE_EQ(Property(image->clip, true), image->top / 20.0 + 8);
}

TEST_F(InlineImageFlowTest, AnImageOnTheLastLineGoesBelowAllText) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  const std::u16string text = Words(3) + u" ";
  Fill(field, text, {Pic()}, {int32_t(text.size()) - 1});
  InlineImage* image = field->GetInlineImages();
  int64_t total = 0;
  for (int32_t i = 0; i < field->lineCount; ++i) {
    LineMetrics m;
    field->EnsureLineMetrics(i, &m);
    total += m.height;
  }
  EXPECT_EQ(image->top, total);
  ASSERT_NE(image->clip, nullptr);
  EXPECT_DOUBLE_EQ(Property(image->clip, true), total / 20.0 + 8);
}

TEST_F(InlineImageFlowTest, ScrollingMovesTheImagesWithTheText) {
  EditText* field = PlaceWithPicture(4000, 1000);
  ASSERT_NE(field, nullptr);
  Fill(field, Words(60), {Pic()}, {30});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image->clip, nullptr);
  const double y = Property(image->clip, true);
  LineMetrics m0, m1;
  field->EnsureLineMetrics(0, &m0);
  field->EnsureLineMetrics(1, &m1);
  // As the scroll report does once it stored the new scroll.
  field->SetScroll(2);
  ASSERT_EQ(field->scroll, 2);
  field->lastScroll = field->scroll;
  field->PositionAllImages();
  EXPECT_NEAR(Property(image->clip, true), y - std::trunc((m0.height + m1.height) / 20.0), 0.051);
}

TEST_F(InlineImageFlowTest, HitTestsAreStrictlyInsideTheImageBox) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  Fill(field, u" " + Words(2), {Pic()}, {0});
  InlineImage* image = field->GetInlineImages();
  // The box is (40 + 16) x (30 + 16) pixels from the text area's corner.
  const int32_t x0 = field->bounds.xmin, y0 = field->bounds.ymin;
  EXPECT_EQ(field->FindInlineImageAt(x0 + 10, y0 + 10, false), image);
  EXPECT_EQ(field->FindInlineImageAt(x0 + 1119, y0 + 919, false), image);
  EXPECT_EQ(field->FindInlineImageAt(x0, y0 + 10, false), nullptr);
  EXPECT_EQ(field->FindInlineImageAt(x0 + 1120, y0 + 10, false), nullptr);
  EXPECT_EQ(field->FindInlineImageAt(x0 + 10, y0 + 920, false), nullptr);
}

TEST_F(InlineImageFlowTest, DeletingThePlaceholderRemovesTheImage) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  Fill(field, Words(2) + u" " + Words(2), {Pic()}, {10});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(Child(0), nullptr);
  // Text before the placeholder goes: the image stays and moves along.
  field->DeleteRange(0, 5);
  ASSERT_EQ(field->GetInlineImages(), image);
  EXPECT_EQ(image->position, 5);
  EXPECT_NE(Child(0), nullptr);
  EXPECT_NE(Child(10000), nullptr);
  // The placeholder goes: so do the image, its clip and its mask.
  field->DeleteRange(4, 6);
  EXPECT_EQ(field->GetInlineImages(), nullptr);
  EXPECT_EQ(Child(0), nullptr);
  EXPECT_EQ(Child(10000), nullptr);
}

TEST_F(InlineImageFlowTest, AMissingSymbolKeepsNoClip) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  InlineImageTag tag = Pic();
  tag.source = "noSuchSymbol";
  Fill(field, u" " + Words(2), {tag}, {0});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->clip, nullptr);
  EXPECT_EQ(object_->firstChild, nullptr);
  // Its placeholder stays in the text.
  EXPECT_EQ(field->length, 1 + 10);
}

TEST_F(InlineImageFlowTest, AnAutoSizedFieldGrowsDownToItsLowestImage) {
  EditText* field = PlaceWithPicture(4000, 400);
  ASSERT_NE(field, nullptr);
  field->SetAutoSize(kAutoSizeLeft);
  const std::u16string text = u"aa ";
  Fill(field, text, {Pic(false, 40, 100)}, {2});
  const SRect r = field->GetBounds();
  // The image below the one line: its top (the line height) + 16 + 100 pixels.
  InlineImage* image = field->GetInlineImages();
  EXPECT_EQ(r.ymax, static_cast<int32_t>((image->top / 20.0 + 16 + 100) * 20));
}

TEST_F(InlineImageFlowTest, ALoadedSizeOfZeroDividesNothing) {
  // The empty clip a file image loads into; the loader reports sizes.
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  InlineImageTag tag;
  tag.source = "photo.jpg";
  tag.width = 50;
  tag.height = 20;
  Fill(field, u" " + Words(2), {tag}, {0});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image->clip, nullptr);
  EXPECT_EQ(image->clip->character->id, kImageClipCharacterId);
  // Sized by the tag, it stands at once.
  EXPECT_DOUBLE_EQ(Property(image->clip, false), 8);
  const double xScale = image->clip->xScale;
  field->OnImageLoaded(image->clip, 0, 0);
  EXPECT_EQ(image->loaded, 1);
  EXPECT_DOUBLE_EQ(image->clip->xScale, xScale);
  // A real size scales the clip to the tag's.
  field->OnImageLoaded(image->clip, 100, 10);
  EXPECT_DOUBLE_EQ(image->clip->xScale, 50);
  EXPECT_DOUBLE_EQ(image->clip->yScale, 200);
}

TEST_F(InlineImageFlowTest, AFileWithoutASizeWaitsAndThenRewraps) {
  EditText* field = PlaceWithPicture(4000, 4000);
  ASSERT_NE(field, nullptr);
  InlineImageTag tag;
  tag.source = "photo.jpg";
  Fill(field, u" " + Words(40), {tag}, {0});
  InlineImage* image = field->GetInlineImages();
  ASSERT_NE(image->clip, nullptr);
  // Until it loads the text flows as if it were not there.
  LineStartValues start;
  ASSERT_TRUE(field->LineStart(1, &start));
  EXPECT_EQ(start.leftMargin, 0);
  const int32_t before = field->Line(1)->count;
  field->OnImageLoaded(image->clip, 40, 30);
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 30);
  ASSERT_TRUE(field->LineStart(1, &start));
  EXPECT_EQ(start.leftMargin, 1120);
  EXPECT_LT(field->Line(1)->count, before);
  // Another clip's report is not this image's.
  field->OnImageLoaded(object_, 10, 10);
  EXPECT_EQ(image->width, 40);
}

}  // namespace
}  // namespace vxm::test
