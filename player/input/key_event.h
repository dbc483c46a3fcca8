// KeyEvent: the record of one key message that the host hands to the
// player (a special key's index, or a character) with its modifiers, and
// the script key code it gives.
#pragma once

#include <cstdint>

namespace vxm {

struct SecurityContext;

enum KeyLocation : int32_t {
  kKeyLocationStandard = 0,
  kKeyLocationLeft = 1,
  kKeyLocationRight = 2,
  kKeyLocationNumpad = 3,
};

// The player's special key indexes.
enum SpecialKeyCode : uint32_t {
  kKeyLeft = 1, kKeyRight = 2, kKeyHome = 3, kKeyEnd = 4, kKeyInsert = 5, kKeyDelete = 6,
  kKeyClear = 7, kKeyBackspace = 8, kKeyCut = 9, kKeyCopy = 10, kKeyPaste = 11, kKeySelectAll = 12,
  kKeyEnter = 13, kKeyUp = 14, kKeyDown = 15, kKeyPageUp = 16, kKeyPageDown = 17, kKeyTab = 18,
  kKeyEscape = 19, kKeyUndo = 20, kKeyPause = 22, kKeyCapsLock = 23, kKeyNumLock = 24,
  kKeyScrollLock = 25, kKeySpace = 32, kKeyF1 = 41, kKeyF15 = 55, kKeyLeftWindows = 56,
  kKeyRightWindows = 57, kKeyApps = 58, kKeyShift = 101, kKeyControl = 102, kKeyAlt = 104,
};

struct KeyEvent {
  uint32_t code = 0;  // the key index when special, else the character
  int32_t scriptKeyCode = -1;  // cached; -1 until computed
  uint8_t special = 0;
  uint8_t shift = 0;
  uint8_t control = 0;  // Control held without Alt
  uint8_t numpad = 0;
  uint8_t keyDown = 0;  // only for the virtual-key form
  uint8_t flag6 = 1;    // from the keyboard: always set by the host
  int32_t location = kKeyLocationStandard;
  uint32_t character = 0;
  // The security context of the focused text field's movie (set by the player).
  SecurityContext* securityContext = nullptr;

  // The record of a virtual key (isVirtualKey) or of a character, with the
  // window thread's modifier state (built by the host, host/win/desktop/key_event.cpp).
  static KeyEvent FromWindowsKey(uint32_t key, bool isVirtualKey);
  // A special key or a character with the given modifiers.
  static KeyEvent Make(uint32_t code, bool special, bool shift = false, bool control = false, bool numpad = false);

  // The script key code (computed once and cached).
  int32_t GetScriptKeyCode();
};

// The script key code of a special key index (-1 for unknown indexes) and
// of a character (keypad characters by the keypad rule).
int32_t ScriptCodeOfSpecialKey(uint32_t index);
int32_t ScriptCodeOfCharacter(uint32_t character, bool numpad);

}  // namespace vxm
