// The player's own question box: its text wrapped to fit the screen, the
// buttons in a row at the bottom right, and the picture of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/window/menu_canvas.h"

namespace vxm {

struct QuestionBoxLayout {
  int width = 0, height = 0;
  std::vector<std::string> lines;  // the text as wrapped
  int textTop = 0, lineHeight = 0;
  struct Button {
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<Button> buttons;

  // The button under a point of the box, -1 for none.
  int ButtonAt(int x, int y) const;
};

// Breaks text into lines at most `width` wide by `measure`, between words
// (a word wider than a line stands alone on its line); line ends in the text
// are kept.
std::vector<std::string> WrapText(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

// The box for a screen of screenWidth pixels (0: unknown): its text no wider
// than 480 pixels, nor than the screen leaves.
QuestionBoxLayout LayOutQuestionBox(const std::string& text, const std::vector<std::string>& buttons, DeviceFont* font,
                                    int screenWidth);
// The box with the button at `focused` marked as the one Return chooses.
CanvasPicture PaintQuestionBox(const QuestionBoxLayout& layout, DeviceFont* font, int focused);

}  // namespace vxm
