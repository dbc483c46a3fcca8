// An image file in a text field, loaded through the player's load road: the
// empty clip is placed, the file's movie takes its place, and the field
// learns the natural size, re-wraps its lines around the image and asks the
// script to hear "onChanged".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/render/image_writers.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"

namespace vxm::test {
namespace {

// A file in the process's temporary folder, removed with the object.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const tools::Bytes& bytes) {
    static unsigned serial = 0;
    path_ = ProcessTempFolder().File(std::to_string(++serial) + "_" + name);
    if (FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  std::string url() const { return "file://" + path_; }

 private:
  std::string path_;
};

class InlineImageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
  }
  void TearDown() override { delete player_; }

  // Level 0 from a file: the 12-point box font and an HTML field of
  // 200 x 200 pixels named "field" at depth 1.
  EditText* StartWithField() {
    MovieBuilder b(8);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord()));
    tools::TextField field;
    field.id = 2;
    field.bounds = {0, 4000, 0, 4000, -1};
    field.flags = kEditEmbedFonts | kEditMultiline | kEditWordWrap | kEditHtml;
    field.fontId = 1;
    field.height = 240;
    b.tags().Tag(tools::EncodeTextField(field));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    p.name = std::string("field");
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    root_ = std::make_unique<ScratchFile>("root.vxm", b.Build());
    if (!player_->OpenRootMovie(root_->url().c_str(), false)) return nullptr;
    Sprite* level = player_->levelZero();
    if (level == nullptr || level->displayObject == nullptr) return nullptr;
    for (DisplayObject* o = level->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == 1) object_ = o;
    }
    EditText* text = EditTextOf(object_);
    if (text != nullptr) text->UpdateMatrix();
    return text;
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  std::unique_ptr<ScratchFile> root_;
  DisplayObject* object_ = nullptr;
};

TEST_F(InlineImageLoadTest, AFileImageLoadsIntoItsClipAndTheTextFlowsAroundIt) {
  EditText* field = StartWithField();
  ASSERT_NE(field, nullptr);
  imgtest::PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.colourType = 2;
  spec.samples.assign(40 * 30 * 3, 200);
  ScratchFile png("picture.png", imgtest::WritePng(spec));
  std::u16string text = u" ";
  for (int i = 0; i < 40; ++i) text += u"aaaa ";
  ASSERT_TRUE(field->ReplaceAllText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size())));
  const std::string url = png.url();
  InlineImageTag tag;
  tag.source = url.c_str();
  InlineImage* image = field->AppendInlineImage(tag, 0, true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->isFile, 1);
  field->Relayout(0, 0);
  field->LayoutImages();
  ASSERT_NE(image->clip, nullptr);
  const int32_t depth = image->clip->depth;
  EXPECT_EQ(image->clip->character->id, kImageClipCharacterId);
  const int32_t before = field->Line(1)->count;
  for (int frame = 0; frame < 20 && !image->loaded; ++frame) {
    player_->now += 100;
    player_->DoFrame(true);
  }
  ASSERT_EQ(image->loaded, 1);
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 30);
  // The file's movie stands where the empty clip stood, under its name.
  DisplayObject* shown = player_->displayList().ChildAtDepth(object_, depth);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, image->clip);
  EXPECT_EQ(shown->character->kind, kCharLoadedMovie);
  // Lines beside the image now start past it.
  LineStartValues start;
  ASSERT_TRUE(field->LineStart(1, &start));
  EXPECT_EQ(start.leftMargin, (8 + 40 + 8) * 20);
  EXPECT_LT(field->Line(1)->count, before);
  EXPECT_DOUBLE_EQ(shown->matrix.tx / 20.0, 8);
}

}  // namespace
}  // namespace vxm::test
