// The store of a value into an object's own entry when the store is all a
// write does (no accessor, no watcher, no named cell in the entry).
#pragma once

#include "core/script/prop_entry.h"
#include "core/script/script_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/script_value.h"

namespace vxm {

// Whether a write under this name may be a plain store: names beginning
// with '_' (clip properties, _parent, the levels) and handlers' names
// ("on...") have roads of their own.
inline bool IsPlainStoreName(ScriptString* name) {
  const uint16_t* units = name != nullptr ? name->Chars() : nullptr;
  return units != nullptr && units[0] != 0 && units[0] != '_' && !(units[0] == 'o' && units[1] == 'n');
}

// value is looked through already; the entry lies in object's entries and
// holds no named cell. Releasing the old value may run a collection.
inline void StorePlainEntryValue(GarbageCollector* gc, ScriptObject* object, PropEntry* entry, ScriptValue value) {
  if (value.Tag() != kTagObject && entry->value.Tag() != kTagObject) {
    // Neither value counted: a plain store through the barrier.
    if (value.Tag() != kTagInt && value.Tag() != kTagSpecial) GcBarrier(gc, object->entries(), value.word);
    entry->value = value;
    return;
  }
  entry->value.AssignField(gc, object->entries(), value);
}

}  // namespace vxm
