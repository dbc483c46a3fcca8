/*
 * Turns a key record into the numeric key code that scripts read, whichever form the key arrived
 * in. GetScriptKeyCode picks the path: a special key's index goes through a fixed table, a
 * character through the keypad rule and then the US layout. The result is kept in the record, so
 * code, special and numpad must be final before the first call.
 */
#include "player/input/key_event.h"

namespace vxm {
namespace {

// The key code of each character 33..126 on a US keyboard.
int32_t UsKeyCode(uint32_t c) {
  // Letters take the code of their capital: 'a' is 97 and gives 65, as 'A' does. Shifted signs
  // share their key's code too, so '!' and '1' both give 49.
  if (c >= 'a' && c <= 'z') return int32_t(c - 32);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return int32_t(c);
  switch (c) {
    case '!': return 49;
    case '@': return 50;
    case '#': return 51;
    case '$': return 52;
    case '%': return 53;
    case '^': return 54;
    case '&': return 55;
    case '*': return 56;
    case '(': return 57;
    case ')': return 48;
    case ';': case ':': return 186;
    case '=': case '+': return 187;
    case ',': case '<': return 188;
    case '-': case '_': return 189;
    case '.': case '>': return 190;
    case '/': case '?': return 191;
    case '`': case '~': return 192;
    case '[': case '{': return 219;
    case '\\': case '|': return 220;
    case ']': case '}': return 221;
    case '\'': case '"': return 222;
    default: return int32_t(c);
  }
}

}  // namespace

int32_t ScriptCodeOfSpecialKey(uint32_t index) {
  // One offset serves the whole run: index 41 gives 112 and 55 gives 126.
  if (index >= kKeyF1 && index <= kKeyF15) return int32_t(index + 71);
  switch (index) {
    case kKeyLeft: return 37;
    case kKeyRight: return 39;
    case kKeyHome: return 36;
    case kKeyEnd: return 35;
    case kKeyInsert: return 45;
    case kKeyDelete: return 46;
    case kKeyClear: return 12;
    case kKeyBackspace: return 8;
    case kKeyEnter: return 13;
    case kKeyUp: return 38;
    case kKeyDown: return 40;
    case kKeyPageUp: return 33;
    case kKeyPageDown: return 34;
    case kKeyTab: return 9;
    case kKeyEscape: return 27;
    case kKeyPause: return 19;
    case kKeyCapsLock: return 20;
    case kKeyNumLock: return 144;
    case kKeyScrollLock: return 145;
    case kKeySpace: return 32;
    case kKeyLeftWindows: return 91;
    case kKeyRightWindows: return 92;
    case kKeyApps: return 93;
    case kKeyShift: return 16;
    case kKeyControl: return 17;
    case kKeyAlt: return 18;
    default: return -1;
  }
}

int32_t ScriptCodeOfCharacter(uint32_t c, bool numpad) {
  // Keypad digits and signs get codes of their own: '5' is 53 and gives 101, '+' is 43 and gives
  // 107.
  if (numpad) {
    if (c < '0') return int32_t(c + 64);
    if (c <= '9') return int32_t(c + 48);
  }
  if (c == 19) return 19;
  if (c >= 33 && c <= 126) return UsKeyCode(c);
  return int32_t(c);
}

KeyEvent KeyEvent::Make(uint32_t code, bool special, bool shift, bool control, bool numpad) {
  KeyEvent event;
  event.code = code;
  event.special = special;
  event.shift = shift;
  event.control = control;
  event.numpad = numpad;
  event.location = numpad ? kKeyLocationNumpad : kKeyLocationStandard;
  return event;
}

int32_t KeyEvent::GetScriptKeyCode() {
  // An unknown special index also yields -1, so it is looked up again at each call, with the same
  // answer.
  if (scriptKeyCode == -1)
    scriptKeyCode = special ? ScriptCodeOfSpecialKey(code) : ScriptCodeOfCharacter(code, numpad != 0);
  return scriptKeyCode;
}

}  // namespace vxm
