// The reply to a call that a server made of a connection or a stream.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ValueStack;

// "_result", id, null and the result when a handler ran; "_error", id, null
// and a "NetConnection.Call.Failed" error object when none did.
void PushCallReply(Player& player, bool ran, uint32_t id, ScriptValue result, ValueStack* reply);

}  // namespace vxm
