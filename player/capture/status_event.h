// The status event of a capture device's object (onStatus): made whole or
// not at all, so that the heap's ceiling never sends one half made.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class Player;

// An object with that code and level "status", held by the value;
// undefined when refused.
ScriptValue NewStatusEvent(Player& player, const char* code);

}  // namespace vxm
