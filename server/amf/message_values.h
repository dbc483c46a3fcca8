// The AMF0 values of one message (a command, a data message, a shared
// object's call), read and written with one reference space; and the data
// message from a server that names a method of a script object and its
// arguments, which runs unless its name is one the server may not call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class AmfSerializer;
class Player;
class ScriptObject;
struct ScriptValue;
class ValueStack;

// Pushes the values within [bytes, bytes + count), at most max, stopping at
// the first that cannot be read.
void ReadMessageValues(Player& player, const uint8_t* bytes, size_t count, int max, ValueStack* values);
// Writes each value in order (references shared, then cleared).
void WriteMessageValues(AmfSerializer& writer, const ScriptValue* values, int count);

// At most this many values of one message are read.
constexpr int kMaxDataMessageValues = 64;

// Reads the values within [bytes, bytes + count) in the target's security
// scope; when the first is a text not in the null-terminated forbidden list
// (ASCII case ignored), calls that method of the target with the others.
// True when a method ran.
bool DispatchDataMessage(Player& player, ScriptObject* target, const uint8_t* bytes, size_t count,
                         const char* const* forbidden);

}  // namespace vxm
