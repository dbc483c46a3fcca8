// SDL events to the window thread's messages: keys to virtual keys (and the
// key state), text input to WM_CHAR, the input method's text editing and
// its results to WM_IME_COMPOSITION, mouse, wheel, focus, size and close.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/system/event_queue.h"

namespace vxm {

struct SdlTranslation {
  // Code page of the characters posted as WM_CHAR (one message per byte, as
  // a narrow window receives them); 0 posts UTF-16 units instead.
  uint32_t keyboardCodePage = 1252;
  // Screen position of the client area (the wheel's point is in screen
  // coordinates).
  int clientScreenX = 0;
  int clientScreenY = 0;
  // The input method's composition is open (its last text-editing event
  // had text): the next text input is the composition's result.
  mutable bool composing = false;
};

// Virtual key of an SDL key; extended is set for the keys the platform marks
// so (right-hand modifiers, navigation block, keypad Enter and divide).
uint32_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers,
                           bool* extended);

// Posts the messages of one event and keeps the key state; returns how many.
int TranslateSdlEvent(const SDL_Event& event, const SdlTranslation& context, EventQueue* queue);

}  // namespace vxm
