/*
 * Resolves a property name to a value by walking an object's prototype chain. The public functions
 * settle how names compare and end in Lookup, which answers a plain own entry at once and hands
 * other cases to LookupWalk. At each object the walk tries the own entries, then the clip and
 * text-variable answers, then moves to the prototype. Getters and a remembered __resolve handler
 * run script through CallForValue, so a read can have side effects.
 */
#include "core/script/member_lookup.h"

#include "core/script/accessors.h"
#include "core/script/conversions.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {

namespace {

struct TwinRules {
  bool caseSensitive;
};

// The below-8 test stands before the case check, so it also applies to exact lookups; the other
// three bits are ignored there. For example, an entry with kAttrHiddenBelow7 read under version 6
// is hidden from GetMember but visible to GetMemberCaseSensitive.
bool HiddenFor(uint32_t attributes, int version, bool caseSensitive) {
  if ((attributes & kAttrHiddenBelow8) && version < 8) return true;
  if (caseSensitive) return false;
  if ((attributes & kAttrHiddenBelow7) && version < 7) return true;
  if ((attributes & kAttrHiddenBelow6) && version < 6) return true;
  if ((attributes & kAttrHiddenUntilStored) && version >= 6) return true;
  return false;
}

// Compares string objects by address, never by text. Without case sensitivity each side is
// replaced by its twin, and a string without one stands for itself, so two spellings match when
// they share a twin.
bool SameName(ScriptRuntime& rt, ScriptValue a, ScriptValue b, bool caseSensitive) {
  if (!a.IsStringOrName() || !b.IsStringOrName()) return false;
  ScriptString* x = a.String();
  ScriptString* y = b.String();
  if (x == y) return true;
  if (caseSensitive) return false;
  ScriptString* tx = x->twin() != nullptr ? x->twin() : x;
  ScriptString* ty = y->twin() != nullptr ? y->twin() : y;
  (void)rt;
  return tx == ty;
}

// Calls fn (made an object) with thisObject and the arguments; the result or
// undefined.
ScriptValue CallForValue(ScriptRuntime& rt, ScriptValue fn, ScriptObject* thisObject,
                         const ScriptValue* args, int argc) {
  ScriptObject* function = ToObject(rt, fn);
  ScriptValue result = ScriptValue::Undefined();
  // A set abort flag keeps further script from starting; the caller then sees undefined, as it
  // does when the call fails.
  if (function == nullptr || rt.abortFlag) return result;
  if (!rt.CallFunction(function, thisObject, args, argc, &result)) return ScriptValue::Undefined();
  return result;
}

ScriptValue ReadThroughGetter(ScriptRuntime& rt, ScriptObject* holderObject, PropEntry* entry,
                              ScriptValue name, ScriptObject* getterThis) {
  // The stored value is the fallback whenever the getter can't run: no record, no getter, or one
  // already running too deep.
  ScriptValue stored = entry->value.LookThrough();
  if (!entry->HasAccessorRecord()) return stored;
  AccessorRecord* record = holderObject->FindAccessorRecord(rt, name);
  if (record == nullptr || record->getter.IsUndefined() || record->busy ||
      record->nesting > kMaxGetterNesting) {
    return stored;
  }
  // From version 7 a getter may re-enter itself up to the nesting limit: it still starts at a
  // nesting of 64 and is refused at 65. Below 7 the busy mark refuses the first re-entry, so a
  // getter that reads its own property gets the stored value. The choice is kept in a local so
  // that the field changed before the call is the one restored after it.
  bool counted = rt.rulesVersion() >= 7;
  if (counted) {
    ++record->nesting;
  } else {
    record->busy = 1;
  }
  ScriptValue result = CallForValue(rt, record->getter, getterThis, nullptr, 0);
  if (counted) {
    --record->nesting;
  } else {
    record->busy = 0;
  }
  return result;
}

// A clip variable that is read while text fields are bound becomes a named
// cell carrying its absolute variable path, so that a later `scroll` lookup
// finds the field. Making the path may allocate: the entry is found again.
PropEntry* TagClipVariable(ScriptRuntime& rt, ScriptObject* object, PropEntry* entry,
                           ScriptValue name, bool caseSensitive) {
  // Nothing to tag without bound text fields, on an object that is no clip, or when the value
  // already sits in a cell.
  if (rt.boundVariableCount == 0 || entry->value.IsCell() || object->GetDisplayObject() == nullptr) {
    return entry;
  }
  ScriptValue path = rt.ValueVariablePath(object, name);
  if (!path.IsName()) return entry;
  entry = caseSensitive ? object->FindSlotCached(name) : object->FindSlot(rt, name, false);
  // The entry may be gone after the path was made; LookupWalk then reports the name as not found.
  if (entry == nullptr) return nullptr;
  entry->value.StoreNamed(rt, object->entries(), path);
  return entry;
}

// The walk. searched: the object's own entries were searched already (by
// Lookup, for an object of the running context without a super link) and
// gave nothing.
int LookupWalk(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, ScriptValue* out, int flags,
               ScriptObject** holder, bool caseSensitive, bool searched) {
  int version = rt.rulesVersion();
  // Getters and __resolve run with the object the lookup started from as their this, not with the
  // prototype that holds them.
  ScriptObject* getterThis = object;
  // A super object walks one prototype further per super link.
  if (object->HasSuperLink()) {
    // Follows the super links to the real object, then climbs one prototype more than there were
    // links. With one link, links is 1 and the second loop runs for i = 0 and 1, so the search
    // starts two prototypes above the real object, while getters still get the real object as
    // this. The bound ends a cycle of links.
    int links = 0;
    ScriptObject* real = object;
    while (links <= kMaxPrototypeSteps) {
      ScriptObject* next = real->GetSuperLinkObject();
      if (next == nullptr) break;
      real = next;
      ++links;
    }
    getterThis = real;
    object = real;
    for (int i = 0; i <= links; ++i) {
      object = object->GetPrototype(rt);
      if (object == nullptr) return 0;
    }
  }
  // Old-movie mode counts only for lookups that ignore case; an exact lookup walks the whole chain
  // even then.
  bool oldMode = !caseSensitive && rt.oldMovieMode;
  ScriptObject* previous = nullptr;
  ScriptValue resolve = ScriptValue::Undefined();
  bool resolveSeen = false;
  ScriptObject* current = object;
  for (int steps = 0;; ++steps) {
    // A chain this long is taken for endless, for example a prototype cycle. The abort flag also
    // stops CallForValue from starting more script.
    if (steps > kMaxPrototypeSteps) {
      rt.abortFlag = true;
      return 0;
    }
    // An object of the running context is reachable without asking.
    bool access = (current->securityContext() == rt.currentContext && rt.currentContext != nullptr) ||
                  MayReach(rt, current, 1);
    if (access) {
      PropEntry* entry = nullptr;
      if (!searched) {
        entry = caseSensitive ? current->FindSlotCached(name) : current->FindSlot(rt, name, false);
      }
      // The flag describes the first object only; from the second one on, own entries must be
      // searched here.
      searched = false;
      if (entry != nullptr) {
        // previous is still null on the first object, so a property found there leaves *holder as
        // the caller set it.
        if (holder != nullptr && previous != nullptr && rt.currentVersion() > 6) {
          *holder = previous;
        }
        // Most entries carry no attribute record: nothing hides them, no
        // getter runs, and without bound text fields nothing is tagged.
        if (!entry->HasRecord() && rt.boundVariableCount == 0) {
          *out = (flags & kLookupKeepCell) != 0 ? entry->value : entry->value.LookThrough();
          return 1;
        }
        // A hidden entry is treated as missing: control falls through to the clip lookup and the
        // prototypes, where a visible entry of the same name may answer.
        if (!HiddenFor(entry->GetAttributes(), version, caseSensitive)) {
          entry = TagClipVariable(rt, current, entry, name, caseSensitive);
          if (entry == nullptr) return 0;
          // A cell is handed out only without an accessor record, since otherwise the getter's
          // result has to win over the stored value.
          if ((flags & kLookupKeepCell) != 0 && entry->value.IsCell() && !entry->HasAccessorRecord()) {
            *out = entry->value;
          } else {
            *out = ReadThroughGetter(rt, current, entry, name, getterThis);
          }
          return 1;
        }
      } else if (holder != nullptr) {
        previous = current;
      }
    }
    void* clip = current->GetDisplayObject();
    if (clip != nullptr && !oldMode) {
      // An answer of 0 or 1 is final; a negative one lets the walk go on. Own entries come first,
      // so a visible own property shadows a special clip name.
      int answer = rt.ClipMember(current, name, access, caseSensitive, out);
      if (answer >= 0) return answer;
    }
    if (current->rare().variableName.IsName() && rt.boundVariableCount != 0) {
      int answer = rt.TextVariableMember(current, name, access, out);
      if (answer >= 0) return answer;
    }
    // Old movies stop at the first object: no prototype, __proto__ or __resolve is consulted.
    if (oldMode) return 0;
    if (!access) {
      *out = ScriptValue::Undefined();
      // Returning here instead of leaving the loop also skips a __resolve handler remembered from
      // an earlier object.
      return 0;
    }
    // The handler nearest to the start wins. It is only remembered here, because a later prototype
    // may still hold the name.
    if ((flags & kLookupResolve) && !resolveSeen) {
      if (PropEntry* r = current->FindResolveSlot(rt)) {
        resolve = r->value.LookThrough();
        resolveSeen = true;
      }
    }
    ScriptObject* next = current->GetPrototype(rt);
    // A clip without a prototype may be given a default class at this point, so the prototype is
    // read a second time.
    if (next == nullptr && clip != nullptr && rt.GiveClipDefaultClass(current)) {
      next = current->GetPrototype(rt);
    }
    if (next == nullptr) break;
    // Tested after the own entries, so an own property of that name takes precedence. An object
    // without a prototype has left the loop already and gives no __proto__ value.
    if (version >= 6 && SameName(rt, name, rt.protoName(), caseSensitive)) {
      *out = ScriptValue::Tagged(next, kTagObject);
      return 1;
    }
    current = next;
  }
  // The whole chain lacked the name: the handler is called with the name as its only argument, and
  // its result counts as found even if it is undefined.
  if (resolveSeen) {
    *out = CallForValue(rt, resolve, getterThis, &name, 1);
    return 1;
  }
  return 0;
}

// The common case first: an own entry without an attribute record on an
// object of the running context.
int Lookup(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, ScriptValue* out, int flags,
           ScriptObject** holder, bool caseSensitive) {
  if (object == nullptr) return 0;
  name = name.LookThrough();
  // The short path needs an object of the running context without a super link; otherwise access
  // checks or super stepping must come first.
  if (object->securityContext() != rt.currentContext || rt.currentContext == nullptr ||
      object->superLink().word != kUndefinedWord) {
    return LookupWalk(rt, object, name, out, flags, holder, caseSensitive, false);
  }
  PropEntry* entry = caseSensitive ? object->FindSlotCached(name) : object->FindSlot(rt, name, false);
  // The own entries have just been searched in vain, so the walk is told not to search them again.
  if (entry == nullptr) return LookupWalk(rt, object, name, out, flags, holder, caseSensitive, true);
  if (!entry->HasRecord() && rt.boundVariableCount == 0) {
    *out = (flags & kLookupKeepCell) != 0 ? entry->value : entry->value.LookThrough();
    return 1;
  }
  // An entry exists but may be hidden, have a getter or need tagging. The walk finds it again and
  // applies those rules.
  return LookupWalk(rt, object, name, out, flags, holder, caseSensitive, false);
}

}  // namespace

int GetMember(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, ScriptValue* out,
              int flags, ScriptObject** holder) {
  return Lookup(rt, object, name, out, flags, holder, false);
}

int GetMemberCaseSensitive(ScriptRuntime& rt, ScriptObject* object, ScriptValue name,
                           ScriptValue* out, int flags, ScriptObject** holder) {
  return Lookup(rt, object, name, out, flags, holder, true);
}

int GetMemberForTarget(ScriptRuntime& rt, ScriptObject* object, ScriptValue name,
                       ScriptValue* out, int flags, ScriptObject** holder) {
  return Lookup(rt, object, name, out, flags, holder, rt.caseSensitive());
}

int GetMemberByCName(ScriptRuntime& rt, ScriptObject* object, const char* name, ScriptValue* out,
                     int flags, ScriptObject** holder) {
  ScriptValue interned = rt.InternNarrow(name, rt.targetVersion());
  // When interning yields no name, the result is the same 0 as for a missing property.
  if (!interned.IsStringOrName()) return 0;
  return GetMemberForTarget(rt, object, interned, out, flags, holder);
}

}  // namespace vxm
