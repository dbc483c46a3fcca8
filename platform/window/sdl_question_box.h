// The player's question boxes as windows of its own over SDL (the text
// wrapped to the screen), answered with the keyboard or the mouse; they give
// way to SDL's quit event, which SIGINT and SIGTERM raise.
#pragma once

#include <string>
#include <vector>

namespace vxm {

constexpr int kQuestionNotShown = -1;
constexpr int kQuestionQuit = -2;

// Shows the box and waits: the index of the button chosen (Return takes the
// focused one, at first defaultIndex; Escape and the box's close button
// escapeIndex), kQuestionQuit when the program is asked to quit meanwhile
// (the quit event stays queued for the window's loop), kQuestionNotShown
// when no window could be made.
int RunSdlQuestionBox(const char* title, const char* text, const std::vector<std::string>& buttons, int defaultIndex,
                      int escapeIndex);

}  // namespace vxm
