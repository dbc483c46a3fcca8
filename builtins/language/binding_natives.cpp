// The natives through which the class library binds names to native
// tables: XSnative/XSconstructor, XSSetNative/XSSetNativeAccessor and
// XSSetPropFlags.
#include <cstring>

#include "builtins/language/name_list.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/player.h"

namespace vxm {

// Needs exactly two arguments, the table and the index within it. Both are cut to whole numbers
// first, so 300.9 means table 300.
void NativeEntryDispatcher(NativeCall* call) {
  if (call->argc != 2) return;
  Player& player = *call->player;
  double table = TruncateTowardZeroSafe(ValueToNumber(player, call->argv[0]));
  double index = TruncateTowardZeroSafe(ValueToNumber(player, call->argv[1]));
  // Written as a negated range test so that NaN is turned away too. The casts below need values
  // that fit 32 bits, since converting a double outside that range is undefined in C++.
  if (!(table >= 0 && table <= 4294967295.0) || !(index >= 0 && index <= 4294967295.0)) return;
  ScriptValue function = ScriptValue::Undefined();
  CreateNativeFunction(player, static_cast<uint32_t>(table), static_cast<uint32_t>(index),
                       call->methodIndex == 1, &function);
  call->result = function.LookThrough();
}

// Binds the listed names to consecutive indices of one table, starting at the fourth argument or
// 0. Starting at 5, three names get 5, 6 and 7; with accessors the first name gets getter 5 and
// setter 6, the second 7 and 8.
void XSSetNative(NativeCall* call) {
  if (call->argc < 3) return;
  Player& player = *call->player;
  ScriptObject* object = ToObject(player, call->argv[0]);
  if (object == nullptr) return;
  auto table = static_cast<uint32_t>(ValueToInt32(player, call->argv[1]));
  char* names = ValueToCString(player, call->argv[2]);
  if (names == nullptr) return;
  int32_t next = call->argc >= 4 ? ValueToInt32(player, call->argv[3]) : 0;
  bool accessors = call->methodIndex == 1;
  ForEachListName(names, true, [&](const char* name, uint32_t attributes) {
    // Counting is done unsigned, so stepping past the largest index wraps instead of overflowing a
    // signed integer.
    auto index = static_cast<uint32_t>(next);
    ScriptValue key = player.InternCString(name);
    if (!accessors) {
      ScriptValue function = ScriptValue::Undefined();
      CreateNativeFunction(player, table, index, false, &function);
      object->PutProperty(player, key, function, attributes);
      next = static_cast<int32_t>(index + 1);
      // Leaves the lambda only; the walk through the list goes on with the next name.
      return;
    }
    ScriptValue getter = ScriptValue::Undefined();
    ScriptValue setter = ScriptValue::Undefined();
    CreateNativeFunction(player, table, index, false, &getter);
    CreateNativeFunction(player, table, index + 1, false, &setter);
    object->AddGetterSetter(player, key, getter, setter, attributes);
    next = static_cast<int32_t>(index + 2);
  });
  MemFree(names);
}

// Changes attribute bits on the object's own entries, either all that the iterator yields or those
// named in a list. The third argument holds the bits to set, the optional fourth those to clear.
void XSSetPropFlags(NativeCall* call) {
  if (call->argc < 3) return;
  Player& player = *call->player;
  ScriptObject* object = ToObject(player, call->argv[0]);
  if (object == nullptr) return;
  auto set = static_cast<uint32_t>(ValueToInt32(player, call->argv[2]));
  auto clear = call->argc >= 4 ? static_cast<uint32_t>(ValueToInt32(player, call->argv[3])) : 0u;
  // Only the low 16 bits count here: a set value of 0x10000 with nothing to clear is treated as no
  // change.
  if ((set & 0xFFFFu) == 0 && (clear & 0xFFFFu) == 0) {
    // Kept as movies see it: no attribute changes, "length" becomes 0.
    object->SetLength(player, 0, true);
    return;
  }
  GarbageCollector* gc = player.collector();
  auto change = [&](PropEntry* entry) {
    // Clearing comes first, so a bit given in both masks ends up set.
    entry->ClearAttributes(clear);
    entry->SetAttributes(gc, object->entries(), set);
  };
  // A null in place of the names selects the whole object.
  if (call->argv[1].IsNull()) {
    PropIterator it;
    it.Init(object, false);
    while (PropEntry* entry = it.Next()) change(entry);
    return;
  }
  char* names = ValueToCString(player, call->argv[1]);
  if (names == nullptr) return;
  ForEachListName(names, false, [&](const char* name, uint32_t) {
    ScriptValue key = player.InternCString(name);
    // A name without a slot on the object is skipped and no property is created for it. Whether
    // case matters in the lookup follows the player's setting.
    if (PropEntry* entry = object->FindSlot(player, key, player.caseSensitive())) change(entry);
  });
  MemFree(names);
}

}  // namespace vxm
