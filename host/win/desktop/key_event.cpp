#include "host/win/desktop/key_event.h"

#include "platform/window/virtual_keys.h"

namespace vxm {
namespace {

bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool ControlDown() { return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0; }

// Special codes of the keys that have one; 0 for character keys.
uint32_t SpecialCode(uint32_t key) {
  if (key >= VK_F1 && key <= VK_F15) return key - 71;
  switch (key) {
    case VK_LEFT: return kKeyLeft;
    case VK_RIGHT: return kKeyRight;
    case VK_HOME: return kKeyHome;
    case VK_END: return kKeyEnd;
    case VK_INSERT: return kKeyInsert;
    case VK_DELETE: return kKeyDelete;
    case VK_CLEAR: return kKeyClear;
    case VK_BACK: return kKeyBackspace;
    case VK_RETURN: return kKeyEnter;
    case VK_UP: return kKeyUp;
    case VK_DOWN: return kKeyDown;
    case VK_PRIOR: return kKeyPageUp;
    case VK_NEXT: return kKeyPageDown;
    case VK_TAB: return kKeyTab;
    case VK_ESCAPE: return kKeyEscape;
    case VK_PAUSE: return kKeyPause;
    case VK_CAPITAL: return kKeyCapsLock;
    case VK_NUMLOCK: return kKeyNumLock;
    case VK_SCROLL: return kKeyScrollLock;
    case VK_SPACE: return kKeySpace;
    case VK_LWIN: return kKeyLeftWindows;
    case VK_RWIN: return kKeyRightWindows;
    case VK_APPS: return kKeyApps;
    default: return 0;
  }
}

}  // namespace

uint32_t ShiftedUsChar(uint32_t c) {
  switch (c) {
    case '\'': return '"';
    case ',': return '<';
    case '-': return '_';
    case '.': return '>';
    case '/': return '?';
    case '0': return ')';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    case '`': return '~';
    default: return c;
  }
}

uint32_t VirtualKeyToChar(uint32_t virtualKey) {
  const uint32_t c = MapVirtualKey(virtualKey, kMapVkToChar);
  if (c > 255) return virtualKey;
  if (c > 127) return c;
  const bool shift = ShiftDown();
  const bool capital = c >= 'A' && c <= 'Z';
  if (GetKeyState(VK_CAPITAL) & 1) {
    if (!shift) return c;
    return capital ? c + 32 : ShiftedUsChar(c);
  }
  if (shift) return ShiftedUsChar(c);
  return capital ? c + 32 : c;
}

KeyEvent KeyEvent::FromWindowsKey(uint32_t key, bool isVirtualKey) {
  KeyEvent event;
  event.shift = ShiftDown();
  event.control = ControlDown();
  if (!isVirtualKey) {
    event.code = key;
    return event;
  }
  event.keyDown = GetKeyState(key) < 0;
  if (key == VK_SHIFT || key == VK_CONTROL) {
    event.code = key + 85;
    event.special = 1;
    event.location = (GetKeyState(VK_RSHIFT) < 0 || GetKeyState(VK_RCONTROL) < 0) ? kKeyLocationRight
                                                                                  : kKeyLocationLeft;
    return event;
  }
  if (GetKeyState(VK_NUMLOCK) & 1) {
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
      event.code = key - 48;
    } else if (key >= VK_MULTIPLY && key <= VK_DIVIDE) {
      event.code = key - 64;
    }
    if (event.code != 0) {
      event.numpad = 1;
      event.location = kKeyLocationNumpad;
      return event;
    }
  }
  const uint32_t special = SpecialCode(key);
  if (special != 0) {
    event.code = special;
    event.special = 1;
    return event;
  }
  event.code = VirtualKeyToChar(key);
  event.scriptKeyCode = int32_t(key);
  return event;
}

}  // namespace vxm
