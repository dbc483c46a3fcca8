#include "player/interpreter/member_site.h"

#include "core/script/script_string.h"

namespace vxm {

namespace {

// The own entry that answers name on object as the general lookup finds it
// (the same search, the same case rule), when nothing but its value
// matters: an entry without an attribute record whose name word is the name
// itself, on an object of the running context that is no activation. Null
// otherwise.
PropEntry* PlainOwnEntry(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive) {
  if (object == nullptr || name.Tag() != kTagName || rt.currentContext == nullptr || !rt.runningIsCurrent() ||
      object->securityContext() != rt.currentContext || rt.boundVariableCount != 0 ||
      (object->flags() & kObjectActivation) != 0) {
    return nullptr;
  }
  PropEntry* entry = caseSensitive ? object->FindSlotCached(name) : object->FindSlot(rt, name, false);
  if (entry == nullptr || entry->nameWord != (name.word & ~uintptr_t{7}) || entry->value.IsCell()) return nullptr;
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

}  // namespace

void KeepMemberRead(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive) {
  PropEntry* entry = nullptr;
  // A super object looks past its own entries.
  if (object != nullptr && object->superLink().word == kUndefinedWord) {
    entry = PlainOwnEntry(rt, object, name, caseSensitive);
  }
  Keep(site, rt, object, entry, name, caseSensitive);
}

void KeepMemberWrite(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name) {
  bool caseSensitive = rt.caseSensitive();
  PropEntry* entry = PlainOwnEntry(rt, object, name, caseSensitive);
  if (entry != nullptr) {
    // Clips (their properties, their bound variables), text-variable
    // objects, arrays and shared-object data do more than store; so do
    // names of handlers and names beginning with '_'.
    const uint16_t* units = entry->NameString()->Chars();
    bool plainName = units != nullptr && units[0] != 0 && units[0] != '_' && !(units[0] == 'o' && units[1] == 'n');
    if (!plainName || object->GetDisplayObject() != nullptr || object->rare().variableName.IsName() ||
        object->classCode() == kClassArray || object->classCode() == kClassSharedObjectData ||
        object->rare().dirtyList != 0) {
      entry = nullptr;
    }
  }
  Keep(site, rt, object, entry, name, caseSensitive);
}

}  // namespace vxm
