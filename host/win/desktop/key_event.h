// The key record the host hands to the player, built from a virtual key
// (key down and up) or from a character, with the modifier state of the
// window thread.
#pragma once

#include <cstdint>

#include "player/input/key_event.h"

namespace vxm {

// The character of a character key, with Shift and Caps Lock applied.
uint32_t VirtualKeyToChar(uint32_t virtualKey);
// The character on the same key with Shift held, on a US keyboard layout.
uint32_t ShiftedUsChar(uint32_t character);

}  // namespace vxm
