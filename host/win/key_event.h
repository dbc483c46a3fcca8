// The key record the host hands to the player, built from a virtual key
// (key down and up) or from a character, with the modifier state of the
// window thread.
#pragma once

#include <cstdint>

namespace vxm {

enum KeyLocation : int32_t {
  kKeyLocationStandard = 0,
  kKeyLocationLeft = 1,
  kKeyLocationRight = 2,
  kKeyLocationNumpad = 3,
};

// The player's special key codes.
enum SpecialKeyCode : uint32_t {
  kKeyLeft = 1, kKeyRight = 2, kKeyHome = 3, kKeyEnd = 4, kKeyInsert = 5, kKeyDelete = 6,
  kKeyClear = 7, kKeyBackspace = 8, kKeyCut = 9, kKeyCopy = 10, kKeyPaste = 11, kKeySelectAll = 12,
  kKeyEnter = 13, kKeyUp = 14, kKeyDown = 15, kKeyPageUp = 16, kKeyPageDown = 17, kKeyTab = 18,
  kKeyEscape = 19, kKeyUndo = 20, kKeyPause = 22, kKeyCapsLock = 23, kKeyNumLock = 24,
  kKeyScrollLock = 25, kKeySpace = 32, kKeyF1 = 41, kKeyF15 = 55, kKeyLeftWindows = 56,
  kKeyRightWindows = 57, kKeyApps = 58, kKeyShift = 101, kKeyControl = 102,
};

struct KeyEvent {
  uint32_t code = 0;
  int32_t scriptKeyCode = -1;
  uint8_t special = 0;
  uint8_t shift = 0;
  uint8_t control = 0;  // Control held without Alt
  uint8_t numpad = 0;
  uint8_t keyDown = 0;  // only for the virtual-key form
  uint8_t flag6 = 1;    // always set by the host
  int32_t location = kKeyLocationStandard;
  uint32_t character = 0;

  // The record of a virtual key (isVirtualKey) or of a character.
  static KeyEvent FromWindowsKey(uint32_t key, bool isVirtualKey);
};

// The character of a character key, with Shift and Caps Lock applied.
uint32_t VirtualKeyToChar(uint32_t virtualKey);
// The character on the same key with Shift held, on a US keyboard layout.
uint32_t ShiftedUsChar(uint32_t character);

}  // namespace vxm
