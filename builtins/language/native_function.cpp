// Native function objects: a plain object whose rare fields hold the
// dispatcher of a table and the method index.
#include "builtins/language/native_table.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/player_core.h"

namespace vxm {

namespace {

// Builds script functions backed by native code. The dispatcher and the method index are stored on
// the object itself, so calling it needs no table lookup. CreateNativeFunction finds the
// dispatcher by table number, while DefineNativeFunction is given one and also publishes the
// function as a property. The attributes here keep the constructor and prototype links out of
// enumeration and protected from deletion.
constexpr uint32_t kClassLinkAttributes = kAttrDontEnum | kAttrDontDelete;

ScriptValue ObjectValue(ScriptObject* object) { return ScriptValue::Tagged(object, kTagObject); }

}  // namespace

void CreateNativeFunction(PlayerCore& player, uint32_t table, uint32_t index, bool isConstructor,
                          ScriptValue* value) {
  for (const NativeTableEntry& entry : kNativeTable) {
    if (entry.table != table) continue;
    ScriptObject* function = NewScriptObject(player, 4);
    // When this fails *value is not touched, so a caller can tell by presetting it.
    if (function == nullptr) continue;
    if (isConstructor) {
      ScriptObject* prototype = NewScriptObject(player, 4);
      if (prototype != nullptr) {
        player.SetObjectClassByName(prototype, "Object", false);
        // The two objects refer to each other: prototype.constructor is the function and
        // function.prototype is the prototype. If the prototype cannot be made, the function is
        // still delivered without these links.
        prototype->PutProperty(player, player.InternNarrow("constructor", 8), ObjectValue(function),
                               kClassLinkAttributes);
        function->PutProperty(player, player.InternNarrow("prototype", 8), ObjectValue(prototype),
                              kClassLinkAttributes);
      }
    }
    function->SetNativeDispatcher(entry.dispatcher);
    function->SetNativeData(index);
    player.SetObjectClassByName(function, "Function", true);
    *value = ObjectValue(function);
  }
}

ScriptObject* DefineNativeFunction(PlayerCore& player, ScriptObject* object, const char* name,
                                   NativeDispatcher dispatcher, uintptr_t nativeData) {
  ScriptObject* function = NewScriptObject(player, 4);
  if (function == nullptr || object == nullptr) return nullptr;
  function->SetNativeDispatcher(dispatcher);
  function->SetNativeData(nativeData);
  // Tested only after the dispatcher is set, and before the object becomes visible to scripts
  // under name.
  if (!function->IsFunction()) return nullptr;
  if (object->PutProperty(player, player.InternNarrow(name, 8), ObjectValue(function), 0) == nullptr) {
    return nullptr;
  }
  return function;
}

}  // namespace vxm
