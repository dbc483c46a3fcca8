// Collected arrays of values (argument arrays, register files, constant
// pools) and the reading of a constant pool from action bytes.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class ScriptRuntime;

// n value words on the collected heap, traced, each undefined; null on failure.
ScriptValue* NewValueArray(ScriptRuntime& rt, uint32_t n);

// The names of a constant pool: a little-endian u16 count, then that many
// zero-terminated strings, all within available bytes, interned by the movie
// version's rules. Strings that do not fit leave their entries undefined.
// Returns the pool (null when the count is 0 or on failure) and its count.
ScriptValue* ReadConstantPool(ScriptRuntime& rt, const uint8_t* operands, uint32_t available,
                              int version, uint32_t* count);

}  // namespace vxm
