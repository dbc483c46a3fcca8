// What scripts ask of the input state: the pointer position and whether a
// key is held or toggled while the window has the keyboard focus.
#include "platform/window/virtual_keys.h"
#include "player/player.h"

namespace vxm {

bool Player::GetPointerPosition(SPoint* devicePixels) const {
  *devicePixels = input.pointer;
  return true;
}

bool Player::IsKeyDown(uint32_t virtualKey) { return HasFocus() && GetKeyState(virtualKey) < 0; }

bool Player::IsKeyToggled(uint32_t virtualKey) { return HasFocus() && (GetKeyState(virtualKey) & 1) != 0; }

}  // namespace vxm
