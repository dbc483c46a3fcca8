// Virtual-key numbers of the player's key tables and the window thread's
// key state: what GetKeyState and MapVirtualKey answer on the platform the
// tables come from. The state is kept by the event translation.
#pragma once

#include <cstdint>

namespace vxm {

enum VirtualKey : uint32_t {
  VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13,
  VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20,
  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SNAPSHOT = 44,
  VK_INSERT = 45, VK_DELETE = 46,
  VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93,
  VK_NUMPAD0 = 96, VK_NUMPAD9 = 105, VK_MULTIPLY = 106, VK_ADD = 107, VK_SEPARATOR = 108,
  VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111,
  VK_F1 = 112, VK_F10 = 121, VK_F12 = 123, VK_F15 = 126, VK_F24 = 135,
  VK_NUMLOCK = 144, VK_SCROLL = 145,
  VK_LSHIFT = 160, VK_RSHIFT = 161, VK_LCONTROL = 162, VK_RCONTROL = 163,
  VK_LMENU = 164, VK_RMENU = 165,
  VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
  VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
  VK_OEM_6 = 221, VK_OEM_7 = 222,
};

constexpr uint32_t kMapVkToChar = 2;

// Negative (bit 15) while the key is down; bit 0 = toggled (lock keys).
int16_t GetKeyState(uint32_t virtualKey);
// MAPVK_VK_TO_CHAR on a US layout: capital letters, digits, punctuation of
// the OEM keys, keypad digits and operators, 8, 9, 13, 27, 32; else 0.
uint32_t MapVirtualKey(uint32_t virtualKey, uint32_t mapType);

// Whether a key comes as a system key (WM_SYSKEYDOWN, WM_SYSKEYUP, and its
// character as WM_SYSCHAR): with Alt held and Control not (altOnly), Alt
// itself, and F10. The player never sees such keys; the frame window does.
bool IsSystemKey(uint32_t virtualKey, bool altOnly);
// Whether Alt is held without Control in the key state table.
bool AltOnlyHeld();

// The key state table of the window thread (also for scripted input in tests).
void SetKeyDown(uint32_t virtualKey, bool down);
void SetKeyToggled(uint32_t virtualKey, bool toggled);
void ResetKeyState();

}  // namespace vxm
