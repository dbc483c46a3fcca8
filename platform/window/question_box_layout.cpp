/*
 * Computes the geometry of a question box and paints it. The text is wrapped first, because the
 * line count and widest line, together with the button row, decide the size of the box. Painting
 * and hit testing both read the finished layout, so a click lands on the button that was drawn
 * there. The font used for the layout should also be used for painting.
 */
#include "platform/window/question_box_layout.h"

#include <algorithm>

namespace vxm {
namespace {

constexpr int kMaxTextWidth = 480;
constexpr int kPadding = 16;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMinButtonWidth = 80;
constexpr uint32_t kButtonFace = 0xE2E2E2;

}  // namespace

// Right and bottom edges are exclusive: a button at x 16 with width 80 covers 16 to 95, and a
// point in the gap after it gives -1.
int QuestionBoxLayout::ButtonAt(int x, int y) const {
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return int(i);
  }
  return -1;
}

std::vector<std::string> WrapText(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text still yields one empty line, and "a\n" yields "a" and an empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      while (i < paragraph.size() && paragraph[i] == ' ') ++i;
      const size_t wordEnd = std::min(paragraph.find(' ', i), paragraph.size());
      // Reached only after trailing spaces, when no word is left in the paragraph. Runs of spaces
      // between words shrink to one.
      if (wordEnd == i) break;
      const std::string word = paragraph.substr(i, wordEnd - i);
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && measure(longer) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      i = wordEnd;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

QuestionBoxLayout LayOutQuestionBox(const std::string& text, const std::vector<std::string>& buttons, DeviceFont* font,
                                    int screenWidth) {
  QuestionBoxLayout layout;
  int room = kMaxTextWidth;
  // A 320-pixel screen leaves 320 - 64 = 256 for text; the minimum of 100 below also covers
  // screens too narrow for the margins.
  if (screenWidth > 0) room = std::min(room, screenWidth - 4 * kPadding);
  room = std::max(room, 100);
  const auto measure = [font](const std::string& t) { return CanvasTextWidth(font, t); };
  layout.lines = WrapText(text, room, measure);
  int textWidth = 0;
  for (const std::string& line : layout.lines) textWidth = std::max(textWidth, measure(line));
  layout.lineHeight = (font != nullptr ? font->metrics().height : 13) + 3;
  layout.textTop = kPadding;
  int rowWidth = 0;
  for (const std::string& caption : buttons) {
    QuestionBoxLayout::Button b;
    b.caption = caption;
    // Captions get 12 pixels on either side, and short ones such as "OK" still make a button of
    // full minimum width.
    b.width = std::max(kMinButtonWidth, measure(caption) + 24);
    b.height = kButtonHeight;
    rowWidth += b.width + (layout.buttons.empty() ? 0 : kButtonGap);
    layout.buttons.push_back(b);
  }
  layout.width = std::max(textWidth, rowWidth) + 2 * kPadding;
  const int buttonTop = layout.textTop + int(layout.lines.size()) * layout.lineHeight + kPadding;
  layout.height = buttonTop + kButtonHeight + kPadding;
  // Right-aligns the row. With text 300 wide and two 80-pixel buttons, the row is 168 and the box
  // 332, so the buttons start at 148 and 236 and end 16 before the edge.
  int x = layout.width - kPadding - rowWidth;
  for (QuestionBoxLayout::Button& b : layout.buttons) {
    b.x = x;
    b.y = buttonTop;
    x += b.width + kButtonGap;
  }
  return layout;
}

CanvasPicture PaintQuestionBox(const QuestionBoxLayout& layout, DeviceFont* font, int focused) {
  CanvasPicture picture;
  if (layout.width <= 0 || layout.height <= 0) return picture;
  MenuCanvas canvas(&picture, layout.width, layout.height, kMenuBackground);
  const int ascent = font != nullptr ? font->metrics().ascent : 10;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    canvas.Text(font, kPadding, layout.textTop + int(i) * layout.lineHeight + ascent, layout.lines[i], kMenuText);
  }
  const int textHeight = font != nullptr ? font->metrics().height : 13;
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const QuestionBoxLayout::Button& b = layout.buttons[i];
    canvas.Fill(b.x, b.y, b.width, b.height, kButtonFace);
    canvas.Frame(b.x, b.y, b.width, b.height, int(i) == focused ? kMenuHighlight : kMenuBorderLine);
    // A second frame inside the first makes the focused outline two pixels thick.
    if (int(i) == focused) canvas.Frame(b.x + 1, b.y + 1, b.width - 2, b.height - 2, kMenuHighlight);
    canvas.Text(font, b.x + (b.width - CanvasTextWidth(font, b.caption)) / 2, b.y + (b.height - textHeight) / 2 + ascent,
                b.caption, kMenuText);
  }
  return picture;
}

}  // namespace vxm
