/*
 * Installs properties whose reads and writes call natives. Getter and setter share one dispatcher
 * and are told apart by method index alone. The table-based functions look the dispatcher up first
 * and install nothing when the table is unknown; the list form then continues in
 * AddNativePropertiesWith.
 */
#include "builtins/language/native_properties.h"

#include "builtins/language/native_table.h"
#include "core/script/script_object.h"
#include "player/player_core.h"

namespace vxm {

bool AddNativeProperty(PlayerCore& player, ScriptObject* object, const char* name, uint32_t table,
                       uint32_t getterIndex, uint32_t setterIndex, uint32_t flags) {
  NativeDispatcher dispatcher = FindNativeDispatcher(table);
  if (object == nullptr || name == nullptr || dispatcher == nullptr) return false;
  return object->AddNativeAccessor(player, player.InternNarrow(name, 8), dispatcher, getterIndex, setterIndex,
                                   flags);
}

bool AddNativeProperties(PlayerCore& player, ScriptValue value, const char* const* names, uint32_t table,
                         uint32_t firstIndex) {
  NativeDispatcher dispatcher = FindNativeDispatcher(table);
  return dispatcher != nullptr && AddNativePropertiesWith(player, value, names, dispatcher, firstIndex);
}

bool AddNativePropertiesWith(PlayerCore& player, ScriptValue value, const char* const* names,
                             NativeDispatcher accessor, uint32_t firstIndex) {
  ScriptObject* holder = value.IsObject() ? value.Object() : nullptr;
  ScriptObject* prototype = holder != nullptr ? holder->GetPrototype(player) : nullptr;
  // The flag sits on the prototype, so objects sharing it are served by the first call, and a
  // later call is refused even with a different list.
  if (prototype == nullptr || (prototype->flags() & kObjectNativeAccessorsInstalled) != 0) return false;
  // Each name takes two consecutive indices: with firstIndex 10, names[2] gets getter 14 and
  // setter 15. Reordering a list therefore changes which native a name calls.
  for (uint32_t i = 0; names[i] != nullptr && names[i][0] != '\0'; ++i) {
    prototype->AddNativeAccessor(player, player.InternNarrow(names[i], 8), accessor, firstIndex + 2 * i,
                                 firstIndex + 2 * i + 1, 0);
  }
  prototype->SetFlag(kObjectNativeAccessorsInstalled);
  return true;
}

}  // namespace vxm
