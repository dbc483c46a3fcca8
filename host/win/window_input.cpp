/*
 * Decides which key, character and wheel messages reach the player and in what form.
 */
#include "host/win/window_input.h"

#include "platform/window_messages.h"

namespace vxm {

bool KeyPairing::OnKeyUp(uint32_t virtualKey, int movieVersion) {
  // From version 8 on, pressing A and then B drops the release of A; older movies get both
  // releases.
  if (movieVersion >= 8 && virtualKey != lastKeyDown_) return false;
  lastKeyDown_ = 0;
  return true;
}

bool CharacterKeyEvent(uint32_t character, bool trapAllKeys, KeyEvent* event) {
  if (character == 9 || character == 13 || character == 8) return false;
  *event = KeyEvent::FromWindowsKey(character, false);
  if (event->control && character == 26 && !trapAllKeys) {
    event->code = kKeyUndo;
    event->special = 1;
    event->keyDown = 1;  // flag byte 5
  }
  return true;
}

int16_t WheelDelta(uintptr_t wParam, int wheelLines) {
  // The int16_t cast keeps backward turns negative, and the division truncates toward zero, so
  // less than one notch gives 0 either way.
  int delta = int(int16_t(uint16_t((wParam >> 16) & 0xFFFF))) / kWheelDelta;
  if (wheelLines != -1) delta *= wheelLines;
  return int16_t(uint16_t(uint32_t(delta) & 0xFFFF));
}

bool EchoesAsCharacter(const KeyEvent& event) {
  if (!event.special) return false;
  const uint32_t code = event.code;
  return (code >= 1 && code <= 6) || code == 8 || (code >= 13 && code <= 19);
}

}  // namespace vxm
