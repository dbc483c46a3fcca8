// Accessor properties whose getter and setter are natives of one table.
#pragma once

#include <cstdint>

#include "core/script/rare_fields.h"
#include "core/script/script_value.h"

namespace vxm {

class PlayerCore;
class ScriptObject;

// Defines name on object with getter (table, getterIndex) and setter
// (table, setterIndex); false when the table is missing or it cannot be made.
bool AddNativeProperty(PlayerCore& player, ScriptObject* object, const char* name, uint32_t table,
                       uint32_t getterIndex, uint32_t setterIndex, uint32_t flags);

// Once per prototype: names (zero-ended strings, the list ended by an empty
// one) get getter firstIndex + 2i and setter firstIndex + 2i + 1 on the
// object that value has as its prototype. False when there is none or it
// already has them.
bool AddNativeProperties(PlayerCore& player, ScriptValue value, const char* const* names, uint32_t table,
                         uint32_t firstIndex);
// The same with an accessor function of its own in place of a table's.
bool AddNativePropertiesWith(PlayerCore& player, ScriptValue value, const char* const* names,
                             NativeDispatcher accessor, uint32_t firstIndex);

}  // namespace vxm
