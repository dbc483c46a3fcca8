/*
 * Answers the player's questions from a script, the environment or a box on the screen.
 * ShowMessageBox reads the environment when headless, while ShowButtonBox takes queued answers
 * first, display or not. Both otherwise wait in RunSdlQuestionBox and turn its result into their
 * own answer.
 */
#include "platform/window/message_box.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/sdl_question_box.h"
#include "platform/window/window_backend.h"

namespace vxm {

bool ShowMessageBox(int kind, const char* title, const char* text) {
  if (HeadlessRequested()) {
    const char* answer = getenv("VXM_DIALOG_ANSWER");
    return kind == kMessageBoxYesNo && answer != nullptr && strcmp(answer, "yes") == 0;
  }
  if (kind != kMessageBoxYesNo) {
    RunSdlQuestionBox(title, text, {"OK"}, 0, 0);
    return false;
  }
  // A quit asked for meanwhile (Ctrl+C, kill) answers Yes: the question
  // asks whether to stop something, and the program is ending.
  const int chosen = RunSdlQuestionBox(title, text, {"Yes", "No"}, 0, 1);
  return chosen == 0 || chosen == kQuestionQuit;
}

namespace {

std::mutex scriptedLock;
// Callers must hold scriptedLock for as long as they use the returned queue.
std::deque<int>& ScriptedButtons() {
  static std::deque<int> answers;
  return answers;
}

}  // namespace

void QueueScriptedButton(int index) {
  std::lock_guard<std::mutex> hold(scriptedLock);
  ScriptedButtons().push_back(index);
}

void ClearScriptedButtons() {
  std::lock_guard<std::mutex> hold(scriptedLock);
  ScriptedButtons().clear();
}

int ShowButtonBox(const char* title, const char* text, const char* const* buttons, int count, int defaultIndex,
                  int escapeIndex) {
  {
    // The inner block releases the lock before a box is shown, so queueing is not held up while
    // the user decides.
    std::lock_guard<std::mutex> hold(scriptedLock);
    if (!ScriptedButtons().empty()) {
      const int answer = ScriptedButtons().front();
      ScriptedButtons().pop_front();
      // An answer outside the buttons is used up all the same and counts as Escape.
      return answer >= 0 && answer < count ? answer : escapeIndex;
    }
  }
  if (HeadlessRequested() || buttons == nullptr || count <= 0) return escapeIndex;
  std::vector<std::string> captions;
  // A null caption becomes an empty one, which keeps the indices in step with the caller's
  // buttons.
  for (int i = 0; i < count; ++i) captions.push_back(buttons[i] != nullptr ? buttons[i] : "");
  const int chosen = RunSdlQuestionBox(title, text, captions, defaultIndex, escapeIndex);
  return chosen >= 0 && chosen < count ? chosen : escapeIndex;
}

}  // namespace vxm
