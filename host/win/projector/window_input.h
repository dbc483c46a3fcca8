// The rules of the player window's key, character and wheel messages that
// decide what reaches the player.
#pragma once

#include <cstdint>

#include "host/win/desktop/key_event.h"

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

// The input method's composition message (WM_IME_COMPOSITION). lParam holds
// the flags of the strings it announces; the message carries the string
// itself (data: a zero-terminated UTF-16 string from malloc, or null when
// there is none), which its handler frees.
constexpr uint32_t kImeCompositionString = 0x0008;  // an interim composition
constexpr uint32_t kImeResultString = 0x0800;       // the composition's result
constexpr uint32_t kKoreanCodePage = 949;

// What the composition steps do to the player.
class ImeCompositionSink {
 public:
  virtual ~ImeCompositionSink() = default;
  virtual bool HasFocusedTextField() = 0;
  // One byte (or the erase, backspace) of an interim Korean character for
  // the focused field.
  virtual void SendToFocusedField(const KeyEvent& event) = 0;
  // One byte of a result through the player's character entry.
  virtual void SendCharacter(const KeyEvent& event) = 0;
  // The focused field's composing mark.
  virtual void SetFocusedTextFlag(uint8_t composing) = 0;
};

// The composition steps of the player window. A Korean layout composes in
// the field itself: the interim character is inserted and replaced by each
// update (one erase, then the new character) until the result or an empty
// composition ends it.
class ImeComposition {
 public:
  // True when the message was handled, false to forward it. codePage: the
  // keyboard layout's.
  bool OnComposition(uint32_t flags, const uint16_t* text, uint32_t codePage, ImeCompositionSink* sink);
  // An interim Korean character stands in the field.
  bool koreanInterim() const { return koreanInterim_; }

 private:
  bool koreanInterim_ = false;
};

}  // namespace vxm
