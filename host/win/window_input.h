// The rules of the player window's key, character and wheel messages that
// decide what reaches the player.
#pragma once

#include <cstdint>

#include "host/win/key_event.h"

namespace vxm {

// Pairs key-ups with the last key-down (movies of version 8 and later drop
// a key-up that is not for the key pressed last).
class KeyPairing {
 public:
  void OnKeyDown(uint32_t virtualKey) { lastKeyDown_ = virtualKey; }
  // Whether the key-up reaches the player; a delivered key-up clears the
  // last key down.
  bool OnKeyUp(uint32_t virtualKey, int movieVersion);
  uint32_t lastKeyDown() const { return lastKeyDown_; }

 private:
  uint32_t lastKeyDown_ = 0;
};

// The key event of a WM_CHAR: false for tab, carriage return and backspace
// (their key-downs carry them). Ctrl+Z (26) becomes the special undo key 20
// unless all keys are trapped.
bool CharacterKeyEvent(uint32_t character, bool trapAllKeys, KeyEvent* event);

// The player's wheel delta of a WM_MOUSEWHEEL wParam: notches (truncated)
// times the wheel lines, or the notches when the setting is -1 (page);
// 0 (nothing is sent) when its low 16 bits are 0.
int16_t WheelDelta(uintptr_t wParam, int wheelLines);
constexpr int kWheelScrollLines = 3;

// Whether a key-down of this event also goes to the player as a character,
// so that text fields see the editing keys that make no WM_CHAR.
bool EchoesAsCharacter(const KeyEvent& event);

}  // namespace vxm
