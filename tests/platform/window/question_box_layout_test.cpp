// The question box's layout: its text wrapped between words to the room the
// screen leaves, its buttons in a row at the bottom right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/popup_menu_painter.h"
#include "platform/window/question_box_layout.h"

namespace vxm {
namespace {

// Ten pixels a character.
int Tens(const std::string& text) { return int(text.size()) * 10; }

TEST(QuestionBoxLayout, TextWrapsBetweenWordsAndKeepsItsLineEnds) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // The limit is inclusive: thirteen characters take 130 pixels and fit in 130, but at 120 "three"
  // moves down. A word wider than the room, such as "enormousword" at 120 pixels in 50, gets a
  // line of its own and is not split. Runs of blanks shrink to one, and empty text still gives one
  // empty line.
  const Case cases[] = {
      {"one two three", 130, {"one two three"}},
      {"one two three", 120, {"one two", "three"}},
      {"one two three", 30, {"one", "two", "three"}},
      {"a enormousword b", 50, {"a", "enormousword", "b"}},
      {"first line\nsecond", 1000, {"first line", "second"}},
      {"  spaced   out  ", 1000, {"spaced out"}},
      {"", 100, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.width, Tens), c.lines) << c.text << " in " << c.width;
  }
}

TEST(QuestionBoxLayout, TheBoxFitsTheScreenAndItsButtonsAreHit) {
  const std::string question =
      "A script in this movie is causing the player to run slowly. If it continues to run, your computer may "
      "become unresponsive. Do you want to abort the script?";
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  // A width of 0 stands for a screen of unknown size; the box is then held to 520 pixels.
  for (const int screen : {0, 640, 320}) {
    SCOPED_TRACE(screen);
    const QuestionBoxLayout layout = LayOutQuestionBox(question, {"Yes", "No"}, font.get(), screen);
    EXPECT_GT(layout.lines.size(), 1u);
    EXPECT_LE(layout.width, screen > 0 ? screen : 520);
    ASSERT_EQ(layout.buttons.size(), 2u);
    const QuestionBoxLayout::Button& yes = layout.buttons[0];
    const QuestionBoxLayout::Button& no = layout.buttons[1];
    EXPECT_LT(yes.x + yes.width, no.x);
    EXPECT_LE(no.x + no.width, layout.width);
    EXPECT_LE(no.y + no.height, layout.height);
    EXPECT_EQ(layout.ButtonAt(yes.x + 1, yes.y + 1), 0);
    // The last pixel inside a button still hits it, while the next check, at x + width, already
    // misses: right edges are exclusive.
    EXPECT_EQ(layout.ButtonAt(no.x + no.width - 1, no.y + no.height - 1), 1);
    EXPECT_EQ(layout.ButtonAt(no.x + no.width, no.y), -1);
    const CanvasPicture picture = PaintQuestionBox(layout, font.get(), 0);
    EXPECT_EQ(picture.width, layout.width);
    // The picture covers the layout exactly, one value for each pixel.
    EXPECT_EQ(picture.pixels.size(), size_t(layout.width) * size_t(layout.height));
  }
}

}  // namespace
}  // namespace vxm
