// A data message from a server names a method of a script object and its
// arguments (AMF0 values). The method runs unless its name is one the
// server may not call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;

// At most this many values of one message are read.
constexpr int kMaxDataMessageValues = 64;

// Reads the values within [bytes, bytes + count) in the target's security
// scope; when the first is a text not in the null-terminated forbidden list
// (ASCII case ignored), calls that method of the target with the others.
// True when a method ran.
bool DispatchDataMessage(Player& player, ScriptObject* target, const uint8_t* bytes, size_t count,
                         const char* const* forbidden);

}  // namespace vxm
