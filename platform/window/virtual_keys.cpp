/*
 * Keeps one atomic byte per virtual key, bit 7 for down and bit 0 for toggled, and answers key
 * queries from it. The two setters each rewrite one bit and keep the other, and GetKeyState folds
 * both bits into a signed 16-bit answer. MapVirtualKey works from its arguments alone and never
 * reads the table.
 */
#include "platform/window/virtual_keys.h"

#include <atomic>

namespace vxm {
namespace {

constexpr uint8_t kDown = 0x80;
constexpr uint8_t kToggled = 0x01;

// Written on the window thread; read from any thread without tearing.
std::atomic<uint8_t> keyState[256];

bool Down(uint32_t key) { return key < 256 && (keyState[key].load(std::memory_order_relaxed) & kDown); }

}  // namespace

int16_t GetKeyState(uint32_t virtualKey) {
  if (virtualKey >= 256) return 0;
  bool down;
  switch (virtualKey) {
    // A generic modifier counts as down when its own entry or either side's entry is down, so
    // releasing one Shift while the other is held still reads as down.
    case VK_SHIFT: down = Down(VK_SHIFT) || Down(VK_LSHIFT) || Down(VK_RSHIFT); break;
    case VK_CONTROL: down = Down(VK_CONTROL) || Down(VK_LCONTROL) || Down(VK_RCONTROL); break;
    case VK_MENU: down = Down(VK_MENU) || Down(VK_LMENU) || Down(VK_RMENU); break;
    default: down = Down(virtualKey); break;
  }
  const bool toggled = keyState[virtualKey].load(std::memory_order_relaxed) & kToggled;
  // Bit 15 is the sign bit of the result: down and toggled gives 0x8001, which is -32767, while
  // toggled alone gives 1.
  return int16_t((down ? 0x8000u : 0u) | (toggled ? 1u : 0u));
}

uint32_t MapVirtualKey(uint32_t key, uint32_t mapType) {
  if (mapType != kMapVkToChar) return 0;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return '0' + (key - VK_NUMPAD0);
  switch (key) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_SPACE: return key;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_7: return '\'';
    default: return 0;
  }
}

void SetKeyDown(uint32_t virtualKey, bool down) {
  if (virtualKey >= 256) return;
  // The load and the store are two separate steps, so the other bit survives only while a single
  // thread writes.
  uint8_t old = keyState[virtualKey].load(std::memory_order_relaxed);
  keyState[virtualKey].store(uint8_t(down ? (old | kDown) : (old & ~kDown)), std::memory_order_relaxed);
}

void SetKeyToggled(uint32_t virtualKey, bool toggled) {
  if (virtualKey >= 256) return;
  uint8_t old = keyState[virtualKey].load(std::memory_order_relaxed);
  keyState[virtualKey].store(uint8_t(toggled ? (old | kToggled) : (old & ~kToggled)),
                             std::memory_order_relaxed);
}

bool IsSystemKey(uint32_t virtualKey, bool altOnly) {
  return altOnly || virtualKey == VK_MENU || virtualKey == VK_F10;
}

// The sign tests read bit 15, so a toggled but released Control does not count as held.
bool AltOnlyHeld() { return GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0; }

void ResetKeyState() {
  for (auto& state : keyState) state.store(0, std::memory_order_relaxed);
}

}  // namespace vxm
