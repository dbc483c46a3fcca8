#include "player/interpreter/member_site.h"

#include "core/script/plain_store.h"
#include "core/script/script_string.h"

namespace vxm {

namespace {

// The own entry that answers name on object as the general lookup finds it
// (the same search, the same case rule), when nothing but its value
// matters: an entry under the name itself without an attribute record (the
// two attributes its name word may carry, as an array's length does, bear
// on neither reads nor writes), on an object of the running context that is
// no activation. Null otherwise.
PropEntry* PlainOwnEntry(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive) {
  if (object == nullptr || name.Tag() != kTagName || rt.currentContext == nullptr || !rt.runningIsCurrent() ||
      object->securityContext() != rt.currentContext || rt.boundVariableCount != 0 ||
      (object->flags() & kObjectActivation) != 0) {
    return nullptr;
  }
  PropEntry* entry = caseSensitive ? object->FindSlotCached(name) : object->FindSlot(rt, name, false);
  if (entry == nullptr || (entry->nameWord & ~PropEntry::kLowAttrMask) != (name.word & ~uintptr_t{7}) ||
      entry->value.IsCell()) {
    return nullptr;
  }
  return entry;
}

void Keep(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, PropEntry* entry, ScriptValue name,
          bool caseSensitive) {
  if (entry == nullptr) {
    site->epoch = 0;
    return;
  }
  // From now on the object's changes and its death move the epoch.
  object->SetFlag(kObjectInKeptAnswer);
  site->epoch = NameLookupEpoch();
  site->object = object;
  site->entry = entry;
  site->context = rt.currentContext;
  site->nameWord = name.word;
  site->caseSensitive = caseSensitive;
}

// The own entry a read of name finds as the general lookup would, when its
// value is the whole answer.
PropEntry* PlainReadEntry(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive) {
  // A super object looks past its own entries.
  if (object == nullptr || object->superLink().word != kUndefinedWord) return nullptr;
  return PlainOwnEntry(rt, object, name, caseSensitive);
}

// The own entry a write of name stores into, when the store is all the write
// does apart from an array's length.
PropEntry* PlainWriteEntry(ScriptRuntime& rt, ScriptObject* object, ScriptValue name) {
  PropEntry* entry = PlainOwnEntry(rt, object, name, rt.caseSensitive());
  if (entry == nullptr) return nullptr;
  // Clips (their properties, their bound variables), text-variable objects
  // and shared-object data do more than store; so do names of handlers and
  // names beginning with '_'.
  if (!IsPlainStoreName(entry->NameString()) || object->GetDisplayObject() != nullptr || object->rare().variableName.IsName() ||
      object->classCode() == kClassSharedObjectData || object->rare().dirtyList != 0) {
    return nullptr;
  }
  return entry;
}

}  // namespace

void KeepMemberRead(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive) {
  Keep(site, rt, object, PlainReadEntry(rt, object, name, caseSensitive), name, caseSensitive);
}

void KeepMemberWrite(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name) {
  PropEntry* entry = PlainWriteEntry(rt, object, name);
  // An array's length follows the names written into it.
  if (entry != nullptr && object->classCode() == kClassArray) entry = nullptr;
  Keep(site, rt, object, entry, name, rt.caseSensitive());
}

PropEntry* PlainElementReadEntry(ScriptRuntime& rt, ScriptObject* object, int64_t index, bool caseSensitive) {
  ScriptString* name = rt.KeptIndexName(index);
  return name != nullptr ? PlainReadEntry(rt, object, ScriptValue::Name(name), caseSensitive) : nullptr;
}

PropEntry* PlainElementWriteEntry(ScriptRuntime& rt, ScriptObject* object, int64_t index) {
  ScriptString* name = rt.KeptIndexName(index);
  PropEntry* entry = name != nullptr ? PlainWriteEntry(rt, object, ScriptValue::Name(name)) : nullptr;
  if (entry == nullptr || object->classCode() != kClassArray) return entry;
  // Below the length a write leaves the length alone; a length that is no
  // integer would be converted, which may run script.
  PropEntry* length = object->FindSlotForVersion(rt, rt.lengthName());
  if (length == nullptr) return nullptr;
  ScriptValue n = length->value.LookThrough();
  return n.IsInt() && index < n.IntValue() ? entry : nullptr;
}

}  // namespace vxm
