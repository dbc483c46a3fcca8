// The kept answer of one member read or write instruction in a pre-decoded
// stretch: the object it found last, the own entry that held the member,
// and what made that entry the whole answer (no attribute record, so no
// getter, setter, watcher, hiding or read-only bit; an object of the running
// context without a super link; no text field showing variables). Every
// change that could make another entry or another road answer moves the
// name-lookup epoch (entries added, removed, moved or given attributes,
// objects destroyed, contexts and super links set, names swept), so a kept
// answer holds only while the epoch it was made in stands. Activations move
// the epoch only in part and are never kept.
#pragma once

#include <cstdint>

#include "core/script/name_lookup_epoch.h"
#include "core/script/object_ref.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_value.h"

namespace vxm {

struct MemberSite {
  uint64_t epoch = 0;  // 0: nothing kept
  const ScriptObject* object = nullptr;
  PropEntry* entry = nullptr;
  const SecurityContext* context = nullptr;
  uintptr_t nameWord = 0;     // the member's interned name, as the stack holds it
  bool caseSensitive = false;  // the case rule the answer was found with
};

// The object a member instruction's operand stands for when that needs no
// conversion and no check beyond the kept answer's own: an object, or a clip
// reference whose object still lives. Null otherwise.
inline ScriptObject* PlainMemberObject(ScriptValue v) {
  if (v.Tag() == kTagObject) return reinterpret_cast<ScriptObject*>(v.GetPointer());
  if (v.Tag() == kTagClipRef) return static_cast<ObjectRef*>(v.GetPointer())->target();
  return nullptr;
}

// The kept entry when the site's answer holds for object and name under the
// case rule; else null.
inline PropEntry* MemberSiteEntry(const MemberSite& site, const ScriptRuntime& rt, const ScriptObject* object,
                                  ScriptValue name, bool caseSensitive) {
  if (site.object != object || site.nameWord != name.word || site.epoch != NameLookupEpoch() ||
      site.caseSensitive != caseSensitive || site.context != rt.currentContext || !rt.runningIsCurrent() ||
      rt.boundVariableCount != 0) {
    return nullptr;
  }
  // A named cell may have come with a text field that is gone again.
  return site.entry->value.IsCell() ? nullptr : site.entry;
}

// A write also needs an object whose writes report to nobody: not an array
// (its length follows), not shared-object data.
inline PropEntry* MemberWriteSiteEntry(const MemberSite& site, const ScriptRuntime& rt, const ScriptObject* object,
                                       ScriptValue name) {
  PropEntry* entry = MemberSiteEntry(site, rt, object, name, rt.caseSensitive());
  if (entry == nullptr || object->classCode() == kClassArray || object->classCode() == kClassSharedObjectData ||
      object->rare().dirtyList != 0) {
    return nullptr;
  }
  return entry;
}

// Keeps the answer a member read of name on object is about to get (read
// with the case rule given), when that answer is an own entry with nothing
// around it; else empties the site.
void KeepMemberRead(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name, bool caseSensitive);
// The same for a member write: the entry a write would store into, when the
// store is all it would do (a plain object, a name that is neither a
// handler's nor one beginning with '_').
void KeepMemberWrite(MemberSite* site, ScriptRuntime& rt, ScriptObject* object, ScriptValue name);

// Elements: a member read or write whose name operand is an integer, as in
// a[i]. The index's name, when the runtime has kept it, and the own entry
// it names answer as a kept answer would, found afresh at each access since
// the index changes from turn to turn. Null when the general road must run.
PropEntry* PlainElementReadEntry(ScriptRuntime& rt, ScriptObject* object, int64_t index, bool caseSensitive);
// A write also needs an index below an array's length (an integer), so that
// the length stays as it is.
PropEntry* PlainElementWriteEntry(ScriptRuntime& rt, ScriptObject* object, int64_t index);

}  // namespace vxm
