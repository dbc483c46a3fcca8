// The table of clip-event handler names by event bit: 0 "onLoad" .. 16
// "onDragOut", 17 the empty name (a key press has no handler method), 18
// "onConstruct" .. 25 "onLoadInit".
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class Player;

constexpr int kEventNameCount = 26;
constexpr int kKeyPressEvent = 17;

// The interned name at index; undefined outside 0..25.
ScriptValue GetEventName(const Player& player, int index);
// The index of a handler name (the case rule of the current target), or -1.
int FindEventName(const Player& player, ScriptValue name);

}  // namespace vxm
