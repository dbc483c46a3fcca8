#include "platform/window/message_box.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace vxm
