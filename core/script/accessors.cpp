// Getters and setters (addProperty), watchers (watch, unwatch) and the calls
// that run them.
#include "core/script/accessors.h"

#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {
namespace {

// Gives the string behind a name value, or null when the value is no name once looked through. The
// public methods below treat null as a refusal and change nothing.
ScriptString* NameOf(ScriptValue name) {
  name = name.LookThrough();
  return name.Tag() == kTagName ? name.String() : nullptr;
}

}  // namespace

// The zeroed memory starts nesting and busy at 0. Undefined marks a part of the record as not set:
// Unwatch tests the getter for it, RemoveAccessors the watch callback.
AccessorRecord* AccessorRecord::Make(GarbageCollector* gc) {
  auto* record = static_cast<AccessorRecord*>(
      gc->Alloc(sizeof(AccessorRecord), kGcZero | kGcTraced));
  if (record == nullptr) return nullptr;
  record->watchCallback.SetUndefined();
  record->watchData.SetUndefined();
  record->getter.SetUndefined();
  record->setter.SetUndefined();
  return record;
}

void AccessorRecord::Store(GarbageCollector* gc, ScriptValue* field, ScriptValue value) {
  field->AssignField(gc, this, value);
}

AccessorTable* AccessorTable::Make(GarbageCollector* gc) {
  AccessorTable* table = GcMake<AccessorTable>(gc);
  // A table whose slots could not be set up is dropped here, so callers get either a working table
  // or null.
  if (table == nullptr || !table->Init(gc, kInitialSlots)) return nullptr;
  return table;
}

AccessorRecord* AccessorTable::FindRecord(ScriptString* name, bool caseSensitive) const {
  ScriptValue v;
  if (!Find(name, &v, caseSensitive)) return nullptr;
  // The map's value word is the record's address, as InsertRecord stored it. It is no script value
  // and must not be used as one.
  return reinterpret_cast<AccessorRecord*>(v.word);
}

namespace {

// Whether s names the shared `arguments` accessor of object.
bool IsSharedArguments(ScriptRuntime& rt, const ScriptObject* object, ScriptString* s, bool caseSensitive) {
  return (object->flags() & kObjectSharedArguments) != 0 &&
         ScriptValue::IsSameObject(ScriptValue::Name(s), rt.argumentsName(), caseSensitive);
}

}  // namespace

AccessorRecord* ScriptObject::FindAccessorRecord(ScriptRuntime& rt, ScriptValue name) {
  ScriptString* s = NameOf(name);
  if (s == nullptr) return nullptr;
  // The shared record is asked for first because such an object has no table of its own:
  // ShareArgumentsAccessor refuses an object with a table, and EnsureTable clears the flag before
  // it sets one.
  if (IsSharedArguments(rt, this, s, rt.caseSensitive())) return rt.SharedArgumentsRecord();
  if (rare_->accessors == nullptr) return nullptr;
  return rare_->accessors->FindRecord(s, rt.caseSensitive());
}

// Works only on an object without accessors whose arguments property already exists. The flags are
// set last, so a failure leaves the object unshared.
bool ScriptObject::ShareArgumentsAccessor(ScriptRuntime& rt) {
  if ((flags_ & kObjectHasAccessors) != 0 || rare_->accessors != nullptr) return false;
  PropEntry* entry = FindSlotForVersion(rt, rt.argumentsName());
  if (entry == nullptr || !entry->SetAttributes(rt.collector(), entries_, kAttrAccessor, MovesNameLookups())) {
    return false;
  }
  SetFlag(kObjectHasAccessors | kObjectSharedArguments);
  return true;
}

namespace {

// The object's own accessor table, made when missing; an object that shared
// the `arguments` record gets its own copy of it first, so that a change
// reaches this object only.
AccessorTable* EnsureTable(ScriptRuntime& rt, ScriptObject* object) {
  if ((object->flags() & kObjectSharedArguments) != 0) {
    AccessorRecord* shared = rt.SharedArgumentsRecord();
    object->ClearFlag(kObjectSharedArguments);
    AccessorTable* table = AccessorTable::Make(rt.collector());
    AccessorRecord* own = AccessorRecord::Make(rt.collector());
    if (table == nullptr || own == nullptr || shared == nullptr) return nullptr;
    object->SetAccessorTable(table);
    // Reads the table back and goes on only if it is really in place, since the record below is
    // reachable only through it.
    if (object->rare().accessors != table) return nullptr;
    // Only getter and setter are copied; the watcher fields of the new record stay undefined.
    own->Store(rt.collector(), &own->getter, shared->getter);
    own->Store(rt.collector(), &own->setter, shared->setter);
    if (!table->InsertRecord(rt.argumentsName().String(), own, rt.caseSensitive())) return nullptr;
    return table;
  }
  if (AccessorTable* table = object->rare().accessors) return table;
  AccessorTable* table = AccessorTable::Make(rt.collector());
  if (table == nullptr) return nullptr;
  object->SetAccessorTable(table);
  return object->rare().accessors;
}

bool IsFunctionValue(ScriptRuntime& rt, ScriptValue v) {
  ScriptObject* object = rt.ToObject(v);
  return object != nullptr && object->IsFunction();
}

}  // namespace

// The getter must be a function; the setter may also be null. Both are checked before anything
// changes, so a refused argument creates no property.
bool ScriptObject::AddGetterSetter(ScriptRuntime& rt, ScriptValue name, ScriptValue getter,
                                   ScriptValue setter, uint32_t attributes) {
  ScriptString* s = NameOf(name);
  if (s == nullptr || !IsFunctionValue(rt, getter)) return false;
  if (!setter.IsNull() && !IsFunctionValue(rt, setter)) return false;
  name = ScriptValue::Name(s);
  PropEntry* entry = FindSlotForVersion(rt, name);
  if (entry == nullptr) {
    // The accessor attribute sits on the property's entry, so a missing property is first created
    // with an undefined value.
    entry = PutProperty(rt, name, ScriptValue::Undefined(), kAttrAddProperty);
    if (entry == nullptr) return false;
  }
  GarbageCollector* gc = rt.collector();
  if (!entry->SetAttributes(gc, entries_, attributes | kAttrAccessor, MovesNameLookups())) return false;
  AccessorTable* table = EnsureTable(rt, this);
  if (table == nullptr) return false;
  bool caseSensitive = rt.caseSensitive();
  // A record that Watch made earlier for this name is reused, so its callback and data survive;
  // only getter and setter are replaced.
  AccessorRecord* record = table->FindRecord(s, caseSensitive);
  if (record == nullptr) {
    record = AccessorRecord::Make(gc);
    if (record == nullptr || !table->InsertRecord(s, record, caseSensitive)) return false;
  }
  record->Store(gc, &record->getter, getter);
  record->Store(gc, &record->setter, setter);
  SetFlag(kObjectHasAccessors);
  return true;
}

// Both functions get the same dispatcher and differ only in their native data, getterIndex or
// setterIndex, by which the dispatcher can tell them apart.
bool ScriptObject::AddNativeAccessor(ScriptRuntime& rt, ScriptValue name,
                                     NativeDispatcher dispatcher, uintptr_t getterIndex,
                                     uintptr_t setterIndex, uint32_t attributes) {
  ScriptObject* getter = NewScriptObject(rt, 4);
  ScriptObject* setter = NewScriptObject(rt, 4);
  if (getter == nullptr || setter == nullptr) return false;
  getter->SetNativeDispatcher(dispatcher);
  getter->SetNativeData(getterIndex);
  setter->SetNativeDispatcher(dispatcher);
  setter->SetNativeData(setterIndex);
  ScriptValue g;
  ScriptValue s;
  g.SetObject(rt, getter);
  s.SetObject(rt, setter);
  return AddGetterSetter(rt, name, g, s, attributes);
}

bool ScriptObject::Watch(ScriptRuntime& rt, ScriptValue name, ScriptValue callback,
                         ScriptValue data, bool caseSensitive) {
  ScriptString* s = NameOf(name);
  if (s == nullptr || !IsFunctionValue(rt, callback)) return false;
  name = ScriptValue::Name(s);
  AccessorTable* table = EnsureTable(rt, this);
  if (table == nullptr) return false;
  GarbageCollector* gc = rt.collector();
  // Watching a name again replaces its callback and data in the same record and leaves a getter or
  // setter there untouched.
  AccessorRecord* record = table->FindRecord(s, caseSensitive);
  if (record == nullptr) {
    record = AccessorRecord::Make(gc);
    if (record == nullptr || !table->InsertRecord(s, record, caseSensitive)) return false;
  }
  record->Store(gc, &record->watchCallback, callback);
  record->Store(gc, &record->watchData, data);
  // The property need not exist: the record is kept under the name anyway, and the result is true
  // with or without an entry to mark.
  if (PropEntry* entry = FindSlot(rt, name, caseSensitive)) {
    entry->SetAttributes(gc, entries_, kAttrAccessor);
  }
  return true;
}

bool ScriptObject::Unwatch(ScriptRuntime& rt, ScriptValue name) {
  ScriptString* s = NameOf(name);
  AccessorTable* table = rare_->accessors;
  if (s == nullptr || table == nullptr) return false;
  bool caseSensitive = rt.caseSensitive();
  AccessorRecord* record = table->FindRecord(s, caseSensitive);
  // A name with a getter cannot be unwatched: the record stays whole and the result is false.
  if (record == nullptr || !record->getter.IsUndefined()) return false;
  if (PropEntry* entry = FindSlotForVersion(rt, ScriptValue::Name(s))) {
    entry->ClearAttributes(kAttrAccessor);
  }
  // With no getter, the watcher was the record's only use. The counted stores let go of callback
  // and data before the table drops the record.
  record->Store(rt.collector(), &record->watchCallback, ScriptValue::Undefined());
  record->Store(rt.collector(), &record->watchData, ScriptValue::Undefined());
  table->Remove(s, caseSensitive);
  return true;
}

void ScriptObject::RemoveAccessors(ScriptRuntime& rt, ScriptValue name) {
  ScriptString* s = NameOf(name);
  if (s != nullptr && IsSharedArguments(rt, this, s, rt.caseSensitive())) {
    // The shared record stays as it is: this object stops using it.
    ClearFlag(kObjectSharedArguments);
    if (PropEntry* entry = FindSlotForVersion(rt, ScriptValue::Name(s))) entry->ClearAttributes(kAttrAccessor);
    return;
  }
  AccessorTable* table = rare_->accessors;
  if (s == nullptr || table == nullptr) return;
  bool caseSensitive = rt.caseSensitive();
  AccessorRecord* record = table->FindRecord(s, caseSensitive);
  if (record == nullptr) return;
  GarbageCollector* gc = rt.collector();
  record->Store(gc, &record->getter, ScriptValue::Undefined());
  record->Store(gc, &record->setter, ScriptValue::Undefined());
  // A watched name keeps its record and the entry's accessor attribute. With the getter now
  // undefined, a later Unwatch succeeds and removes both.
  if (record->watchCallback.IsUndefined()) {
    if (PropEntry* entry = FindSlotForVersion(rt, ScriptValue::Name(s))) {
      entry->ClearAttributes(kAttrAccessor);
    }
    table->Remove(s, caseSensitive);
  }
}

// Runs the watcher before a value is stored and replaces the value with the callback's result. On
// an early return the value stays as it was. Nesting is tested before it is raised: at 64 the call
// still runs and makes it 65, at 65 it is refused.
void ScriptObject::CallWatcher(ScriptRuntime& rt, AccessorRecord* record, PropEntry* entry,
                               ScriptValue* value, bool created) {
  if (record == nullptr || record->busy != 0 || record->nesting > kMaxAccessorNesting) return;
  ScriptObject* callback = rt.ToObject(record->watchCallback);
  if (callback == nullptr) return;
  ScriptValue name = entry->GetName();
  ScriptValue old = entry->value.LookThrough();
  if (created && old.IsUndefined()) {
    // A property being created shows the value it inherits as its old value.
    ScriptObject* proto = GetPrototype(rt);
    for (int steps = 0; proto != nullptr; ++steps) {
      // Bounds the walk, as a prototype chain may loop. At the limit the abort flag is set and old
      // stays undefined, but the callback is still called.
      if (steps >= kMaxPrototypeSteps) {
        rt.abortFlag = true;
        break;
      }
      if (PropEntry* inherited = proto->FindSlotForVersion(rt, name)) {
        old = inherited->value.LookThrough();
        break;
      }
      proto = proto->GetPrototype(rt);
    }
  }
  // The callback's arguments in order: name, old value, new value, watch data. The entry is not
  // touched after this point, so the callback may change the object's properties.
  ScriptValue args[4] = {name, old, value->LookThrough(), record->watchData.LookThrough()};
  // Below version 7 a record's watcher cannot re-enter itself; from 7 it can, up to the nesting
  // limit. The answer is kept so that the mark set before the call is the one undone after it.
  bool below7 = rt.currentVersion() < 7;
  if (below7) {
    record->busy = 1;
  } else {
    ++record->nesting;
  }
  // A callback that returns nothing thus makes the assigned value undefined.
  ScriptValue result = ScriptValue::Undefined();
  rt.CallFunction(callback, this, args, 4, &result);
  if (below7) {
    record->busy = 0;
  } else {
    --record->nesting;
  }
  *value = result.LookThrough();
}

}  // namespace vxm
