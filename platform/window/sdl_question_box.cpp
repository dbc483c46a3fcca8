/*
 * Asks a question in a dialog window and reports which button was picked. QuestionContent keeps
 * the focused button and the answer, which keys, clicks and closing set, and RunSdlDialog drives
 * it. RunSdlQuestionBox puts the indices in range, starts SDL's video part if needed and turns the
 * outcome into a button index or a negative code.
 */
#include "platform/window/sdl_question_box.h"

#include <SDL2/SDL.h>

#include <memory>

#include "platform/window/dialog_window.h"
#include "platform/window/popup_menu_painter.h"
#include "platform/window/question_box_layout.h"

namespace vxm {
namespace {

// The box as a dialog: Return and Space take the focused button, the arrows
// and Tab move the focus, Escape and closing take the escape button.
class QuestionContent final : public DialogContent {
 public:
  // The font is borrowed and must outlive the content. Both indices must name existing buttons,
  // because a negative answer would leave done() false.
  QuestionContent(QuestionBoxLayout layout, DeviceFont* font, int focused, int escape)
      : layout_(std::move(layout)), font_(font), focused_(focused), escape_(escape) {}

  CanvasPicture Paint() override { return PaintQuestionBox(layout_, font_, focused_); }
  void Key(int key) override {
    const int count = int(layout_.buttons.size());
    switch (key) {
      case kDialogKeyEnter:
      case kDialogKeySpace: answer_ = focused_; break;
      case kDialogKeyEscape: answer_ = escape_; break;
      case kDialogKeyTab:
      // Wraps round: with three buttons, 2 goes on to 0. The button list must not be empty, or the
      // remainder would divide by zero.
      case kDialogKeyRight: focused_ = (focused_ + 1) % count; break;
      case kDialogKeyBackTab:
      // Adding count first keeps the value from going negative: with three buttons, 0 goes back to
      // 2.
      case kDialogKeyLeft: focused_ = (focused_ + count - 1) % count; break;
      default: break;
    }
  }
  void Character(uint32_t) override {}
  void Click(int x, int y) override {
    const int button = layout_.ButtonAt(x, y);
    if (button >= 0) answer_ = button;
  }
  void Close() override { answer_ = escape_; }
  bool done() const override { return answer_ >= 0; }
  int answer() const { return answer_; }

 private:
  QuestionBoxLayout layout_;
  DeviceFont* font_;
  int focused_, escape_;
  int answer_ = -1;
};

}  // namespace

int RunSdlQuestionBox(const char* title, const char* text, const std::vector<std::string>& buttons, int defaultIndex,
                      int escapeIndex) {
  if (buttons.empty()) return kQuestionNotShown;
  const int count = int(buttons.size());
  // An index out of range falls back to the last button for escape and to the first for the
  // default.
  if (escapeIndex < 0 || escapeIndex >= count) escapeIndex = count - 1;
  if (defaultIndex < 0 || defaultIndex >= count) defaultIndex = 0;
  // Remembers whether this call starts the video part, so that one already running for a window is
  // left alone at the end.
  const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
  if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return kQuestionNotShown;
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  SDL_Rect screen{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &screen) != 0) screen = SDL_Rect{0, 0, 0, 0};
  QuestionContent content(LayOutQuestionBox(text != nullptr ? text : "", buttons, font.get(), screen.w), font.get(),
                          defaultIndex, escapeIndex);
  const bool shown = RunSdlDialog(nullptr, title, content);
  // A quit asked for meanwhile closed the box and waits in the queue.
  SDL_PumpEvents();
  const bool quit = shown && SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!shown) return kQuestionNotShown;
  // A waiting quit outranks the answer, since the quit itself closes the box through the escape
  // button.
  return quit ? kQuestionQuit : content.answer();
}

}  // namespace vxm
