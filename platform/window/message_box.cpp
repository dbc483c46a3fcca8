#include "platform/window/message_box.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window/window_backend.h"

namespace vxm {

bool ShowMessageBox(int kind, const char* title, const char* text) {
  if (HeadlessRequested()) {
    const char* answer = getenv("VXM_DIALOG_ANSWER");
    return kind == kMessageBoxYesNo && answer != nullptr && strcmp(answer, "yes") == 0;
  }
  if (kind != kMessageBoxYesNo) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title ? title : "", text ? text : "", nullptr);
    return false;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.title = title ? title : "";
  box.message = text ? text : "";
  box.numbuttons = 2;
  box.buttons = buttons;
  int chosen = 0;
  return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

namespace {

std::mutex scriptedLock;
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
    std::lock_guard<std::mutex> hold(scriptedLock);
    if (!ScriptedButtons().empty()) {
      const int answer = ScriptedButtons().front();
      ScriptedButtons().pop_front();
      return answer >= 0 && answer < count ? answer : escapeIndex;
    }
  }
  if (HeadlessRequested() || buttons == nullptr || count <= 0) return escapeIndex;
  std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Uint32 flags = 0;
    if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == escapeIndex) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data[size_t(i)] = SDL_MessageBoxButtonData{flags, i, buttons[i] != nullptr ? buttons[i] : ""};
  }
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.title = title ? title : "";
  box.message = text ? text : "";
  box.numbuttons = count;
  box.buttons = data.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0 || chosen >= count) return escapeIndex;
  return chosen;
}

}  // namespace vxm
