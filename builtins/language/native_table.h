// NativeTable: table number -> dispatcher. The table numbers are the
// contract between the class library movie and the natives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/rare_fields.h"
#include "core/script/script_value.h"

namespace vxm {

class PlayerCore;
class ScriptObject;

struct NativeTableEntry {
  uint32_t table;
  NativeDispatcher dispatcher;
};

constexpr size_t kNativeTableSize = 67;
extern const NativeTableEntry kNativeTable[kNativeTableSize];

// The dispatcher of a table number; null when the number is not a table.
NativeDispatcher FindNativeDispatcher(uint32_t table);

// Makes the native function object of (table, index) into *value (a
// constructor also gets a prototype of class Object). *value is left as it
// was when the table number is not in NativeTable or memory runs out.
void CreateNativeFunction(PlayerCore& player, uint32_t table, uint32_t index, bool isConstructor,
                          ScriptValue* value);

// A plain native function object with that dispatcher and native data, put
// on object under name with no attributes; null on failure.
ScriptObject* DefineNativeFunction(PlayerCore& player, ScriptObject* object, const char* name,
                                   NativeDispatcher dispatcher, uintptr_t nativeData);

}  // namespace vxm
